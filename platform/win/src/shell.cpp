/*
 * Provides Windows shell path helpers and file operations on top of POSIX calls, with "/" as the
 * only separator. The Path functions work on wide strings, several of them editing the caller's
 * buffer in place, and convert to UTF-8 just where the file system is asked. SHFileOperationW
 * splits its lists, expands wildcards, and then deletes, copies, moves or renames item by item,
 * stopping at the first failure without undoing earlier items. Its helpers pass errno values
 * upward, and these become Windows codes at the top.
 */
#include "win/shell.h"

#include "fs_internal.h"
#include "win/error.h"
#include "win/file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using winlayer::PathFromUtf8;
using winlayer::PathToUtf8;

namespace winlayer {
bool CopyRegularFile(const std::string& from, const std::string& to, bool failIfExists);
}

BOOL PathFileExistsW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  struct stat st;
  // stat follows links, so a link whose target is gone counts as missing here, while Exists below
  // would report it.
  return ::stat(PathToUtf8(path).c_str(), &st) == 0 ? TRUE : FALSE;
}

// Success is the directory attribute bit rather than TRUE, so callers must test for nonzero and
// not compare with TRUE.
BOOL PathIsDirectoryW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  struct stat st;
  if (::stat(PathToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY);
  return FALSE;
}

// Returns a pointer into the caller's string, not a copy. A slash starts a new name only if
// something other than a slash follows, so "/a/b/" gives "b/" and "/" gives the whole string back.
LPWSTR PathFindFileNameW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'/' && p[1] && p[1] != L'/') name = p + 1;
  }
  return const_cast<LPWSTR>(name);
}

void PathStripPathW(LPWSTR path) {
  if (!path) return;
  LPWSTR name = PathFindFileNameW(path);
  // Source and destination overlap in the same buffer, hence a move and not a copy; the extra
  // character is the terminator.
  if (name != path) std::wmemmove(path, name, std::wcslen(name) + 1);
}

// Points at the last dot of the last component, or at the terminator when there is none, so a
// non-null path never yields null.
LPWSTR PathFindExtensionW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* dot = nullptr;
  const wchar_t* p = path;
  for (; *p; ++p) {
    if (*p == L'/') {
      // A dot in a folder name is no extension: "/a.d/file" ends with dot cleared and returns the
      // empty tail.
      dot = nullptr;
    } else if (*p == L'.') {
      dot = p;
    }
  }
  return const_cast<LPWSTR>(dot ? dot : p);
}

// Cuts the last component off in place and returns whether the string changed. "/a/b" becomes
// "/a", "/a" becomes "/", and a bare "name" becomes empty.
BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (!path || !*path) return FALSE;
  size_t len = std::wcslen(path);
  // A trailing "/" ends the last component: "/a/" → "/a".
  size_t end = len;
  if (end > 1 && path[end - 1] == L'/') {
    path[end - 1] = 0;
    return TRUE;
  }
  size_t slash = std::wstring::npos;
  for (size_t i = 0; i < end; ++i)
    if (path[i] == L'/') slash = i;
  if (slash == std::wstring::npos) {
    path[0] = 0;
    return TRUE;
  }
  if (len == 1) return FALSE;  // "/"
  // Moves back over a run of slashes so that none is left trailing: for "a//b" slash is 2 and cut
  // becomes 1, leaving "a".
  size_t cut = slash;
  while (cut > 0 && path[cut - 1] == L'/') --cut;  // "//x" keeps its leading pair below
  if (cut == 0) cut = slash + 1;                    // keep the root, or the leading "//"
  if (cut == len) return FALSE;
  path[cut] = 0;
  return TRUE;
}

// Makes spec usable as one file name inside dir, editing it in place, and returns PCS_ flags for
// what was done. Every step replaces or shortens, so the result always fits where the original
// text was. For example " a/b " becomes "a-b" with both the replaced and the removed flag set.
int PathCleanupSpec(LPCWSTR dir, LPWSTR spec) {
  if (!spec) return PCS_FATAL;
  std::wstring name = spec;
  int result = 0;
  for (auto& c : name) {
    if (c == L'/') {
      c = L'-';
      result |= PCS_REPLACEDCHAR;
    }
  }
  size_t first = name.find_first_not_of(L" \t");
  size_t last = name.find_last_not_of(L" \t");
  // A name of nothing but blanks has no first position; it becomes empty here and is reported as
  // fatal at the end.
  std::wstring trimmed = first == std::wstring::npos ? std::wstring() : name.substr(first, last - first + 1);
  if (trimmed.size() != name.size()) result |= PCS_REMOVEDCHAR;
  name = trimmed;
  size_t dirLen = dir ? std::wcslen(dir) : 0;
  // Counts the separator that joining will add: "/tmp" takes 5 characters, "/tmp/" also 5.
  if (dirLen && dir[dirLen - 1] != L'/') ++dirLen;
  if (dirLen + 1 >= MAX_PATH) {
    spec[0] = 0;
    return result | PCS_PATHTOOLONG | PCS_FATAL;
  }
  // What is left for the name once the folder, its separator and the terminator are taken from
  // MAX_PATH; the check above keeps this subtraction from wrapping.
  size_t room = MAX_PATH - 1 - dirLen;
  bool cut = false;
  if (name.size() > room) {
    name.resize(room);
    cut = true;
  }
  // NAME_MAX limits bytes, not characters, so the UTF-8 form is measured. Letters outside ASCII
  // take several bytes each, and a name that passed the limit above can still be too long here.
  while (PathToUtf8(name).size() > NAME_MAX) {
    name.pop_back();
    cut = true;
  }
  if (cut) result |= PCS_TRUNCATED;
  std::wmemcpy(spec, name.c_str(), name.size() + 1);
  // Checked last because trimming and cutting can themselves produce an empty or dot name.
  if (name.empty() || name == L"." || name == L"..") result |= PCS_FATAL;
  return result;
}

// Creates an absolute path with all its missing parents. The result is returned and also set as
// the last error. Folders made before a failure stay in place.
int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  if (!path || path[0] != L'/') {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  if (std::wcslen(path) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  std::string p = PathToUtf8(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  // An existing target is reported as an error even if it is a folder, so callers that only need
  // the folder must accept ERROR_ALREADY_EXISTS.
  if (::stat(p.c_str(), &st) == 0) {
    int code = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    SetLastError(code);
    return code;
  }
  // Starts at 1 to skip the root and stops at each slash and at the end: "/a/b" makes "/a" at i =
  // 2 and "/a/b" at i = 4.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != '/') continue;
    std::string prefix = p.substr(0, i);
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    int err = errno;
    // An existing parent is fine, and so is one that another process made in the meantime, but a
    // plain file in the way is not.
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    int code = err == EEXIST ? ERROR_FILE_EXISTS
               : (err == ENOENT || err == ENOTDIR) ? ERROR_PATH_NOT_FOUND
                                                   : static_cast<int>(WinErrorFromErrno(err));
    SetLastError(code);
    return code;
  }
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

namespace {

// Reads strings laid end to end until an empty one, so "a\0b\0\0" gives two items. The caller must
// supply that second terminator, or the walk runs past the buffer.
std::vector<std::wstring> SplitList(PCWSTR list) {
  std::vector<std::wstring> items;
  if (!list) return items;
  for (const wchar_t* p = list; *p; p += std::wcslen(p) + 1) items.emplace_back(p);
  return items;
}

// Guards the root and the home folder against deletion. Both sides are resolved first, so
// "/usr/.." and a link to the home folder are refused as well; a path that cannot be resolved is
// compared as written.
bool IsRefusedDeleteTarget(const std::string& path) {
  if (path.empty()) return true;
  char real[PATH_MAX];
  std::string resolved = ::realpath(path.c_str(), real) ? real : path;
  if (resolved == "/") return true;
  std::string home = winlayer::HomeDirUtf8();
  char realHome[PATH_MAX];
  if (::realpath(home.c_str(), realHome)) home = realHome;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return resolved == home;
}

// Removes what is at name inside the open folder dirfd; folders are walked through their own
// descriptors (O_NOFOLLOW), so a link is removed as a link and never leads outside.
int RemoveAt(int dirfd, const char* name) {
  struct stat st;
  if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
  int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    // A failed fdopendir leaves the descriptor with us; after success closedir closes it. errno is
    // saved because close may change it.
    int err = errno;
    ::close(fd);
    return err;
  }
  // Names are gathered before anything is removed, since deleting entries while readdir is still
  // walking the folder gives unspecified results.
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  }
  int err = 0;
  for (const auto& child : names) {
    err = RemoveAt(::dirfd(dir), child.c_str());
    if (err) break;
  }
  ::closedir(dir);
  if (err) return err;
  return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Splits off the last component for RemoveAt: "/a/b/" opens "/a" and removes "b", "/x" opens "/",
// and a bare "x" opens the current folder.
int RemovePath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return errno;
  int err = RemoveAt(dirfd, name.c_str());
  ::close(dirfd);
  return err;
}

int CopyTree(const std::string& from, const std::string& to);

// Copies one entry by its own type and returns 0 or an errno value. Links are recreated with the
// same target text, not followed, so a relative link may point elsewhere after the copy.
int CopyItem(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    // readlink writes no terminator, so one byte is kept free for it.
    ssize_t n = ::readlink(from.c_str(), target, sizeof(target) - 1);
    if (n < 0) return errno;
    target[n] = 0;
    struct stat tst;
    // symlink fails if the name is taken, so an old file or link is removed first; a folder is
    // left alone and makes the call fail.
    if (::lstat(to.c_str(), &tst) == 0 && !S_ISDIR(tst.st_mode)) ::unlink(to.c_str());
    return ::symlink(target, to.c_str()) == 0 ? 0 : errno;
  }
  if (S_ISDIR(st.st_mode)) return CopyTree(from, to);
  if (!winlayer::CopyRegularFile(from, to, false)) {
    return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  }
  return 0;
}

int CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return errno;
  // An existing folder is accepted, which merges the source into it.
  if (::mkdir(to.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST) return errno;
  DIR* dir = ::opendir(from.c_str());
  if (!dir) return errno;
  // Reading all names first lets the folder be closed before the recursion, so deep trees do not
  // pile up open descriptors.
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    int err = CopyItem(from + "/" + name, to + "/" + name);
    if (err) return err;
  }
  return 0;
}

// Looks at the entry itself, so a dangling link exists and its name counts as taken.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "name.ext" → "name (2).ext", the first free one.
std::string FreeName(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot in a folder name or at the very start of the file name begins no extension: ".profile"
  // becomes ".profile (2)".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    dot = path.size();
  for (int n = 2;; ++n) {
    std::string candidate = path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
    if (!Exists(candidate)) return candidate;
  }
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A wildcard in the last component, unless an item of that very name exists.
bool IsPattern(const std::wstring& source) {
  size_t slash = source.rfind(L'/');
  std::wstring last = slash == std::wstring::npos ? source : source.substr(slash + 1);
  // A name that really holds "*" or "?" is that item, not a pattern.
  return last.find_first_of(L"*?") != std::wstring::npos && !Exists(PathToUtf8(source));
}

// Sources with wildcards in their last component expand to their matches.
std::vector<std::string> ExpandSources(const std::vector<std::wstring>& sources, int* error) {
  std::vector<std::string> out;
  for (const auto& source : sources) {
    size_t slash = source.rfind(L'/');
    if (!IsPattern(source)) {
      out.push_back(PathToUtf8(source));
      continue;
    }
    // Matches come back as bare names, so the folder part, with its slash, is put in front again.
    std::wstring folder = slash == std::wstring::npos ? L"" : source.substr(0, slash + 1);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(source.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_PATH_NOT_FOUND) *error = ERROR_PATH_NOT_FOUND;
      continue;  // nothing to do for a pattern without matches
    }
    do {
      // Without this, "*" could also act on the folder itself and its parent.
      if (!std::wcscmp(data.cFileName, L".") || !std::wcscmp(data.cFileName, L"..")) continue;
      out.push_back(PathToUtf8(folder + data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return out;
}

int ErrnoToCode(int err) { return static_cast<int>(WinErrorFromErrno(err)); }

}  // namespace

// Returns 0 or an error code. A pattern without matches adds no items, so a delete or copy of it
// succeeds with nothing done.
int SHFileOperationW(LPSHFILEOPSTRUCTW op) {
  if (!op) return ERROR_INVALID_PARAMETER;
  op->fAnyOperationsAborted = FALSE;
  std::vector<std::wstring> sources = SplitList(op->pFrom);
  std::vector<std::wstring> targets = SplitList(op->pTo);
  if (sources.empty()) return ERROR_INVALID_PARAMETER;
  for (const auto& s : sources) {
    if (s.empty()) return ERROR_INVALID_PARAMETER;
  }
  int error = 0;
  std::vector<std::string> items = ExpandSources(sources, &error);
  if (error) return error;

  if (op->wFunc == FO_DELETE) {
    if (op->fFlags & FOF_ALLOWUNDO) return ERROR_NOT_SUPPORTED;
    // "/*" or "~/*" would empty the root or the home folder one match at a time.
    for (const auto& source : sources) {
      if (!IsPattern(source)) continue;
      size_t slash = source.rfind(L'/');
      std::wstring folder = slash == std::wstring::npos ? L"." : source.substr(0, slash + 1);
      if (IsRefusedDeleteTarget(PathToUtf8(folder))) return ERROR_ACCESS_DENIED;
    }
    // All items are checked before the first is removed, so a refusal leaves everything in place.
    for (const auto& item : items) {
      if (IsRefusedDeleteTarget(item)) return ERROR_ACCESS_DENIED;
    }
    for (const auto& item : items) {
      struct stat st;
      if (::lstat(item.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
      if ((op->fFlags & FOF_FILESONLY) && S_ISDIR(st.st_mode)) continue;
      int err = RemovePath(item);
      if (err) return ErrnoToCode(err);
    }
    return 0;
  }

  if (op->wFunc != FO_COPY && op->wFunc != FO_MOVE && op->wFunc != FO_RENAME)
    return ERROR_INVALID_PARAMETER;
  if (targets.empty() || targets[0].empty()) return ERROR_INVALID_PARAMETER;
  // Pairs targets with items by position. The count is taken after wildcard expansion; if it
  // differs, the first target serves for all.
  bool multi = (op->fFlags & FOF_MULTIDESTFILES) && targets.size() == items.size();
  if (op->wFunc == FO_RENAME && items.size() != 1) return ERROR_INVALID_PARAMETER;

  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& from = items[i];
    if (!Exists(from)) return ERROR_FILE_NOT_FOUND;
    std::string target = PathToUtf8(multi ? targets[i] : targets[0]);
    if (op->wFunc == FO_RENAME) {
      if (Exists(target)) return ERROR_ALREADY_EXISTS;
      if (::rename(from.c_str(), target.c_str()) != 0) return ErrnoToCode(errno);
      continue;
    }
    // An existing folder receives the item under its own name: "/a/x" to "/b" gives "/b/x". Paired
    // targets are taken as exact names.
    std::string to = IsDir(target) && !multi ? (target.back() == '/' ? target : target + "/") + BaseName(from)
                                              : target;
    if (to == from) {
      if (!(op->fFlags & FOF_RENAMEONCOLLISION)) return ERROR_ACCESS_DENIED;
    }
    // Copying a folder into itself would never end.
    if (IsDir(from) && (to + "/").rfind(from + "/", 0) == 0 && to != from) return ERROR_ACCESS_DENIED;
    if (Exists(to) && (op->fFlags & FOF_RENAMEONCOLLISION)) to = FreeName(to);
    if (op->wFunc == FO_COPY) {
      int err = CopyItem(from, to);
      if (err) return ErrnoToCode(err);
      continue;
    }
    struct stat tst;
    if (::lstat(to.c_str(), &tst) == 0 && !S_ISDIR(tst.st_mode) && !IsDir(from)) ::unlink(to.c_str());
    if (::rename(from.c_str(), to.c_str()) == 0) continue;
    int err = errno;
    // These failures can be solved by copying: the target is on another file system, or is a
    // folder with content that the source must be merged into.
    if (err != EXDEV && err != ENOTEMPTY && err != EEXIST) return ErrnoToCode(err);
    err = CopyItem(from, to);
    if (err) return ErrnoToCode(err);
    // The source goes only after the whole copy succeeded; a failed copy leaves it untouched.
    err = RemovePath(from);
    if (err) return ErrnoToCode(err);
  }
  return 0;
}
