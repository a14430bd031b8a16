#pragma once
// The update check: compares the version the server publishes with this program's, asks the
// user, and starts the updater program "TkUp" from the program folder. UI thread only.

#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const wchar_t* kUpdaterName = L"TkUp";
inline constexpr const wchar_t* kUpdateUnreachableText = L"无法连接更新服务器，请检查网络后重试。";
inline constexpr uint32_t kUpdateConnectMs = 3000;
inline constexpr uint32_t kUpdateTimeoutMs = 8000;

// What the update server says about the installed version.
enum class UpdateAnswer { Unreachable, Latest, Newer };

// True exactly when the updater was started (the caller then closes the main window).
// showLatest: say "当前已是最新版！" when there is nothing newer.
bool CheckForUpdate(HWND parent, const std::wstring& baseUrl, bool showLatest);
// The same with the updater looked for in programFolder (absolute, tests).
bool CheckForUpdate(HWND parent, const std::wstring& baseUrl, bool showLatest, const std::wstring& programFolder);

std::wstring IntToWStr(uint32_t value);

// The updater's own question: <base>/update/latest?verinfo=<version>. A reply with a
// "package=" line means a newer version; any other reply with status 2xx means none; no
// reply, an error status or a base that is not http(s) means the server was not reached.
std::string UpdateInfoUrl(const std::wstring& baseUrl, const std::wstring& versionInfo);
UpdateAnswer AskUpdateServer(const std::wstring& baseUrl, const std::wstring& versionInfo);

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
