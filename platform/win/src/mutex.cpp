#include "win/mutex.h"

#include "kernel_object.h"
#include "win/error.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// A folder only this user can reach: nobody else can hold or fake our lock files.
std::string MutexFolder() {
  const uid_t uid = getuid();
  std::string base;
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (rt && *rt && stat(rt, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) {
    base = std::string(rt) + "/qpx-mutex";
  } else {
    base = "/tmp/qpx-mutex-" + std::to_string(uid);
  }
  mkdir(base.c_str(), 0700);
  if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077))
    return std::string();
  return base;
}

// Windows names may hold "\" (as in "Global\name") and any other character: percent-encode
// everything but letters, digits and "-._" so that a name is one plain file name.
std::string FileNameOf(const std::wstring& name) {
  return QString::fromStdWString(name).toUtf8().toPercentEncoding().toStdString() + ".lock";
}

class NamedMutex final : public winlayer::KernelObject {
 public:
  explicit NamedMutex(int fd) : fd_(fd) {}
  ~NamedMutex() override { Close(); }
  bool OnClose() override {
    Close();
    return true;
  }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);  // releases the lock when this handle holds it
    fd_ = -1;
  }
  int fd_;
};

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string folder = MutexFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::string path = folder + "/" + FileNameOf(name);
  if (path.size() >= 4096) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(WinErrorFromErrno(errno));
    return nullptr;
  }
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  const DWORD outcome = rc == 0 ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
  if (rc != 0 && errno != EWOULDBLOCK) {
    const int err = errno;
    close(fd);
    SetLastError(WinErrorFromErrno(err));
    return nullptr;
  }
  HANDLE handle = winlayer::RegisterKernelObject(std::make_shared<NamedMutex>(fd));
  SetLastError(outcome);
  return handle;
}
