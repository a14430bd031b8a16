/*
 * Serves the Win32 named-pipe calls over Unix stream sockets, with one listening socket and at
 * most one connected client per pipe. CreateNamedPipeW turns the name into a socket path, takes a
 * lock file for that name, binds the socket and registers the object behind the handle. The other
 * handle calls look that object up and work on its client descriptor under one mutex. A client is
 * accepted either by an explicit connect call or by the first Read or Write that finds one
 * waiting. After a client has gone, DisconnectNamedPipe must run before the next one can be
 * accepted.
 */
#include "win/namedpipe.h"

#include "win/error.h"
#include "win/sync.h"

#include "fs_internal.h"
#include "kernel_object.h"
#include "runtime_folder.h"
#include "utf8.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr wchar_t kPrefix[] = L"\\\\.\\pipe\\";

// The socket path for a pipe name, or empty when the name is not "\\.\pipe\" + a plain name.
std::string SocketPathFor(LPCWSTR name) {
  if (!name) return {};
  const std::wstring full(name);
  // sizeof counts the terminating null, hence the minus one: the prefix array holds 10 wide
  // characters and 9 are compared. "\\.\pipe\demo" therefore leaves "demo".
  const size_t prefixLength = sizeof(kPrefix) / sizeof(wchar_t) - 1;
  if (full.size() <= prefixLength || full.compare(0, prefixLength, kPrefix) != 0) return {};
  const std::wstring plain = full.substr(prefixLength);
  // The plain name becomes a file name, so separators and the two dot names would lead out of the
  // folder.
  if (plain.find_first_of(L"/\\") != std::wstring::npos || plain == L"." || plain == L"..") return {};
  const std::string folder = winlayer::PrivateRuntimeFolder("qpx-pipes");
  if (folder.empty()) return {};
  std::string path = folder + "/" + winlayer::Utf8FromWide(plain);
  // sun_path must also hold the terminating null, so a path exactly as long as the field is
  // already too long.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return path;
}

class NamedPipeObject final : public winlayer::IoObject {
 public:
  NamedPipeObject(int listenFd, int lockFd, std::string path)
      : IoObject(listenFd), lockFd_(lockFd), path_(std::move(path)) {}
  // The socket file is removed while the lock is still held. If the lock went first, a new server
  // could bind the same path and lose its fresh socket file to this unlink.
  ~NamedPipeObject() override {
    if (client_ >= 0) ::close(client_);
    ::unlink(path_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the name last
  }

  // Takes a waiting client within the time (0: only one already waiting).
  DWORD Accept(DWORD milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One client at a time: callers see this as a failed connect with ERROR_PIPE_CONNECTED until
    // DropClient clears the descriptor.
    if (client_ >= 0) return ERROR_PIPE_CONNECTED;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      // poll takes -1 as no time limit. For a finite wait the remaining time is worked out again
      // on each pass, so interruptions do not lengthen it.
      int wait = -1;
      if (milliseconds != INFINITE) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      pollfd p{fd_, POLLIN, 0};
      int n = ::poll(&p, 1, wait);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WAIT_TIMEOUT;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c >= 0) {
        client_ = c;
        return ERROR_SUCCESS;
      }
      // These errors mean that the call was interrupted or the client left between poll and
      // accept4, so the loop waits on for another one with the time that is left.
      if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) return SetLastErrorFromErrno();
    }
  }

  void DropClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

  bool Write(const void* buffer, DWORD size, DWORD* done) override {
    // Picks up a client that is already waiting, so writing works without a connect call. It must
    // come before the lock because Accept takes the same non-recursive mutex. Its result can be
    // ignored, as client_ tells the outcome.
    Accept(0);
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_ < 0) {
      SetLastError(ERROR_PIPE_LISTENING);
      return false;
    }
    const auto* p = static_cast<const char*>(buffer);
    DWORD total = 0;
    while (total < size) {
      // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
      // process. MSG_DONTWAIT makes a full socket buffer fail at once.
      ssize_t n = ::send(client_, p + total, size - total, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // A failed write may have sent a part: if 8 of 10 bytes went out before the buffer filled,
        // done gets 8 and the error is ERROR_PIPE_BUSY.
        if (done) *done = total;
        SetLastError(errno == EAGAIN ? ERROR_PIPE_BUSY : ERROR_NO_DATA);
        return false;
      }
      total += static_cast<DWORD>(n);
    }
    if (done) *done = total;
    return true;
  }

  bool Read(void* buffer, DWORD size, DWORD* done) override {
    Accept(0);
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_ < 0) {
      SetLastError(ERROR_PIPE_LISTENING);
      return false;
    }
    pollfd p{client_, POLLIN, 0};
    // Waits without limit for data or a hang-up. The single recv after it may return fewer bytes
    // than asked for.
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {}
    ssize_t n;
    do n = ::recv(client_, buffer, size, MSG_DONTWAIT); while (n < 0 && errno == EINTR);
    // Zero bytes means that the client closed its end. The descriptor stays set, so the pipe
    // counts as connected until DropClient.
    if (n <= 0) {
      SetLastError(ERROR_BROKEN_PIPE);
      return false;
    }
    if (done) *done = static_cast<DWORD>(n);
    return true;
  }

 private:
  std::mutex mutex_;
  int client_ { -1 };
  int lockFd_;
  std::string path_;
};

// The shared pointer keeps the pipe object alive for the whole call, even if the handle is closed
// on another thread meanwhile.
std::shared_ptr<NamedPipeObject> PipeFor(HANDLE pipe) {
  auto object = winlayer::LookupKernelObjectAs<NamedPipeObject>(pipe);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD, DWORD, DWORD, DWORD,
                        LPSECURITY_ATTRIBUTES) {
  // An empty path covers a malformed name, a path that is too long and an unavailable folder
  // alike; all are reported as ERROR_INVALID_NAME.
  const std::string path = SocketPathFor(name);
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  // A stream socket keeps no message boundaries, so message mode is refused rather than imitated.
  if (pipeMode & (PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  // One server per name: the lock says who holds it, whatever the socket file says.
  int lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  // flock belongs to the open file description, so a second create in this same process fails too.
  // The kernel drops the lock when its holder dies, so a leftover lock file blocks nobody.
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd);
    // Without FILE_FLAG_FIRST_PIPE_INSTANCE Windows would add an instance; one is all here.
    SetLastError((openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) ? ERROR_ACCESS_DENIED : ERROR_PIPE_BUSY);
    return INVALID_HANDLE_VALUE;
  }
  ::unlink(path.c_str());  // left by a holder that ended without closing
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // The mode is set between bind and listen, because connects are refused until listen has run.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 1) != 0) {
    // Runs before the closes, which could overwrite errno.
    SetLastErrorFromErrno();
    if (fd >= 0) ::close(fd);
    ::close(lockFd);
    return INVALID_HANDLE_VALUE;
  }
  return winlayer::RegisterKernelObject(std::make_shared<NamedPipeObject>(fd, lockFd, path));
}

BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped) {
  if (overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WinConnectNamedPipeWithin(pipe, INFINITE);
}

BOOL WinConnectNamedPipeWithin(HANDLE pipe, DWORD milliseconds) {
  auto object = PipeFor(pipe);
  if (!object) return FALSE;
  const DWORD result = object->Accept(milliseconds);
  if (result == ERROR_SUCCESS) return TRUE;
  SetLastError(result);
  return FALSE;
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  auto object = PipeFor(pipe);
  if (!object) return FALSE;
  object->DropClient();
  return TRUE;
}

// Tells a client which socket to connect to, without checking that a server exists. The size
// counts wide characters including the terminator, so a path of 20 characters needs 21.
BOOL WinNamedPipePath(LPCWSTR name, LPWSTR path, DWORD size) {
  const std::string socketPath = SocketPathFor(name);
  if (socketPath.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  const std::wstring wide = winlayer::WideFromUtf8(socketPath);
  if (!path || wide.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::wmemcpy(path, wide.c_str(), wide.size() + 1);
  return TRUE;
}
