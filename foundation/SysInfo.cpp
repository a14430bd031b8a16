/*
 * Answers questions about the system and processor, and writes autostart entries and desktop
 * launchers. Version data takes two separate paths: a record from RtlGetVersion, kept behind a
 * mutex, and the file version of kernel32.dll, kept in a function-local static. Product names come
 * from the registry or from a table over a version record, and "unknown" stands for a name that
 * can't be told. Registry access goes either through CRegistryEx, whose exceptions are caught
 * here, or through raw handles that each function closes itself. A launcher is built as one text,
 * with each value escaped, and then put in place by a rename.
 */
#include "foundation/SysInfo.h"

#include "foundation/Charset.h"
#include "foundation/FileUtil.h"
#include "foundation/RegistryEx.h"
#include "win/error.h"
#include "win/gdi.h"
#include "win/registry.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

struct OsVersionCache {
  std::mutex lock;  // guards the record and the flag
  RTL_OSVERSIONINFOEXW record{};
  // Set only after a successful fill and not reset afterwards, so a reader that has seen it true
  // can count on the record.
  bool filled = false;
};

// The static is built on the first call, and the language makes that safe across threads, so the
// cache also works for callers that run during static initialization.
OsVersionCache& TheOsVersionCache() {
  static OsVersionCache cache;
  return cache;
}

// Takes the version from the system library and, from major version 10 on, lets the registry's UBR
// value raise the revision. A library without version data gives major 0 and returns before the
// registry is opened.
VersionNumbers ReadWindowsVersion() {
  VersionNumbers version = GetFileVersionFixed(L"kernel32.dll");
  if (version.major < 10) return version;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return version;
  DWORD ubr = 0, size = sizeof(ubr), type = 0;
  // The value counts only if it fills exactly four bytes. max keeps the higher number: a file
  // revision of 1 and a UBR of 3000 give 3000, and a smaller UBR changes nothing.
  if (RegQueryValueExW(key, L"UBR", nullptr, &type, reinterpret_cast<BYTE*>(&ubr), &size) ==
          ERROR_SUCCESS &&
      size == sizeof(ubr))
    version.revision = std::max(version.revision, static_cast<int>(ubr));
  RegCloseKey(key);
  return version;
}

// ---- launchers ----

// A value of a desktop entry: backslashes and line breaks escaped, so no text can end the
// line and start a key of its own.
std::wstring EscapeDesktopValue(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// The program of an Exec line: quoted, with the characters the launcher spec reserves inside
// quotes escaped, and "%" doubled so it is no field code.
std::wstring QuoteExecProgram(const std::wstring& program) {
  std::wstring out = L"\"";
  for (wchar_t c : program) {
    // The backslash goes in front of the reserved character, so a$b becomes a\$b inside the
    // quotes. A percent sign is not escaped this way but doubled below.
    if (c == L'"' || c == L'`' || c == L'$' || c == L'\\') out += L'\\';
    if (c == L'%') out += L'%';
    out += c;
  }
  return out + L"\"";
}

// Quotes and backslashes pass through unchanged, so the caller's own quoting still separates the
// arguments. "50%" becomes "50%%", and a line break becomes a space, which keeps the words on
// either side apart.
std::wstring ExecArguments(const std::wstring& arguments) {
  std::wstring out;
  for (wchar_t c : arguments) {
    if (c == L'%') out += L'%';
    out += (c == L'\n' || c == L'\r') ? L' ' : c;
  }
  return out;
}

std::wstring FolderOfShortcut(const std::wstring& path) {
  if (path.size() <= 3) return path;
  size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return L".";
  // A slash at position 0 is the root itself, where substr would give an empty text.
  // "/home/a.desktop" gives "/home", and a longer name without a slash belongs to the current
  // folder, ".".
  return slash == 0 ? L"/" : path.substr(0, slash);
}

std::wstring FileStem(const std::wstring& path) {
  size_t slash = path.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  // Only the last extension goes: "b.tar.gz" gives "b.tar". A dot in first place marks a hidden
  // file, not an extension, so ".desktop" stays whole.
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// Writes under a temporary name and renames, so a failed write never leaves half a launcher.
bool WriteFileAtomically(const fs::path& target, const std::string& bytes) {
  // The temporary file lies in the target's own folder, so the rename stays within one file system
  // and replaces an existing launcher in a single step. The process id keeps two running programs
  // from writing to the same temporary file.
  fs::path temp = target;
  temp += ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test has to come after it to see a write that fails only
    // then, for instance on a full disk. A failed open shows up in the same test.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  // Launchers are executable so that desktops run them without asking.
  fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                  ec);
  // The permissions are set before the rename, so the launcher appears under its final name
  // already executable. If either step fails, the temporary file is removed and an existing target
  // is left as it was.
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

}  // namespace

bool GetOsVersionCached() {
  OsVersionCache& cache = TheOsVersionCache();
  // Held through the system call as well, so threads that arrive together wait for one fill
  // instead of each doing their own.
  std::lock_guard guard(cache.lock);
  if (cache.filled) return true;
  RTL_OSVERSIONINFOEXW record{};
  // The size field has to be set before the call, as it tells RtlGetVersion that the longer,
  // extended record was passed. The parameter has the shorter type, hence the cast.
  record.dwOSVersionInfoSize = sizeof(record);
  if (RtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&record)) != STATUS_SUCCESS)
    return false;
  cache.record = record;
  cache.filled = true;
  return true;
}

bool GetOsVersionRecord(RTL_OSVERSIONINFOEXW& record) {
  std::memset(&record, 0, sizeof(record));
  // This call takes and releases the cache's lock itself. It must stay ahead of the guard below,
  // because std::mutex is not recursive and locking it twice in one thread would hang.
  if (!GetOsVersionCached()) return false;
  OsVersionCache& cache = TheOsVersionCache();
  std::lock_guard guard(cache.lock);
  record = cache.record;
  return true;
}

std::wstring GetOsProductName() {
  // Without a version record the registry is not asked at all. An empty product name further down
  // also ends as "unknown", so callers don't get an empty text.
  if (!GetOsVersionCached()) return L"unknown";
  try {
    CRegistryEx reg(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProductName");
    std::wstring name = reg.GetSz();
    return name.empty() ? L"unknown" : name;
  } catch (const std::exception&) {
    // The name is only reported, never relied on: "unknown" says all there is to say.
    return L"unknown";
  }
}

std::wstring OsProductNameFromVersion(const RTL_OSVERSIONINFOEXW& v, WORD nativeArchitecture,
                                      bool serverR2) {
  bool workstation = v.wProductType == VER_NT_WORKSTATION;
  DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
  // This rule must precede the 10.0 one, since Windows 11 also reports version 10.0 and differs
  // only by build: 22631 ends here, 19045 goes on to the next rule.
  if (v.dwBuildNumber >= kWindows11FirstBuild) return L"Microsoft Windows 11";
  if (major == 10 && minor == 0)
    return workstation ? L"Microsoft Windows 10" : L"Microsoft Windows Server 2016 Technical Preview";
  if (major == 6 && minor == 3)
    return workstation ? L"Microsoft Windows 8.1" : L"Microsoft Windows Server 2012 R2";
  if (major == 6 && minor == 2)
    return workstation ? L"Microsoft Windows 8" : L"Microsoft Windows Server 2012";
  if (major == 6 && minor == 1)
    return workstation ? L"Microsoft Windows 7" : L"Microsoft Windows Server 2008 R2";
  if (major == 6 && minor == 0)
    return workstation ? L"Microsoft Windows Vista" : L"Microsoft Windows Server 2008";
  // Version 5.2 is shared by the 64-bit XP and Server 2003, so product type and processor decide.
  // The record's version numbers don't tell R2 apart, which is why the caller passes it in.
  if (major == 5 && minor == 2) {
    if (workstation && nativeArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
      return L"Microsoft Windows XP Professional x64 Edition";
    return serverR2 ? L"Microsoft Windows Server 2003 R2" : L"Microsoft Windows Server 2003";
  }
  if (major == 5 && minor == 1) return L"Microsoft Windows XP";
  if (major == 5 && minor == 0) return L"Microsoft Windows 2000";
  if (major == 4 && minor == 90) return L"Microsoft Windows Me";
  if (major == 4 && minor == 10) return L"Microsoft Windows 98";
  // NT 4.0 and Windows 95 both carry version 4.0 and are told apart by platform id. Any other id
  // falls through to "unknown".
  if (major == 4 && minor == 0) {
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) return L"Microsoft Windows NT 4.0";
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return L"Microsoft Windows 95";
  }
  return L"unknown";
}

std::wstring GetOsNameFromRegistry() {
  try {
    // Created without a path so that the view flag is in place before Key opens the key. The later
    // reads use the same open key and change only the value name.
    CRegistryEx reg(HKEY_LOCAL_MACHINE);
    reg.SetViewFlag(true);
    reg.Key(kCurrentVersionKey);
    reg.SetValueName(L"CurrentBuild");
    std::wstring build = reg.GetSz();
    // The build is stored as text. wcstol gives 0 for a text without leading digits, which like a
    // missing value leads to the ProductName branch.
    long number = build.empty() ? 0 : std::wcstol(build.c_str(), nullptr, 10);
    if (number < static_cast<long>(kWindows11FirstBuild)) {
      reg.SetValueName(L"ProductName");
      return reg.GetSz();
    }
    // ProductName still says Windows 10 on Windows 11 systems, so the name is put together here:
    // build "22631" with the edition "Professional" gives "Windows 11 Professional".
    reg.SetValueName(L"EditionID");
    return L"Windows 11 " + reg.GetSz();
  } catch (const std::exception&) {
    // Any registry failure means the name can't be told; "unknown" is the answer for that.
    return L"unknown";
  }
}

// These tests compare the whole name, so "unknown" after a failed read makes every one of them
// false.
bool IsWindows11() { return GetOsProductName() == L"Microsoft Windows 11"; }
bool IsWindows10() { return GetOsProductName() == L"Microsoft Windows 10"; }
bool IsWindows8() { return GetOsProductName() == L"Microsoft Windows 8"; }
bool IsWindows81() { return GetOsProductName() == L"Microsoft Windows 8.1"; }
bool IsWindows7() { return GetOsProductName() == L"Microsoft Windows 7"; }
bool IsWindowsServer2003() { return GetOsProductName() == L"Microsoft Windows Server 2003"; }
bool IsWindowsServer2003R2() { return GetOsProductName() == L"Microsoft Windows Server 2003 R2"; }
bool IsWindowsServer2008() { return GetOsProductName() == L"Microsoft Windows Server 2008"; }
bool IsWindowsServer2008R2() { return GetOsProductName() == L"Microsoft Windows Server 2008 R2"; }
bool IsWindowsXp() { return GetOsProductName() == L"Microsoft Windows XP"; }
bool IsWindowsXp64() {
  return GetOsProductName() == L"Microsoft Windows XP Professional x64 Edition";
}

// The width of this program, fixed when it is compiled: pointers of 8 bytes give 64. A 32-bit
// program on a 64-bit system gets 32 here and 64 from GetOsBits.
int GetProcessBits() { return static_cast<int>(sizeof(void*) * 8); }

void GetNativeSystemInfoSafe(SYSTEM_INFO& info) { GetNativeSystemInfo(&info); }

int GetOsBits() {
  SYSTEM_INFO info{};
  // The native call is needed because GetSystemInfo describes the emulated processor to a 32-bit
  // process on a 64-bit system.
  GetNativeSystemInfoSafe(info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
    case PROCESSOR_ARCHITECTURE_IA64:
    case PROCESSOR_ARCHITECTURE_ARM64: return 64;
    default: return 32;
  }
}

bool IsOs64Bit() { return GetOsBits() == 64; }

void GetScreenSize(int& width, int& height) {
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

const VersionNumbers& GetWindowsVersion() {
  // Initialized once, even with several threads calling. A failed read is kept too, as all zeros,
  // and is not tried again. The reference stays valid until the program ends.
  static const VersionNumbers cache = ReadWindowsVersion();
  return cache;
}

void ClearVersionRecord(VersionNumbers& record) { record = VersionNumbers{}; }

VersionNumbers GetFileVersionFixed(const std::wstring& path) {
  VersionNumbers version;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return version;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return version;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root query returns a pointer into block, not a copy, so the numbers must be taken out
  // before block goes away. The length test makes sure that a complete record lies there.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length) ||
      !fixed || length < sizeof(VS_FIXEDFILEINFO))
    return version;
  // Each 32-bit half packs two numbers of 16 bits: an MS part of 0x000A0000 gives 10 and 0, and an
  // LS part of 0x4A650001 gives build 19045 and revision 1.
  version.major = HIWORD(fixed->dwFileVersionMS);
  version.minor = LOWORD(fixed->dwFileVersionMS);
  version.build = HIWORD(fixed->dwFileVersionLS);
  version.revision = LOWORD(fixed->dwFileVersionLS);
  return version;
}

bool HasD3DCompiler() { return false; }

bool HasD3DCompilerOnRecentWindows() {
  if (!HasD3DCompiler()) return false;
  const VersionNumbers& v = GetWindowsVersion();
  return v.major >= 10 && v.build >= 18362;
}

bool IsAutostartSet(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE data[1024];
  DWORD size = sizeof(data), type = 0;
  LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size);
  RegCloseKey(key);
  // The command that was read is not looked at, so the result doesn't tell whether it is the one
  // the caller would write.
  return rc == ERROR_SUCCESS;
}

bool SetAutostart(bool enable, const std::wstring& name, const std::wstring& commandLine) {
  // An empty value name would address the Run key's default value instead of an entry of its own.
  if (name.empty()) return false;
  HKEY key = nullptr;
  LSTATUS rc;
  if (enable) {
    // The store starts without the Run key, so enabling creates it.
    rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         &key, nullptr);
    if (rc != ERROR_SUCCESS) return false;
    // An existing entry of this name is overwritten. The size counts bytes and includes the
    // terminator: "ab" takes 3 characters, 6 bytes where wchar_t has two.
    rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(commandLine.c_str()),
                        static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }
  rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return true;  // no Run key: nothing to remove
  if (rc != ERROR_SUCCESS) return false;
  rc = RegDeleteValueW(key, name.c_str());
  RegCloseKey(key);
  // An entry that is already gone counts as removed, so switching autostart off twice succeeds
  // both times.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool EnableShutdownPrivilege() {
  SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return false;
}

bool ExitWindowsWithPrivilege(int kind, bool force) {
  // Both cases fail, and the last error tells them apart: a kind of 3 is an invalid parameter,
  // while 0, 1 and 2 report the missing privilege. force has no influence.
  SetLastError(kind < 0 || kind > 2 ? ERROR_INVALID_PARAMETER : ERROR_PRIVILEGE_NOT_HELD);
  return false;
}

bool CreateShortcut(const std::wstring& shortcutPath, const std::wstring& targetPath,
                    const std::wstring& arguments, const std::wstring& description,
                    const std::wstring& iconPath, int iconIndex) {
  if (shortcutPath.empty()) return false;
  std::wstring folder = FolderOfShortcut(shortcutPath);
  fs::path folderPath(Utf16ToUtf8(folder));
  std::error_code ec;
  if (!fs::is_directory(folderPath, ec)) CreateFolderTreeUnlocked(folder);
  // The result of creating the folder is not used; this second look decides. It also accepts a
  // folder that another process made in the meantime.
  if (!fs::is_directory(folderPath, ec)) return false;

  std::wstring exec = QuoteExecProgram(targetPath);
  if (!arguments.empty()) exec += L" " + ExecArguments(arguments);
  // A launcher must have a Name, so the file's own name steps in when there is no description;
  // "/home/Notes.desktop" gives "Notes".
  std::wstring name = description.empty() ? FileStem(shortcutPath) : description;
  std::wstring text = L"[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += L"Name=" + EscapeDesktopValue(name) + L"\n";
  if (!description.empty()) text += L"Comment=" + EscapeDesktopValue(description) + L"\n";
  // Two layers of escaping meet here, and quoting has to come first. The program /opt/a$b is
  // quoted as "/opt/a\$b", then the value escape doubles the backslash to "/opt/a\\$b". A reader
  // undoes them in reverse order.
  text += L"Exec=" + EscapeDesktopValue(exec) + L"\n";
  text += L"Path=" + EscapeDesktopValue(folder) + L"\n";
  if (!iconPath.empty()) text += L"Icon=" + EscapeDesktopValue(iconPath) + L"\n";
  text += L"Terminal=false\n";
  return WriteFileAtomically(fs::path(Utf16ToUtf8(shortcutPath)), Utf16ToUtf8(text));
}
