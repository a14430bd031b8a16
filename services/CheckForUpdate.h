#pragma once
// The update check: compares the version the server publishes with this program's, asks the
// user, and starts the updater program "TkUp" from the program folder. UI thread only.

#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const wchar_t* kUpdaterName = L"TkUp";

// True exactly when the updater was started (the caller then closes the main window).
// showLatest: say "当前已是最新版！" when there is nothing newer.
bool CheckForUpdate(HWND parent, const std::wstring& baseUrl, bool showLatest);
// The same with the updater looked for in programFolder (absolute, tests).
bool CheckForUpdate(HWND parent, const std::wstring& baseUrl, bool showLatest, const std::wstring& programFolder);

std::wstring IntToWStr(uint32_t value);

// Compares numerically part by part ("3.10" is newer than "3.9"; a missing part counts as 0).
// False when either text is empty or not dotted decimal numbers.
bool IsNewerVersion(const std::wstring& server, const std::wstring& local);

// The updater's arguments after its path, one per pair, in ascending order of the names:
// /appfile, /oversea, /ppid, /urlbasemain, /verinfo, each "name=value" without quotes.
std::vector<std::string> UpdaterArguments(const std::wstring& baseUrl, const std::wstring& versionInfo,
                                          const std::wstring& programPath, uint32_t processId);

// Starts the program with the arguments (argument vector, no shell). 0 when started, else
// the error number (2: the file does not exist).
int StartUpdater(const std::string& path, const std::vector<std::string>& arguments);
