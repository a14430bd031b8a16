/*
 * Splits, joins, normalizes and compares wide-character paths, and looks up the program's file,
 * its folder and the current folder. Much of it only cuts or extends text, but SplitPathParts,
 * PathFindExt and GetPathDir also ask the file system, so their answers depend on what exists at
 * the time of the call. SplitPathParts does the heaviest work: it takes the full path from
 * GetFullPath, separates the mount root found by FileSystemRoot, and supplies the pieces that
 * PathChangeExt joins again. The functions share no state.
 */
#include "foundation/PathUtil.h"

#include "foundation/Charset.h"
#include "foundation/StringUtil.h"
#include "win/codepage.h"
#include "win/file.h"
#include "win/module.h"
#include "win/shell.h"

#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include <cerrno>
#include <cwchar>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace {

bool IsExistingFolder(const std::wstring& path) {
  return !path.empty() && PathIsDirectoryW(path.c_str()) != FALSE;
}

// The root of the file system holding a full path: the topmost ancestor (a prefix ending in
// "/") on the same device as the nearest existing ancestor.
std::wstring FileSystemRoot(const std::wstring& full) {
  // For "/mnt/a/b" this collects "/", "/mnt/" and "/mnt/a/"; the last component itself is left out
  // unless a "/" follows it.
  std::vector<std::wstring> prefixes;
  for (size_t i = 0; i < full.size(); ++i)
    if (full[i] == L'/') prefixes.push_back(full.substr(0, i + 1));
  if (prefixes.empty()) return {};
  struct stat st;
  size_t k = prefixes.size();
  dev_t dev = 0;
  bool found = false;
  // Goes from the longest prefix upwards, so a path that does not exist yet is placed by its
  // nearest existing folder.
  while (k > 0) {
    if (::stat(WideToUtf8Str(prefixes[k - 1]).c_str(), &st) == 0) {
      dev = st.st_dev;
      found = true;
      break;
    }
    --k;
  }
  if (!found) return L"/";
  std::wstring root = prefixes[k - 1];
  // Climbs while the device stays the same. If "/mnt/" is a mount point, "/mnt/a/" climbs to
  // "/mnt/" and stops there because "/" is on another device.
  for (size_t j = k - 1; j > 0; --j) {
    if (::stat(WideToUtf8Str(prefixes[j - 1]).c_str(), &st) != 0 || st.st_dev != dev) break;
    root = prefixes[j - 1];
  }
  // "//" is the root itself, seen through a leading pair.
  return root == L"//" ? L"/" : root;
}

std::wstring ParentBySpec(const std::wstring& path) {
  // PathRemoveFileSpecW edits its argument in place, so it gets a writable, terminated copy; the
  // return value then ends at the new terminator.
  std::vector<wchar_t> buf(path.begin(), path.end());
  buf.push_back(0);
  PathRemoveFileSpecW(buf.data());
  return buf.data();
}

}  // namespace

void PathToBackslashes(std::wstring&) {}

std::wstring PathToSlashes(const std::wstring& path) { return path; }

std::wstring PathRemoveTrailingSlash(std::wstring& path) {
  if (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

void PathAppendSlash(std::wstring& path) {
  if (!path.empty() && path.back() != L'/') path += L'/';
}

void PathEnsureTrailingSlash(std::wstring& path) {
  PathAppendSlash(path);
  PathToBackslashes(path);
}

SOUI::SStringW PathAppendBackslash(const SOUI::SStringW& path) { return path + L'/'; }

void PathNormalizeForCompare(std::wstring& path) {
  PathToBackslashes(path);
  for (auto& c : path) c = WinCharToLower(c);
  PathRemoveTrailingSlash(path);
}

std::wstring PathNormalizedCopy(const std::wstring& path) {
  std::wstring copy = path;
  PathNormalizeForCompare(copy);
  return copy;
}

// Compares text only, without resolving links or "..": "/Data/A/" equals "/data/a", but two routes
// to one file differ.
bool PathsEqual(const std::wstring& a, const std::wstring& b) {
  std::wstring na = PathNormalizedCopy(a), nb = PathNormalizedCopy(b);
  return !na.empty() && !nb.empty() && na == nb;
}

// With a mount at "/mnt/data", "/mnt/data/docs/a.txt" gives drive "/mnt/data/", folderPart
// "docs/", name "a", ext ".txt" and lastFolder "docs". No output may be the same object as path,
// because the outputs are cleared before path is read.
bool SplitPathParts(const std::wstring& path, std::wstring& drive, std::wstring& folderPart,
                    std::wstring& name, std::wstring& ext, std::wstring& lastFolder,
                    std::wstring& folderPath) {
  drive.clear();
  folderPart.clear();
  name.clear();
  ext.clear();
  lastFolder.clear();
  folderPath.clear();
  std::wstring full;
  if (!GetFullPath(path.c_str(), full)) return false;
  PathToBackslashes(full);
  // The added "/" puts an existing folder's whole path into folders below and leaves last empty.
  if (IsExistingFolder(full)) PathEnsureTrailingSlash(full);

  size_t slash = full.rfind(L'/');
  std::wstring folders = full.substr(0, slash + 1);
  std::wstring last = full.substr(slash + 1);
  std::wstring root = FileSystemRoot(full);
  // substr below needs root to be a real prefix of folders, so any mismatch falls back to "/".
  if (folders.compare(0, root.size(), root) != 0) root = L"/";
  drive = root;
  folderPart = folders.substr(root.size());
  // The last dot decides: "a.tar.gz" gives "a.tar" and ".gz", while ".profile" gives an empty name
  // and ext ".profile".
  size_t dot = last.rfind(L'.');
  name = dot == std::wstring::npos ? last : last.substr(0, dot);
  ext = dot == std::wstring::npos ? std::wstring() : last.substr(dot);
  PathEnsureTrailingSlash(drive);
  PathEnsureTrailingSlash(folderPart);
  // For "//srv/a.txt" with drive "/", the part is "/srv/", so joining the two gives "//srv/"
  // again.
  if (!folderPart.empty()) {
    // A leading pair stays as written; otherwise the part starts below the drive.
    if (full.compare(0, 2, L"//") != 0) {
      size_t first = folderPart.find_first_not_of(L'/');
      folderPart.erase(0, first == std::wstring::npos ? folderPart.size() : first);
    }
    std::vector<std::wstring> pieces;
    SplitTrimmed(folderPart, L"/", pieces);
    // Searched from the end, passing over empty pieces, to find the deepest named folder.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
      if (!it->empty()) {
        lastFolder = *it;
        break;
      }
    }
  }
  folderPath = drive + folderPart;
  return true;
}

// "/a/b/" and "/a/b" both give "/a/", and "/a" gives "/".
bool PathSplitDir(const std::wstring& path, std::wstring& folder) {
  if (path.size() < 2) return false;
  std::wstring copy = path;
  if (copy.back() == L'/') copy.pop_back();
  size_t slash = copy.rfind(L'/');
  if (slash == std::wstring::npos) return false;
  folder = copy.substr(0, slash + 1);
  return true;
}

// name must not be the same object as path, since it is cleared before path is read.
bool PathSplitName(const std::wstring& path, std::wstring& name) {
  name.clear();
  if (path.size() < 2) return false;
  std::wstring copy = path;
  if (copy.back() == L'/') copy.pop_back();
  size_t slash = copy.rfind(L'/');
  if (slash == std::wstring::npos || slash + 1 >= copy.size()) return false;
  name = copy.substr(slash + 1);
  return true;
}

std::wstring PathGetFileName(const std::wstring& path) { return PathFindFileNameW(path.c_str()); }

std::wstring PathFindExt(const std::wstring& path) {
  // A folder such as "/a/v1.2" has a dot but no extension, which only the file system can tell.
  if (path.empty() || IsExistingFolder(path)) return {};
  return PathFindExtensionW(path.c_str());
}

std::wstring GetFileExt(const std::wstring& path) {
  size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return {};
  size_t slash = path.rfind(L'/');
  // The dot belongs to a folder name, as in "/a.b/c".
  if (slash != std::wstring::npos && dot < slash) return {};
  return path.substr(dot + 1);
}

std::wstring PathChangeExt(const std::wstring& path, const std::wstring& newEnding) {
  std::wstring drive, folderPart, name, ext, lastFolder, folderPath;
  if (!SplitPathParts(path, drive, folderPart, name, ext, lastFolder, folderPath)) return {};
  // newEnding is added as it stands, so it must bring its own dot: "/d/a.txt" with ".md" gives
  // "/d/a.md".
  return folderPath + name + newEnding;
}

std::wstring GetPathDir(const std::wstring& path) {
  std::wstring copy = path;
  PathToBackslashes(copy);
  if (copy.empty() || copy == L"/" || IsExistingFolder(copy)) return copy;
  std::wstring parent = ParentBySpec(copy);
  // An unchanged text means there was nothing to cut, hence no parent.
  if (parent == copy) return {};
  PathEnsureTrailingSlash(parent);
  return parent;
}

std::wstring PathParentDir(const std::wstring& path) {
  if (path.size() < 2) return path;
  return ParentBySpec(path);
}

bool GetFullPath(const wchar_t* name, std::wstring& path) {
  // name must not point into path, whose text is dropped here before name is read.
  path.clear();
  if (!name || !*name) return false;
  // The first call returns the size with the terminator, the second the length without it. A
  // second result that does not fit, for instance after the current folder changed in between, is
  // a failure.
  DWORD needed = GetFullPathNameW(name, 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::vector<wchar_t> buf(needed);
  DWORD n = GetFullPathNameW(name, needed, buf.data(), nullptr);
  if (n == 0 || n >= needed) return false;
  path.assign(buf.data(), n);
  return true;
}

bool GetFullPathBackslashed(const wchar_t* name, std::wstring& path) {
  if (!GetFullPath(name, path)) return false;
  PathToBackslashes(path);
  return true;
}

bool PathAppendName(const std::wstring& path, const std::wstring& text, int op,
                    std::wstring& result) {
  namespace fs = boost::filesystem;
  result.clear();
  try {
    // Trailing separators go first so that "/a/b/" changes "b" rather than an empty last
    // component.
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
    // UTF-8 by hand: boost would convert wide paths through the process locale.
    fs::path absolute = fs::absolute(fs::path(WideToUtf8Str(trimmed)));
    std::wstring stem = Utf8ToWideStr(absolute.stem().string());
    std::string extension = absolute.extension().string();
    std::wstring newStem;
    switch (op) {
      case kPathPrependText: newStem = text + stem; break;
      case kPathAppendText: newStem = stem + text; break;
      case kPathWrapText: newStem = text + stem + text; break;
      // Caught below like any other error, so an unknown operation also ends as false with a
      // message in result.
      default: throw std::runtime_error((boost::format("未知路径操作类型,%d") % op).str());
    }
    fs::path renamed = absolute.parent_path() / fs::path(WideToUtf8Str(newStem));
    // Only the text is composed; nothing on disk is renamed. "/d/a.txt" with "_x" appended gives
    // "/d/a_x.txt".
    result = Utf8ToWideStr(renamed.generic_string() + extension);
    return true;
  } catch (const std::exception& error) {
    result = L"PathAppendName->" + ExceptionTextToWide(error);
    return false;
  }
}

int CopyMaxPath(wchar_t* target, const wchar_t* source) {
  if (!target || !source) {
    if (target) target[0] = 0;
    return EINVAL;
  }
  size_t n = std::wcslen(source);
  // The terminator needs a place too, so the longest source that fits has MAX_PATH - 1 characters.
  if (n >= MAX_PATH) {
    target[0] = 0;
    return ERANGE;
  }
  std::wmemcpy(target, source, n + 1);
  return 0;
}

bool GetModuleFilePath(std::wstring& path) {
  // Linux paths may be longer than MAX_PATH; a cut path would name another file.
  std::vector<wchar_t> buf(4096);
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  // A length equal to the buffer size means the path was cut, so it is rejected.
  if (n == 0 || n >= buf.size()) return false;
  path.assign(buf.data(), n);
  return true;
}

bool GetModuleDir(std::wstring& folder) {
  std::wstring path;
  if (!GetModuleFilePath(path)) return false;
  size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return false;
  std::wstring dir = path.substr(0, slash);
  // An executable directly under "/" leaves an empty text here, which would otherwise stay empty.
  if (dir.empty()) dir = L"/";
  PathEnsureTrailingSlash(dir);
  folder = dir;
  return true;
}

bool GetCurrentDir(std::wstring& folder) {
  // Same two-step size query as in GetFullPath.
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return false;
  std::vector<wchar_t> buf(needed);
  DWORD n = GetCurrentDirectoryW(needed, buf.data());
  if (n == 0 || n >= needed) return false;
  folder.assign(buf.data(), n);
  PathEnsureTrailingSlash(folder);
  return true;
}

bool GetSystemDir(std::wstring& folder) {
  folder.clear();
  return false;
}
