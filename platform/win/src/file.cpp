// File handles and their I/O, file and folder operations, and the C library's wide-name
// calls. Finding files is in file_find.cpp, path queries in file_path.cpp.
#include "win/codepage.h"
#include "win/file.h"

#include "fs_internal.h"
#include "win/error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using winlayer::PathFromUtf8;
using winlayer::PathToUtf8;

namespace {

// Adds to an I/O object what closing needs to know: the path, and whether the file goes away with
// its handle.
class FileObject final : public winlayer::IoObject {
 public:
  FileObject(int fd, std::string path, DWORD share, bool deleteOnClose)
      : IoObject(fd), path_(std::move(path)), share_(share), deleteOnClose_(deleteOnClose) {}

  // The file is removed by name, so the path has to be kept beside the descriptor. The result of
  // unlink is ignored, and a file that is already gone doesn't make the close fail.
  bool OnClose() override {
    if (deleteOnClose_) ::unlink(path_.c_str());
    return true;
  }
  DWORD ShareMode() const { return share_; }

 private:
  std::string path_;
  DWORD share_;  // recorded only; see CreateFileW
  bool deleteOnClose_;
};

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Translates access and creation mode into open() flags, opens without truncating, locks if
// sharing is refused, truncates, and only then registers a handle. Each failure after the open
// closes the descriptor, since no object owns it yet.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE) {
  if (!name || !*name) {
    SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = PathToUtf8(name);
  bool read = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  bool write = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  int flags = O_CLOEXEC;
  // A request for neither reading nor writing, such as access 0, opens the file read-only, because
  // open() needs one of the three modes.
  flags |= (read && write) ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  // Asked before the open, because with O_CREAT one can't tell afterwards whether the file is new.
  // The answer decides the clean-up after a failed lock and the last error on success.
  bool existed = ::access(path.c_str(), F_OK) == 0;
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // A folder is refused here because open() would accept one for reading.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Truncating before the exclusive lock is known would damage a file someone holds, so
  // take the lock on an untruncated open and truncate afterwards.
  bool truncate = flags & O_TRUNC;
  int fd = ::open(path.c_str(), flags & ~O_TRUNC, 0666);
  if (fd < 0) {
    // With O_EXCL a present file gives EEXIST. WinErrorFromErrno would turn that into
    // ERROR_ALREADY_EXISTS, while CREATE_NEW reports ERROR_FILE_EXISTS.
    if (errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      winlayer::SetErrorForPath(path);
    }
    return INVALID_HANDLE_VALUE;
  }
  // Only share mode 0 takes the lock, and LOCK_NB makes a second such open of the same file fail
  // at once and not wait. The lock lasts as long as the open file and needs no unlock call.
  if (shareMode == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    // A file that wasn't there before the open is taken away again, so the failed call leaves
    // nothing new behind.
    if (!existed) ::unlink(path.c_str());
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    // The error is recorded before close(), which may overwrite errno.
    SetLastErrorFromErrno();
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto object = std::make_shared<FileObject>(fd, path, shareMode,
                                             (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0);
  HANDLE handle = winlayer::RegisterKernelObject(object);
  // The last error carries news on success too: callers of CREATE_ALWAYS and OPEN_ALWAYS read
  // ERROR_ALREADY_EXISTS to learn that the file was there before. It is set last so that
  // registering the handle can't replace it.
  SetLastError((existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS))
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return handle;
}

namespace {

// The object behind a handle for ReadFile/WriteFile, or null with the last error set. Files
// take no overlapped I/O here.
std::shared_ptr<winlayer::IoObject> IoFor(HANDLE file, const void* buffer, DWORD size, LPOVERLAPPED overlapped) {
  // The shared pointer keeps the object alive for the whole read or write, even if another thread
  // closes the handle meanwhile.
  auto io = winlayer::LookupKernelObjectAs<winlayer::IoObject>(file);
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (overlapped && std::dynamic_pointer_cast<FileObject>(io)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A null buffer is accepted when the size is zero.
  if (!buffer && size) {
    SetLastError(ERROR_NOACCESS);
    return nullptr;
  }
  return io;
}

}  // namespace

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  // The count is zeroed first so that it is also right when IoFor rejects the call and Read never
  // runs.
  if (read) *read = 0;
  auto io = IoFor(file, buffer, toRead, overlapped);
  return io && io->Read(buffer, toRead, read) ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto io = IoFor(file, buffer, toWrite, overlapped);
  return io && io->Write(buffer, toWrite, written) ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE file) {
  int fd = winlayer::FdOfHandle(file);
  if (fd < 0) return FALSE;
  // fsync reports EINVAL for descriptors that can't be synced, such as pipes. That counts as
  // success, since there is nothing to flush to a disk.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  int fd = winlayer::FdOfHandle(file);
  if (fd < 0) return FALSE;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  if (size) size->QuadPart = st.st_size;
  return TRUE;
}

// Splits the 64-bit size in two: 4294967301 bytes gives a high part of 1 and returns 5.
DWORD GetFileSize(HANDLE file, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (high) *high = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
  // A low part of 0xFFFFFFFF looks just like INVALID_FILE_SIZE, so the last error is cleared to
  // let callers tell such a size from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD method) {
  int fd = winlayer::FdOfHandle(file);
  if (fd < 0) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
             : method == FILE_END   ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A target before the start of the file makes lseek fail with EINVAL, reported below as a
  // negative seek. The method was checked above, so a bad whence can't be the cause. Seeking past
  // the end is allowed and doesn't enlarge the file.
  off_t pos = ::lseek(fd, distance.QuadPart, whence);
  if (pos < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : WinErrorFromErrno(errno));
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = pos;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  int fd = winlayer::FdOfHandle(file);
  if (fd < 0) return FALSE;
  // A seek by zero only reads the current position. ftruncate then cuts the file there, or extends
  // it with zero bytes if the position lies past the end.
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(fd, pos) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name) {
  std::string path = PathToUtf8(name);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  // "a/b/" names the folder b; a trailing "/" after a file is an error on both systems.
  DWORD attrs = winlayer::AttributesOf(path, NameOf(path));
  if (attrs == INVALID_FILE_ATTRIBUTES) winlayer::SetErrorForPath(path);
  return attrs;
}

BOOL DeleteFileW(LPCWSTR name) {
  std::string path = PathToUtf8(name);
  struct stat st;
  // lstat doesn't follow links, so a link to a folder isn't taken for a folder and can be deleted.
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (path.empty() || ::unlink(path.c_str()) != 0) {
    // No system call has run for an empty path, so errno would still hold a leftover value.
    if (path.empty()) errno = ENOENT;
    winlayer::SetErrorForPath(path);
    return FALSE;
  }
  return TRUE;
}

namespace winlayer {

// Copies one regular file through a temporary name beside the target. Shared with the shell
// file operations. Sets the last error on failure.
bool CopyRegularFile(const std::string& from, const std::string& to, bool failIfExists) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    winlayer::SetErrorForPath(from);
    return false;
  }
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat tst;
  if (::stat(to.c_str(), &tst) == 0) {
    if (failIfExists) {
      ::close(in);
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    // Equal device and inode numbers mean that both names lead to the same file, through a link or
    // another spelling, and copying it onto itself is refused.
    if (S_ISDIR(tst.st_mode) || (tst.st_dev == st.st_dev && tst.st_ino == st.st_ino)) {
      ::close(in);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  // The temporary file sits in the target's folder and so on the same file system, which link()
  // and rename() require. Readers of the target never see a half-written copy.
  std::string temp = to + ".qpxcopy-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) {
    winlayer::SetErrorForPath(to);
    ::close(in);
    return false;
  }
  temp = name.data();
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped. A signal
    // that interrupts either call causes a retry.
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(out, buffer + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // errno is saved before the clean-up calls can change it; it matters only if ok is false.
  int err = errno;
  ::fchmod(out, st.st_mode & 07777);
  // Some file systems report a failed write only at close, so its result counts before the copy
  // takes the target's name.
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  if (ok) {
    if (failIfExists) {
      // link() refuses an existing name, so a target that appeared meanwhile survives.
      if (::link(temp.c_str(), to.c_str()) != 0) {
        err = errno;
        ok = false;
      }
      ::unlink(temp.c_str());
      if (!ok) {
        SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : WinErrorFromErrno(err));
        return false;
      }
      return true;
    }
    // rename() replaces an existing target in one step, so the old file stays whole until the new
    // one is complete.
    if (::rename(temp.c_str(), to.c_str()) != 0) {
      err = errno;
      ok = false;
    }
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SetLastError(WinErrorFromErrno(err));
    return false;
  }
  return true;
}

}  // namespace winlayer

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  if (!existing || !target || !*existing || !*target) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return winlayer::CopyRegularFile(PathToUtf8(existing), PathToUtf8(target), failIfExists != 0)
             ? TRUE
             : FALSE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  std::string from = PathToUtf8(existing), to = PathToUtf8(target);
  if (from.empty() || to.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  // rename() would silently replace the target, so its presence is checked first. lstat counts a
  // dangling link as present.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::lstat(to.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  // rename() can't cross file systems. If the caller allows copying, the file is copied and then
  // the source removed, with the replace flag turned round into failIfExists.
  if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
    if (!winlayer::CopyRegularFile(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    ::unlink(from.c_str());
    return TRUE;
  }
  // ENOENT may mean a missing source or a missing target folder. If the source is there, the
  // target is the path to blame.
  winlayer::SetErrorForPath(errno == ENOENT && ::lstat(from.c_str(), &st) == 0 ? to : from);
  return FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  std::string p = PathToUtf8(path);
  if (p.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (::mkdir(p.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means that the parent is missing. The general table would call that a file
    // not found, so it gets the path error here.
    if (errno == ENOENT || errno == ENOTDIR) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      SetLastErrorFromErrno();
    }
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  std::string p = PathToUtf8(path);
  struct stat st;
  if (!p.empty() && ::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (p.empty() || ::rmdir(p.c_str()) != 0) {
    if (p.empty()) errno = ENOENT;
    // POSIX lets rmdir report a folder with contents as either EEXIST or ENOTEMPTY. Both are
    // brought to the one that maps to ERROR_DIR_NOT_EMPTY.
    if (errno == EEXIST) errno = ENOTEMPTY;
    winlayer::SetErrorForPath(p);
    return FALSE;
  }
  return TRUE;
}

// Splits a mode such as "wt, ccs=UTF-8" at the comma. The first part becomes "we" for fopen, and
// the second, with blanks removed and in capitals, selects the byte order mark. Failures are
// reported through errno and not the last error.
FILE* _wfopen(const wchar_t* name, const wchar_t* mode) {
  if (!name || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::wstring wmode = mode;
  std::wstring ccs;
  size_t comma = wmode.find(L',');
  if (comma != std::wstring::npos) {
    std::wstring rest = wmode.substr(comma + 1);
    wmode.erase(comma);
    rest.erase(std::remove(rest.begin(), rest.end(), L' '), rest.end());
    if (rest.rfind(L"ccs=", 0) != 0) {
      errno = EINVAL;
      return nullptr;
    }
    ccs = rest.substr(4);
    for (auto& c : ccs) c = WinCharToUpper(c);
  }
  std::string narrow;
  for (wchar_t c : wmode) {
    if (c == L't' || c == L' ') continue;
    if (c == L'r' || c == L'w' || c == L'a' || c == L'+' || c == L'b' || c == L'x') {
      narrow += static_cast<char>(c);
    } else {
      errno = EINVAL;
      return nullptr;
    }
  }
  narrow += 'e';  // close on exec: spawned programs do not inherit our streams
  std::string path = PathToUtf8(name);
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  FILE* f = std::fopen(path.c_str(), narrow.c_str());
  if (!f) return nullptr;
  // The mark belongs only at the very start of a file: after "w", or after "a" on a new or empty
  // one. This relies on the stat made before fopen, which may itself create the file.
  bool fresh = narrow[0] == 'w' || (narrow[0] == 'a' && (!existed || st.st_size == 0));
  if (fresh && !ccs.empty()) {
    if (ccs == L"UTF-16LE" || ccs == L"UNICODE") {
      std::fwrite("\xFF\xFE", 1, 2, f);
    } else if (ccs == L"UTF-8") {
      std::fwrite("\xEF\xBB\xBF", 1, 3, f);
    }
  }
  return f;
}

errno_t _wfopen_s(FILE** file, const wchar_t* name, const wchar_t* mode) {
  if (!file) return EINVAL;
  *file = _wfopen(name, mode);
  // A failure must never return 0, which means success, so EINVAL stands in if errno is zero.
  return *file ? 0 : (errno ? errno : EINVAL);
}

int _wremove(const wchar_t* name) {
  std::string p = PathToUtf8(name);
  struct stat st;
  if (!p.empty() && ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EACCES;  // the C run-time of Windows removes files only
    return -1;
  }
  return ::unlink(p.c_str());
}

int _wrename(const wchar_t* oldName, const wchar_t* newName) {
  std::string to = PathToUtf8(newName);
  struct stat st;
  // POSIX rename() would replace the target, so any existing name, even a dangling link, is
  // refused first.
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EACCES;  // Windows never replaces with rename
    return -1;
  }
  return ::rename(PathToUtf8(oldName).c_str(), to.c_str());
}

int _wmkdir(const wchar_t* path) { return ::mkdir(PathToUtf8(path).c_str(), 0777); }

int _wrmdir(const wchar_t* path) { return ::rmdir(PathToUtf8(path).c_str()); }

int _waccess(const wchar_t* path, int mode) {
  // F_OK is zero, so mode 0 tests existence alone. Mode 2 adds the write test, 4 the read test and
  // 6 both.
  int how = F_OK;
  if (mode & 2) how |= W_OK;
  if (mode & 4) how |= R_OK;
  return ::access(PathToUtf8(path).c_str(), how);
}

int _wstat64(const wchar_t* path, struct _stat64* status) {
  struct stat st;
  if (!status) {
    errno = EINVAL;
    return -1;
  }
  if (::stat(PathToUtf8(path).c_str(), &st) != 0) return -1;
  // Only the mode and size are filled in; the other fields stay zero. A file that is neither a
  // folder nor a regular file gets permission bits without a type.
  std::memset(status, 0, sizeof(*status));
  status->st_mode = static_cast<unsigned short>(
      (S_ISDIR(st.st_mode) ? _S_IFDIR : S_ISREG(st.st_mode) ? _S_IFREG : 0) |
      (st.st_mode & 0777));
  status->st_size = st.st_size;
  return 0;
}
