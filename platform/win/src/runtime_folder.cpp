#include "runtime_folder.h"

#include "fs_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace winlayer {

namespace {

// A folder only this user may enter or change; made with mode 700 when missing.
bool OwnPrivateFolder(const std::string& path) {
  mkdir(path.c_str(), 0700);
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Without a runtime folder: one below the user's cache folder, which no other user can
// create first (a fixed name under /tmp could be taken by anyone). The host name keeps
// machines that share a home apart.
std::string FallbackBase() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string base = cache && cache[0] == '/' ? std::string(cache) : HomeDirUtf8() + "/.cache";
  mkdir(base.c_str(), 0700);
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::snprintf(host, sizeof host, "localhost");
  base += std::string("/qpx-") + host;
  return OwnPrivateFolder(base) ? base : std::string();
}

}  // namespace

std::string PrivateRuntimeFolder(const std::string& name) {
  const uid_t uid = getuid();
  std::string base;
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (rt && rt[0] == '/' && stat(rt, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 022) == 0) {
    base = rt;
  } else {
    base = FallbackBase();
    if (base.empty()) return std::string();
  }
  const std::string folder = base + "/" + name;
  return OwnPrivateFolder(folder) ? folder : std::string();
}

}  // namespace winlayer
