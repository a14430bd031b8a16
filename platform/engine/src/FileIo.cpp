/*
 * Reads whole files into memory and replaces files through a temporary one. WriteFileReplacing
 * opens the target's folder as a FolderHandle and creates, renames and removes the temporary file
 * relative to that descriptor, so these steps act on one folder even if its path changes
 * meanwhile. The only state shared between calls is the atomic counter in UniqueTempName.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tkm {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("无法打开文件: ") + strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "不是普通文件";
    return false;
  }
  bytes.clear();
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // read may return fewer bytes than asked for, so the loop goes on from done, and an interrupting
  // signal is no failure. A file that shrank after fstat ends the loop early, and the resize below
  // drops the unused tail.
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(done);
  return true;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UniqueTempName(const std::string& prefix, const std::string& suffix) {
  static std::atomic<unsigned> counter { 0 };
  return prefix + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + suffix;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& error) {
  FolderHandle folder(FolderOf(path));
  if (!folder.IsOpen()) {
    error = std::string("无法打开输出文件夹: ") + strerror(errno);
    return false;
  }
  const std::string tempName = UniqueTempName(".qpx-save-", ".tmp");
  // O_EXCL refuses a name that already exists, so no other file is overwritten.
  const int fd = openat(folder.Fd(), tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::string("无法写入输出文件: ") + strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { ok = false; break; }
    done += static_cast<size_t>(n);
  }
  const int writeErrno = errno;
  // close can report a delayed write error, so it has to succeed before the rename.
  if (close(fd) != 0) ok = false;
  if (ok && renameat(folder.Fd(), tempName.c_str(), folder.Fd(), NameOf(path).c_str()) != 0) ok = false;
  if (!ok) {
    error = std::string("写入输出文件失败: ") + strerror(writeErrno ? writeErrno : errno);
    unlinkat(folder.Fd(), tempName.c_str(), 0);
  }
  return ok;
}

FolderHandle::FolderHandle(const std::string& folder)
    : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderHandle::~FolderHandle() {
  if (m_fd >= 0) close(m_fd);
}

// The path works only while this object keeps the descriptor open.
std::string FolderHandle::SafePath(const std::string& name) const {
  return "/proc/self/fd/" + std::to_string(m_fd) + "/" + name;
}

}  // namespace tkm
