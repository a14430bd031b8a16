/*
 * Picks a base path, creates the folder there and returns it only after checking what really
 * exists.
 */
#include "runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace winlayer {

std::string PrivateRuntimeFolder(const std::string& name) {
  const uid_t uid = getuid();
  std::string base;
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (rt && *rt && stat(rt, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) {
    base = std::string(rt) + "/" + name;
  } else {
    base = "/tmp/" + name + "-" + std::to_string(uid);
  }
  mkdir(base.c_str(), 0700);
  // lstat does not follow links, so a link under this name fails the folder test.
  if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077))
    return std::string();
  return base;
}

}  // namespace winlayer
