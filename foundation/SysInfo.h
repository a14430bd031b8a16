#pragma once
// What the program asks about its machine: the system's name and version, processor width,
// screen size, autostart entries, shortcuts and file versions.
//
// On Linux the system's name is the distribution's (os-release PRETTY_NAME), so no
// IsWindows* test holds; the Windows product-name table stays for naming version records.

#include "win/sysinfo.h"

#include <string>

class CSysInfo {
 public:
  virtual ~CSysInfo() = default;
  virtual void Init() {}
};

// A file's fixed version: major, minor, build, revision.
struct VersionNumbers {
  int major { 0 };
  int minor { 0 };
  int build { 0 };
  int revision { 0 };
};

// The first build that counts as Windows 11.
constexpr DWORD kWindows11FirstBuild = 21996;

// Fills the process-wide version record once; a failed fill is tried again next time.
bool GetOsVersionCached();
// Zeroes the record, then copies the cached one into it; false when it can't be filled.
bool GetOsVersionRecord(RTL_OSVERSIONINFOEXW& record);

// The system's product name: the distribution's name here, "unknown" when it can't be read.
std::wstring GetOsProductName();
// The Windows product name of a version record ("unknown" when no rule fits).
std::wstring OsProductNameFromVersion(const RTL_OSVERSIONINFOEXW& version,
                                      WORD nativeArchitecture, bool serverR2);
// ProductName below build 21996, else "Windows 11 " + EditionID, from the machine's
// CurrentVersion key; "unknown" when the registry fails.
std::wstring GetOsNameFromRegistry();

bool IsWindows11();
bool IsWindows10();
bool IsWindows8();
bool IsWindows81();
bool IsWindows7();
bool IsWindowsServer2003();
bool IsWindowsServer2003R2();
bool IsWindowsServer2008();
bool IsWindowsServer2008R2();
bool IsWindowsXp();
bool IsWindowsXp64();

int GetProcessBits();
void GetNativeSystemInfoSafe(SYSTEM_INFO& info);
// 64 for AMD64, Itanium and ARM64, else 32.
int GetOsBits();
bool IsOs64Bit();
// The primary screen in pixels; 0 x 0 without a display.
void GetScreenSize(int& width, int& height);

// The system library's version, read once (all zero here: Linux libraries carry none).
const VersionNumbers& GetWindowsVersion();
void ClearVersionRecord(VersionNumbers& record);
// All zero when the file has no version information.
VersionNumbers GetFileVersionFixed(const std::wstring& path);

// The Direct3D shader compiler does not exist here: always false, nothing is loaded.
bool HasD3DCompiler();
bool HasD3DCompilerOnRecentWindows();

// Autostart entries are values of the current user's "Run" key in the registry store; no
// desktop autostart file is written.
bool IsAutostartSet(const std::wstring& name);
// False for an empty name or when the entry can't be written or removed.
bool SetAutostart(bool enable, const std::wstring& name, const std::wstring& commandLine);

// A desktop program gets no shutdown privilege here: both report failure and do nothing.
bool EnableShutdownPrivilege();
bool ExitWindowsWithPrivilege(int kind, bool force);

// Writes a freedesktop launcher (.desktop file) at shortcutPath, creating its folder;
// false when it can't be written. The icon index has no meaning in a launcher.
bool CreateShortcut(const std::wstring& shortcutPath, const std::wstring& targetPath,
                    const std::wstring& arguments, const std::wstring& description,
                    const std::wstring& iconPath, int iconIndex);
