/*
 * Looks up the system's special folders and returns each as a path text, or an empty text when the
 * lookup fails. Most getters pass one CSIDL code to GetFolderPath, which asks the shell for the
 * path and lets NormalForm finish it. The local application-data and common music folders go
 * through an item list instead, in FolderFromLocation. Downloads and the temporary folder have
 * lookups of their own. No state is kept, so each call asks the system afresh.
 */
#include "foundation/SystemFolders.h"

#include "foundation/PathUtil.h"
#include "win/file.h"
#include "win/shellfolder.h"

namespace {

// Works on a copy, because PathEnsureTrailingSlash edits its argument in place.
std::wstring NormalForm(const std::wstring& path) {
  std::wstring folder = path;
  PathEnsureTrailingSlash(folder);
  return folder;
}

// Through an item list, as the shell's folder-location calls give it.
bool FolderFromLocation(int csidl, std::wstring& folder) {
  PIDLIST_ABSOLUTE list = nullptr;
  if (SHGetFolderLocation(nullptr, csidl, nullptr, 0, &list) != S_OK || !list) return false;
  wchar_t path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListW(list, path) != FALSE;
  // The list belongs to this function once the call succeeds, so it is freed before the outcome of
  // the conversion is looked at.
  CoTaskMemFree(list);
  // The caller's text is written only on success; a failure leaves it as it was.
  if (ok) folder = path;
  return ok;
}

}  // namespace

std::wstring CSysSpecialFolder::GetFolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // The last argument, FALSE, asks the shell not to create a folder that does not exist.
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
  return NormalForm(path);
}

std::wstring CSysSpecialFolder::GetAppDataFolder() { return GetFolderPath(CSIDL_APPDATA); }
std::wstring CSysSpecialFolder::GetProgramFilesFolder() { return GetFolderPath(CSIDL_PROGRAM_FILES); }
std::wstring CSysSpecialFolder::GetCommonAppDataFolder() { return GetFolderPath(CSIDL_COMMON_APPDATA); }
std::wstring CSysSpecialFolder::GetCommonProgramsFolder() { return GetFolderPath(CSIDL_COMMON_PROGRAMS); }
std::wstring CSysSpecialFolder::GetProgramsFolder() { return GetFolderPath(CSIDL_PROGRAMS); }
std::wstring CSysSpecialFolder::GetRecentFolder() { return GetFolderPath(CSIDL_RECENT); }
std::wstring CSysSpecialFolder::GetCommonDesktopFolder() { return GetFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY); }
std::wstring CSysSpecialFolder::GetDesktopFolder() { return GetFolderPath(CSIDL_DESKTOP); }
std::wstring CSysSpecialFolder::GetDesktopDirectoryFolder() { return GetFolderPath(CSIDL_DESKTOPDIRECTORY); }
std::wstring CSysSpecialFolder::GetFavoritesFolder() { return GetFolderPath(CSIDL_FAVORITES); }
std::wstring CSysSpecialFolder::GetFontsFolder() { return GetFolderPath(CSIDL_FONTS); }
std::wstring CSysSpecialFolder::GetMusicFolder() { return GetFolderPath(CSIDL_MYMUSIC); }
std::wstring CSysSpecialFolder::GetPicturesFolder() { return GetFolderPath(CSIDL_MYPICTURES); }
std::wstring CSysSpecialFolder::GetVideoFolder() { return GetFolderPath(CSIDL_MYVIDEO); }
std::wstring CSysSpecialFolder::GetDocumentsFolder() { return GetFolderPath(CSIDL_PERSONAL); }
std::wstring CSysSpecialFolder::GetProfileFolder() { return GetFolderPath(CSIDL_PROFILE); }
std::wstring CSysSpecialFolder::GetWindowsFolder() { return GetFolderPath(CSIDL_WINDOWS); }
std::wstring CSysSpecialFolder::GetStartupFolder() { return GetFolderPath(CSIDL_STARTUP); }

std::wstring CSysSpecialFolder::GetDownloadsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path) == S_OK && path) folder = path;
  // Runs on the failure path too, where path may still be null; CoTaskMemFree ignores null.
  CoTaskMemFree(path);
  return folder;
}

std::wstring CSysSpecialFolder::GetLocalAppDataFolder() {
  std::wstring folder;
  if (!FolderFromLocation(CSIDL_LOCAL_APPDATA, folder)) return {};
  return NormalForm(folder);
}

std::wstring CSysSpecialFolder::GetTempFolder() {
  wchar_t temp[MAX_PATH] = {};
  DWORD n = GetTempPathW(MAX_PATH, temp);
  // A result of MAX_PATH or more is the size needed, not a length written, so the buffer holds no
  // usable path then.
  if (n == 0 || n >= MAX_PATH) return {};
  wchar_t full[MAX_PATH] = {};
  // This looks the path up on disk, so a temporary folder that does not exist ends in an empty
  // text.
  n = GetLongPathNameW(temp, full, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring folder = full;
  PathToBackslashes(folder);
  return folder;
}

SOUI::SStringW CSysSpecialFolder::GetCommonMusicFolder() {
  std::wstring folder;
  // NormalForm is left out here, so a caller must add a separator before appending a name.
  if (!FolderFromLocation(CSIDL_COMMON_MUSIC, folder)) return SOUI::SStringW();
  return SOUI::SStringW(folder.c_str());
}
