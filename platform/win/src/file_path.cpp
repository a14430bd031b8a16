// Path queries: full, current, temporary and long names.
#include "win/file.h"

#include "fs_internal.h"
#include "win/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <vector>

using winlayer::PathFromUtf8;
using winlayer::PathToUtf8;
using winlayer::SetErrorForPath;

namespace {

// Works on the text alone: no link is followed and the path need not exist. A relative name is
// first joined to the current folder, then split at slashes and rebuilt. With the current folder
// /home/u, "../a/./b/" becomes "/home/a/b/": ".." removes "u", "." is skipped and the closing
// slash is put back.
std::wstring LexicalFullPath(const std::wstring& name) {
  std::wstring path = name;
  if (path.empty() || path[0] != L'/') {
    char buf[PATH_MAX];
    std::wstring cwd = ::getcwd(buf, sizeof(buf)) ? PathFromUtf8(buf) : std::wstring(L"/");
    path = cwd + L"/" + path;
  }
  // Exactly two leading slashes are kept, so "//srv/x" stays as it is, while "///srv/x" collapses
  // to "/srv/x".
  bool leadingPair = path.size() >= 2 && path[0] == L'/' && path[1] == L'/' &&
                     (path.size() == 2 || path[2] != L'/');
  bool trailing = path.back() == L'/';
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find(L'/', i);
    if (j == std::wstring::npos) j = path.size();
    std::wstring part = path.substr(i, j - i);
    if (part == L"..") {
      // A ".." with nothing left to remove is dropped, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::wstring out = leadingPair ? L"/" : L"";
  for (const auto& part : parts) out += L"/" + part;
  if (out.empty() || out == L"/") return leadingPair ? L"//" : L"/";
  if (trailing) out += L"/";
  return out;
}

}  // namespace

DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::wstring full = LexicalFullPath(name);
  DWORD result = winlayer::CopyOutText(full, buffer, size);
  // CopyOutText returns a value below size when the text was copied, but a size query with a null
  // buffer can do so too, hence the extra buffer test. A path ending in a slash has no file part
  // and leaves the pointer null.
  if (result < size && buffer && filePart && full.back() != L'/') {
    *filePart = buffer + full.rfind(L'/') + 1;
  }
  return result;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof(buf))) {
    SetLastErrorFromErrno();
    return 0;
  }
  return winlayer::CopyOutText(PathFromUtf8(buf), buffer, size);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  std::string p = PathToUtf8(path);
  if (p.empty() || ::chdir(p.c_str()) != 0) {
    // chdir was not called for an empty path, so errno is set by hand to give the mapping below a
    // defined value.
    if (p.empty()) errno = ENOENT;
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_DIRECTORY
                                                                            : WinErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  const char* env = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, because its meaning would change with the current folder.
  std::string dir = (env && env[0] == '/') ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return winlayer::CopyOutText(PathFromUtf8(dir), buffer, size);
}

// A nonzero number just formats a name and leaves the disk alone. Zero searches for a free name
// and claims it by creating an empty file, which the caller then has to remove.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFile) {
  if (!path || !tempFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring folder = path;
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  std::wstring pre = prefix ? std::wstring(prefix).substr(0, 3) : std::wstring();
  auto form = [&](UINT number) {
    wchar_t hex[8];
    std::swprintf(hex, 8, L"%X", number & 0xFFFF);
    return folder + pre + hex + L".tmp";
  };
  if (unique != 0) {
    std::wstring name = form(unique);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::wmemcpy(tempFile, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  std::random_device rd;
  UINT start = (rd() & 0xFFFF) | 1;
  for (UINT i = 0; i < 0xFFFF; ++i) {
    // Walks the numbers 1 to 0xFFFF once from a random start. From 0xFFFF the next is (0xFFFF %
    // 0xFFFF) + 1 = 1, so zero, which means failure to the caller, is skipped.
    UINT number = ((start + i - 1) % 0xFFFF) + 1;
    std::wstring name = form(number);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::string utf8 = PathToUtf8(name);
    // O_EXCL makes the test and the creation one step; a separate existence check would let two
    // processes take the same name.
    int fd = ::open(utf8.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      std::wmemcpy(tempFile, name.c_str(), name.size() + 1);
      return number;
    }
    if (errno != EEXIST) {
      SetErrorForPath(utf8);
      if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_DIRECTORY);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// Has no short names to expand: it checks that the entry exists and returns the text as given.
// lstat lets a dangling link count as existing.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) {
  std::string p = PathToUtf8(shortPath);
  struct stat st;
  if (p.empty() || ::lstat(p.c_str(), &st) != 0) {
    if (p.empty()) errno = ENOENT;
    SetErrorForPath(p);
    return 0;
  }
  return winlayer::CopyOutText(shortPath, longPath, size);
}
