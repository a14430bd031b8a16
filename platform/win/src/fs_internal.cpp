/*
 * Carries paths between wide text and UTF-8, turns errno into Windows error codes, and puts file
 * descriptors behind handles. A caller converts its path, makes the system call and, if that
 * fails, calls SetErrorForPath at once, since errno is its input. An IoObject owns its descriptor
 * and closes it on destruction, while FdOfHandle lends out the bare number.
 */
#include "fs_internal.h"

#include "utf8.h"

#include "win/error.h"
#include "win/file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <pwd.h>
#include <unistd.h>

namespace winlayer {

std::string PathToUtf8(LPCWSTR path) {
  if (!path) return {};
  return Utf8FromWide(path, std::wcslen(path));
}

std::string PathToUtf8(const std::wstring& path) { return Utf8FromWide(path.data(), path.size()); }

std::wstring PathFromUtf8(const std::string& text) { return WideFromUtf8(text.data(), text.size()); }

DWORD CopyOutText(const std::wstring& text, LPWSTR buffer, DWORD size) {
  // A null buffer is a size query whatever size says. For "abc", size 4 copies and returns 3,
  // while size 3 returns 4.
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Nonexistent folder on the way: Windows tells "path not found" apart from "file not found".
namespace {

// Looks at the parent to choose the code: for "/a/b/c" with no folder "/a/b" it is "path not
// found". A bare name or one directly under "/" has no parent to check.
DWORD MissingError(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  std::string parent = path.substr(0, slash);
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

void SetErrorForPath(const std::string& path) {
  // Saved first, because the stat call in MissingError can overwrite errno.
  int err = errno;
  if (err == ENOENT || err == ENOTDIR) {
    SetLastError(MissingError(path));
  } else {
    SetLastError(WinErrorFromErrno(err));
  }
}

std::string HomeDirUtf8() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd* pw = getpwuid(getuid());
  if (pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string ProgramDirUtf8() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

IoObject::~IoObject() {
  if (fd_ >= 0) ::close(fd_);
}

// Keeps reading until size bytes have arrived or the input ends. End of input is a success with a
// smaller count, so callers detect it through done.
bool IoObject::Read(void* buffer, DWORD size, DWORD* done) {
  auto* p = static_cast<char*>(buffer);
  DWORD total = 0;
  while (total < size) {
    ssize_t n = ::read(fd_, p + total, size - total);
    if (n < 0) {
      // A signal arrived before data was moved; the same read is tried again.
      if (errno == EINTR) continue;
      if (done) *done = total;
      SetLastErrorFromErrno();
      return false;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return true;
}

bool IoObject::Write(const void* buffer, DWORD size, DWORD* done) {
  const auto* p = static_cast<const char*>(buffer);
  DWORD total = 0;
  while (total < size) {
    ssize_t n = ::write(fd_, p + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The count is reported on failure too, so the caller knows how much was written before the
      // error.
      if (done) *done = total;
      SetLastErrorFromErrno();
      return false;
    }
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return true;
}

bool IoObject::OnClose() { return true; }

int FdOfHandle(HANDLE handle) {
  auto io = LookupKernelObjectAs<IoObject>(handle);
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The number is borrowed: the object still closes it, so the caller must keep the handle open
  // while using it and must not close it itself.
  return io->Fd();
}

DWORD AttributesOf(const std::string& path, const std::string& name) {
  struct stat ls;
  if (::lstat(path.c_str(), &ls) != 0) return INVALID_FILE_ATTRIBUTES;
  struct stat st = ls;
  bool link = S_ISLNK(ls.st_mode);
  // For a link, the type bits come from its target and the reparse bit from the link.
  if (link && ::stat(path.c_str(), &st) != 0) st = ls;  // dangling: the link itself
  DWORD attrs = 0;
  if (S_ISDIR(st.st_mode)) {
    attrs |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    attrs |= FILE_ATTRIBUTE_SYSTEM;
  }
  if (link) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
  // access follows links, so a dangling one gives ENOENT and is not marked read-only.
  if (!S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
    attrs |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..")
    attrs |= FILE_ATTRIBUTE_HIDDEN;
  // NORMAL stands for "no other attribute" and is therefore not combined with the rest.
  if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
  return attrs;
}

}  // namespace winlayer
