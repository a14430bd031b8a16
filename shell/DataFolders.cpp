/*
 * Turns the shell's special folders into the paths the program uses for its settings, temporary
 * files, logs and font. The application-data paths are joined by plain concatenation on one shared
 * root, so a change to that root moves them together. The code keeps no state: each call asks the
 * system again. Only the log writer touches the disk, and the font lookup merely tests which file
 * exists.
 */
#include "shell/DataFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/Charset.h"
#include "foundation/SystemFolders.h"

namespace {

// SHGetSpecialFolderLocation + SHGetPathFromIDListW, as the program asks; empty on failure.
std::wstring ShellFolder(int csidl) {
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return std::wstring();
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(list, path);
  // The list is freed before the result is looked at, so a failed path conversion does not leak
  // it.
  CoTaskMemFree(list);
  return ok ? std::wstring(path) : std::wstring();
}

std::wstring ProgramDataRoot() { return GetCommonAppDataFolder() + L"/" + kAppInternalName + L"/"; }

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  // The search resumes behind the inserted text; otherwise replacing "\" with "\\" would find its
  // own output and never end. The searched text must not be empty.
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::wstring GetCommonVideoFolder() {
  std::wstring folder = ShellFolder(CSIDL_COMMON_VIDEO);
  return folder.empty() ? std::wstring(L"/") : folder;
}

std::wstring GetDesktopFolder() { return ShellFolder(CSIDL_DESKTOP); }
std::wstring GetCommonAppDataFolder() { return ShellFolder(CSIDL_COMMON_APPDATA); }

std::wstring AppDataFolder() { return ProgramDataRoot(); }
std::wstring ModuleImageFolder() { return AppDataFolder() + L"module-image"; }
std::wstring ConfigImgIniPath() { return ModuleImageFolder() + L"/config_img.ini"; }
std::wstring GetTempFolder() { return AppDataFolder() + L"temp/"; }
std::wstring GetLogFolder() { return ProgramDataRoot() + L"log/"; }

std::wstring LogFileNameFor(const SYSTEMTIME& utc) {
  // Zero padding keeps the width fixed, so names sort by time: 5 March 2024, 07:08:09 gives
  // 20240305070809.log.
  return GetLogFolder() + WinFormatW(L"%04d%02d%02d%02d%02d%02d.log", utc.wYear, utc.wMonth, utc.wDay,
                                     utc.wHour, utc.wMinute, utc.wSecond);
}

// The clock is read on each call, so a caller that needs the same path again must keep the result.
std::wstring GetLogFilePath() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return LogFileNameFor(now);
}

void WriteLogFile(const std::string& text) {
  // The log names the user's files: only the user reads it.
  const int fd = ::open(WideToUtf8Str(GetLogFilePath()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // no log folder: the log is optional, nothing to report
  ::fchmod(fd, 0600);
  // Empty text still leaves an empty file, since opening has already created or truncated it.
  if (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
  }
  ::close(fd);
}

std::wstring GetBoldUiFontPath() {
  const std::wstring fonts = ShellFolder(CSIDL_FONTS);
  for (const wchar_t* ext : {L"ttc", L"ttf", L"eot", L"otf", L"fon", L"font", L"woff", L"woff2"}) {
    std::wstring path = fonts + L"/msyhbd." + ext;
    if (!PathFileExistsW(path.c_str())) continue;
    // Backslashes go first, or the one added before each colon would be doubled too: C:\F becomes
    // C:\\F, then C\:\\F.
    ReplaceAll(path, L"\\", L"\\\\");
    ReplaceAll(path, L":", L"\\:");
    return path;
  }
  return std::wstring();
}

std::wstring InstallConfigIniPath() {
  std::wstring path = CSysSpecialFolder::GetCommonAppDataFolder();
  // Adds the separator only where it is missing, so either form of the folder gives a single "/".
  if (path.empty() || path.back() != L'/') path += L'/';
  return path + kAppInternalName + L"/config.ini";
}
