/*
 * Turns Windows folder ids into XDG-style paths, using environment variables, the user-dirs.dirs
 * file and built-in defaults. A CSIDL goes through Resolve, which gets a UTF-8 path from
 * FolderFor, creates the folder on request and converts the result to wide characters within
 * MAX_PATH. The exported functions then hand that path over in the caller's buffer, in a
 * CoTaskMemAlloc block or as an item list. Known folder ids are mapped to a CSIDL first, except
 * Downloads, which is looked up directly.
 */
#include "win/shellfolder.h"

#include "fs_internal.h"
#include "win/error.h"
#include "win/shell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

using winlayer::PathFromUtf8;

// SHGetKnownFolderPath compares its argument with these ids by value, so each one needs a branch
// there to be recognised.
const KNOWNFOLDERID FOLDERID_Downloads = {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};
const KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const KNOWNFOLDERID FOLDERID_Pictures = {0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};
const KNOWNFOLDERID FOLDERID_Music = {0x4BD8D571, 0x6D19, 0x48D3, {0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43}};
const KNOWNFOLDERID FOLDERID_Videos = {0x18989B1D, 0x99B5, 0x455B, {0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC}};
const KNOWNFOLDERID FOLDERID_RoamingAppData = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const KNOWNFOLDERID FOLDERID_LocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
const KNOWNFOLDERID FOLDERID_ProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};

namespace {

// Trailing slashes are dropped because callers append "/" and a name; a lone "/" is kept.
std::string Home() {
  std::string home = winlayer::HomeDirUtf8();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// An XDG base folder: the variable when it holds an absolute path, else the default.
std::string BaseDir(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value selects the default: "data" in XDG_DATA_HOME still gives
  // $HOME/.local/share.
  std::string dir = (value && value[0] == '/') ? value : Home() + "/" + fallbackBelowHome;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string DataHome() { return BaseDir("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return BaseDir("XDG_CONFIG_HOME", ".config"); }

// "$HOME/x", "/abs" or "x" (relative to home), quotes and backslash escapes removed.
std::string ExpandUserDir(std::string value) {
  // Reading stops at the first unescaped quote, so text after the closing quote, such as a shell
  // comment, is dropped.
  if (value.size() >= 2 && value.front() == '"') {
    std::string out;
    for (size_t i = 1; i < value.size(); ++i) {
      char c = value[i];
      if (c == '"') break;
      // The escaped character is taken literally, so \" does not end the value.
      if (c == '\\' && i + 1 < value.size()) c = value[++i];
      out += c;
    }
    value = out;
  }
  // With home /home/u, "$HOME/Music" becomes /home/u/Music and "Music" gives the same. An empty
  // value stays empty, which UserDir reads as "not set".
  if (value.rfind("$HOME", 0) == 0) {
    value = Home() + value.substr(5);
  } else if (!value.empty() && value[0] != '/') {
    value = Home() + "/" + value;
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

// A non-empty environment variable beats the file, and the file beats the fallback below home. A
// missing file just leaves the loop without lines.
std::string UserDir(const char* key, const char* fallback) {
  const char* env = std::getenv(key);
  if (env && *env) return ExpandUserDir(env);
  std::ifstream file(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  std::string found;
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t eq = line.find('=', start);
    if (eq == std::string::npos) continue;
    std::string name = line.substr(start, eq - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name != key) continue;
    std::string value = line.substr(eq + 1);
    // Trailing blanks and a CR from DOS line ends would otherwise become part of an unquoted path.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    found = ExpandUserDir(value);  // the last assignment wins, as the shell would read it
  }
  return found.empty() ? Home() + "/" + fallback : found;
}

// The folder for a CSIDL (flags removed); empty when it has no counterpart.
std::string FolderFor(int csidl) {
  // The flag bits must go before the comparison, or an id combined with CSIDL_FLAG_CREATE would
  // match no case. Most common (all-users) ids share the user's own folder; CSIDL_COMMON_PROGRAMS
  // is a system path.
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
    case CSIDL_COMMON_DESKTOPDIRECTORY: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC:
    case CSIDL_COMMON_MUSIC: return UserDir("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYPICTURES:
    case CSIDL_COMMON_PICTURES: return UserDir("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_MYVIDEO:
    case CSIDL_COMMON_VIDEO: return UserDir("XDG_VIDEOS_DIR", "Videos");
    case CSIDL_TEMPLATES: return UserDir("XDG_TEMPLATES_DIR", "Templates");
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: return DataHome();
    case CSIDL_PROFILE: return Home();
    case CSIDL_FONTS: return DataHome() + "/fonts";
    case CSIDL_PROGRAMS: return DataHome() + "/applications";
    case CSIDL_COMMON_PROGRAMS: return "/usr/share/applications";
    case CSIDL_STARTUP: return ConfigHome() + "/autostart";
    default: return {};
  }
}

// Makes the folder and its parents; true when it is a folder afterwards.
bool MakeFolder(const std::string& path) {
  struct stat st;
  // Something that already exists is never altered: a folder gives true, a plain file false.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Starts at 1 to skip the leading slash. For "/a/b" the prefixes are "/a" at i = 2 and "/a/b" at
  // i = 4, so parents come first.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    // EEXIST is expected for existing parents and when another process creates the folder
    // meanwhile. It may also mean a plain file, hence the final stat.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// S_OK with the folder, E_INVALIDARG (no counterpart), E_FAIL (creation failed or too long).
HRESULT Resolve(int csidl, bool create, std::wstring& out) {
  std::string folder = FolderFor(csidl);
  if (folder.empty()) return E_INVALIDARG;
  // Creation can be asked for by the argument or by the flag inside the id; either is enough.
  if ((create || (csidl & CSIDL_FLAG_CREATE)) && !MakeFolder(folder)) return E_FAIL;
  out = PathFromUtf8(folder);
  // Leaves room for the terminator, so callers can copy size() + 1 characters into a buffer of
  // MAX_PATH.
  if (out.size() >= MAX_PATH) return E_FAIL;
  return S_OK;
}

// Packs the path as a single list item: a USHORT byte count that includes itself, the terminated
// text, then a zero USHORT ending the list. With a 4-byte wchar_t, "/home" takes 24 bytes of text,
// so cb is 26 and the block 28. SHGetPathFromIDListW depends on this layout.
PIDLIST_ABSOLUTE MakeList(const std::wstring& path) {
  size_t bytes = (path.size() + 1) * sizeof(wchar_t);
  size_t cb = sizeof(USHORT) + bytes;
  // The item size must fit its USHORT field.
  if (cb > 0xFFFF) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
  if (!block) return nullptr;
  USHORT size = static_cast<USHORT>(cb), end = 0;
  std::memcpy(block, &size, sizeof(size));
  std::memcpy(block + sizeof(USHORT), path.c_str(), bytes);
  // Copied with memcpy because the block is raw bytes and needs no alignment this way.
  std::memcpy(block + cb, &end, sizeof(end));
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

}  // namespace

// The caller's buffer must hold MAX_PATH characters; on failure it is left untouched.
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
  if (!path) return FALSE;
  std::wstring folder;
  if (Resolve(csidl, create != 0, folder) != S_OK) return FALSE;
  std::wmemcpy(path, folder.c_str(), folder.size() + 1);
  return TRUE;
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  // Cleared first, so a failed call leaves an empty string.
  path[0] = 0;
  std::wstring folder;
  HRESULT hr = Resolve(csidl, false, folder);
  if (hr == S_OK) std::wmemcpy(path, folder.c_str(), folder.size() + 1);
  return hr;
}

HRESULT SHGetFolderLocation(HWND, int csidl, HANDLE, DWORD, PIDLIST_ABSOLUTE* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  std::wstring folder;
  HRESULT hr = Resolve(csidl, false, folder);
  if (hr != S_OK) return hr;
  *list = MakeList(folder);
  // Resolve caps the length far below the item limit, so a null list here means that allocation
  // failed. The caller releases the list with ILFree.
  return *list ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list) {
  return SHGetFolderLocation(owner, csidl, nullptr, 0, list);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!list || !path) return FALSE;
  USHORT cb;
  std::memcpy(&cb, list, sizeof(cb));
  // Catches the empty list (size 0) and an item holding no more than a terminator.
  if (cb <= sizeof(USHORT) + sizeof(wchar_t)) {
    path[0] = 0;
    return FALSE;
  }
  // The count includes the terminator: cb = 26 gives 24 / 4 = 6 characters for "/home".
  size_t chars = (cb - sizeof(USHORT)) / sizeof(wchar_t);
  if (chars > MAX_PATH) {
    path[0] = 0;
    return FALSE;
  }
  std::memcpy(path, reinterpret_cast<const BYTE*>(list) + sizeof(USHORT), chars * sizeof(wchar_t));
  // Forces termination even if the item's text lacks it.
  path[chars - 1] = 0;
  return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE list) { CoTaskMemFree(list); }

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE, PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  int csidl = -1;
  // Downloads has no CSIDL, so it bypasses Resolve and its MAX_PATH limit; the block is sized to
  // the path.
  if (id == FOLDERID_Downloads) {
    std::string folder = UserDir("XDG_DOWNLOAD_DIR", "Downloads");
    if ((flags & KF_FLAG_CREATE) && !MakeFolder(folder)) return E_FAIL;
    std::wstring wide = PathFromUtf8(folder);
    *path = static_cast<PWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
    if (!*path) return E_OUTOFMEMORY;
    std::wmemcpy(*path, wide.c_str(), wide.size() + 1);
    return S_OK;
  }
  if (id == FOLDERID_Desktop) csidl = CSIDL_DESKTOPDIRECTORY;
  else if (id == FOLDERID_Documents) csidl = CSIDL_PERSONAL;
  else if (id == FOLDERID_Pictures) csidl = CSIDL_MYPICTURES;
  else if (id == FOLDERID_Music) csidl = CSIDL_MYMUSIC;
  else if (id == FOLDERID_Videos) csidl = CSIDL_MYVIDEO;
  else if (id == FOLDERID_RoamingAppData) csidl = CSIDL_APPDATA;
  else if (id == FOLDERID_LocalAppData) csidl = CSIDL_LOCAL_APPDATA;
  else if (id == FOLDERID_ProgramData) csidl = CSIDL_COMMON_APPDATA;
  if (csidl < 0) return E_INVALIDARG;
  std::wstring folder;
  HRESULT hr = Resolve(csidl, (flags & KF_FLAG_CREATE) != 0, folder);
  if (hr != S_OK) return hr;
  *path = static_cast<PWSTR>(CoTaskMemAlloc((folder.size() + 1) * sizeof(wchar_t)));
  if (!*path) return E_OUTOFMEMORY;
  std::wmemcpy(*path, folder.c_str(), folder.size() + 1);
  return S_OK;
}

// A request for 0 bytes still gets a block, so null means failure alone. Blocks come from malloc
// and must go back through CoTaskMemFree.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
