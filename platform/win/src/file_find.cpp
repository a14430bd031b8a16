// FindFirstFileW and its kin: a folder listed at once, names matched with Windows wildcards.
#include "win/codepage.h"
#include "win/file.h"

#include "fs_internal.h"
#include "win/error.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

using winlayer::PathFromUtf8;
using winlayer::PathToUtf8;

namespace {

// For 1970-01-01 the value is 116444736000000000, stored as high 0x019DB1DE and low 0xD53E8000.
// Times before 1601 are clamped to zero, as a negative value would turn into a huge unsigned one.
void ToFileTime(const struct timespec& ts, FILETIME& ft) {
  // 100 ns units since 1601-01-01.
  const int64_t kEpochDiff = 11644473600LL;
  int64_t value = (static_cast<int64_t>(ts.tv_sec) + kEpochDiff) * 10000000LL + ts.tv_nsec / 100;
  if (value < 0) value = 0;
  ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
}

// Windows wildcard match without regard to case: "*" any run, "?" one character.
bool WildMatch(const wchar_t* pat, const wchar_t* name) {
  // Only the latest star needs remembering. On a mismatch the pattern returns to just after it and
  // the star swallows one more character: "*ab" against "aab" fails at the second "a", resumes
  // there and then matches. A mismatch with no star seen is final.
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*name) {
    if (*pat == L'*') {
      star = pat++;
      resume = name;
    } else if (*pat == L'?' || (*pat && WinCharToLower(*pat) == WinCharToLower(*name))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == L'*') ++pat;
  return *pat == 0;
}

bool PatternMatches(const std::wstring& pattern, const std::wstring& name) {
  // "*.*" means every name on Windows, also those without a dot.
  if (pattern == L"*.*" || pattern == L"*") return true;
  // A trailing "." in a pattern matches names without an extension ("*." ).
  if (pattern.size() > 1 && pattern.back() == L'.' && name.find(L'.') == std::wstring::npos) {
    std::wstring trimmed = pattern.substr(0, pattern.size() - 1);
    if (WildMatch(trimmed.c_str(), name.c_str())) return true;
  }
  return WildMatch(pattern.c_str(), name.c_str());
}

// The whole result list is gathered when the search starts, so later changes in the folder don't
// affect it. next is the index of the entry the following FindNextFileW call returns.
class FindObject final : public winlayer::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

// Returns false for an entry to be left out: one that vanished since the folder was read, or whose
// name doesn't fit in cFileName with its terminator.
bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAW& data) {
  std::memset(&data, 0, sizeof(data));
  std::string full = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
  struct stat st;
  // stat describes what a link points to; lstat is the fallback that keeps dangling links in the
  // listing.
  if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) return false;
  std::wstring wname = PathFromUtf8(name);
  if (wname.size() >= MAX_PATH) return false;
  data.dwFileAttributes = winlayer::AttributesOf(full, name);
  ToFileTime(st.st_ctim, data.ftCreationTime);
  ToFileTime(st.st_atim, data.ftLastAccessTime);
  ToFileTime(st.st_mtim, data.ftLastWriteTime);
  // Folders keep a size of zero from the memset.
  if (!S_ISDIR(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  }
  std::wmemcpy(data.cFileName, wname.c_str(), wname.size() + 1);
  return true;
}

}  // namespace

// Splits the pattern at the last slash: "/a/b*.txt" gives the folder "/a/" and the spec "b*.txt".
// Wildcards count only in the spec. The first match is returned at once and the rest wait behind
// the handle.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(pattern && data ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::wstring wpat = pattern;
  size_t slash = wpat.rfind(L'/');
  std::wstring wfolder = slash == std::wstring::npos ? L"" : wpat.substr(0, slash + 1);
  std::wstring spec = slash == std::wstring::npos ? wpat : wpat.substr(slash + 1);
  std::string folder = PathToUtf8(wfolder);
  std::string open = folder.empty() ? "." : folder;
  // The folder is opened even for a plain name, so a missing folder gives ERROR_PATH_NOT_FOUND and
  // a missing file in an existing folder gives ERROR_FILE_NOT_FOUND.
  DIR* dir = ::opendir(open.c_str());
  if (!dir) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                     : WinErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  bool wild = spec.find_first_of(L"*?") != std::wstring::npos;
  if (spec.empty()) {
    // "folder/" searches for nothing on Windows.
  } else if (!wild) {
    WIN32_FIND_DATAW entry;
    std::string name = PathToUtf8(spec);
    if (FillFindData(folder, name, entry)) find->entries.push_back(entry);
  } else {
    // "." and ".." first, as Windows lists them.
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    // The stable partition moves the two dot entries to the front and leaves the others in the
    // order readdir gave them.
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& n) { return n == "." || n == ".."; });
    for (const auto& name : names) {
      if (!PatternMatches(spec, PathFromUtf8(name))) continue;
      WIN32_FIND_DATAW entry;
      if (FillFindData(folder, name, entry)) find->entries.push_back(entry);
    }
  }
  ::closedir(dir);
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  // Entry 0 has already been handed out through data.
  find->next = 1;
  return winlayer::RegisterKernelObject(find);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
  auto find = winlayer::LookupKernelObjectAs<FindObject>(handle);
  if (!find || !data) {
    SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reaching the end changes nothing, so further calls keep giving ERROR_NO_MORE_FILES until the
  // handle is closed.
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The type is checked first, so a file handle passed here by mistake is refused and stays open.
  if (!winlayer::LookupKernelObjectAs<FindObject>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return winlayer::CloseKernelObject(handle) ? TRUE : FALSE;
}
