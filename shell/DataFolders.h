#pragma once
// The program's data folders and its time-stamped log files. Every operation returns a new
// path and creates no folder. "Common application data" is the user's own data folder here
// ($XDG_DATA_HOME, default ~/.local/share): a folder shared by every user would let one user
// change another's settings. Paths use "/" and folder paths end with it.

#include <string>

#include "win/windows.h"

// The internal name: the data folder, the named mutex, the window class, the start-up pipe.
inline constexpr const wchar_t* kAppInternalName = L"QorvapixCvt";

// The shell's folder lookups, without a trailing separator; empty when the system has none
// (the video folder: "/").
std::wstring GetCommonVideoFolder();
std::wstring GetDesktopFolder();
std::wstring GetCommonAppDataFolder();

// <common application data>/QorvapixCvt/
std::wstring AppDataFolder();
// AppDataFolder() + "module-image" (no trailing separator: callers add "/" before a name).
std::wstring ModuleImageFolder();
// The conversion settings file: ModuleImageFolder() + "/config_img.ini".
std::wstring ConfigImgIniPath();
// AppDataFolder() + "temp/"; nobody creates it until it is needed.
std::wstring GetTempFolder();
// <common application data>/QorvapixCvt/log/; the log writer does not create it.
std::wstring GetLogFolder();
// The log folder plus the UTC time as fourteen digits (year, month, day, hour, minute,
// second) and ".log".
std::wstring GetLogFilePath();
// The same for a given time, so that the name can be checked against a fixed clock.
std::wstring LogFileNameFor(const SYSTEMTIME& utc);
// Writes the bytes unchanged into a new file at GetLogFilePath(); nothing when it cannot be
// opened (for example when the log folder is missing). Two calls in one second write one file.
void WriteLogFile(const std::string& text);
// The escaped path ("\" -> "\\", ":" -> "\:") of the bold UI font "msyhbd" in the fonts
// folder, trying the extensions ttc, ttf, eot, otf, fon, font, woff, woff2; empty when none.
std::wstring GetBoldUiFontPath();
// The installer's configuration file: <common application data>/QorvapixCvt/config.ini.
std::wstring InstallConfigIniPath();
