#include "win/mutex.h"

#include "kernel_object.h"
#include "runtime_folder.h"
#include "win/error.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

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
  // Nobody else can hold or fake our lock files there.
  const std::string folder = winlayer::PrivateRuntimeFolder("qpx-mutex");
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
