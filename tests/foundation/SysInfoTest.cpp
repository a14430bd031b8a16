/*
 * Tests what the program reports about the system, along with autostart entries and desktop
 * launchers. The fixture gives each test its own registry store and an os-release file, and
 * WinSysInfoSetSourcesForTesting replaces the release file, kernel version and machine name.
 * Naming a Windows version is a plain function of a version record, so that part runs on made-up
 * records. The launcher tests read back the written file, because its escaping decides which
 * command is run.
 */
#include "foundation/SysInfo.h"

#include "win/error.h"
#include "win/registry.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using qpxtest::Narrow;
using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// A registry store and a machine of its own.
class SysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
    // The "config" folder is named but not created, so a test can tell from its absence that the
    // store was not written.
    setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
    m_osRelease = m_dir.Write("os-release",
                              "ID=debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  }
  void TearDown() override {
    // An unset variable was saved as empty text and is removed again here.
    if (m_oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    // The sources are process-wide, so they are reset for the tests that follow.
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, nullptr);
  }

  TempDir m_dir;
  std::string m_oldConfig;
  std::string m_osRelease;
};

// Builds a record with the fields not given here set to zero. The platform defaults to the NT
// family; the Windows 95 and Me rows pass the other one.
RTL_OSVERSIONINFOEXW Version(DWORD major, DWORD minor, DWORD build, BYTE productType,
                             DWORD platform = VER_PLATFORM_WIN32_NT) {
  RTL_OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  v.dwPlatformId = platform;
  v.wProductType = productType;
  return v;
}

TEST(OsProductNameTest, VersionRecordsAreNamedByTheWindowsTable) {
  const BYTE ws = VER_NT_WORKSTATION, server = VER_NT_SERVER;
  const WORD amd64 = PROCESSOR_ARCHITECTURE_AMD64, x86 = PROCESSOR_ARCHITECTURE_INTEL;
  struct Case {
    RTL_OSVERSIONINFOEXW version;
    WORD arch;
    bool serverR2;
    const wchar_t* name;
  } cases[] = {
      {Version(10, 0, 22000, ws), amd64, false, L"Microsoft Windows 11"},
      {Version(10, 0, 19045, ws), amd64, false, L"Microsoft Windows 10"},
      {Version(10, 0, 17763, server), amd64, false,
       L"Microsoft Windows Server 2016 Technical Preview"},
      {Version(6, 3, 9600, ws), amd64, false, L"Microsoft Windows 8.1"},
      {Version(6, 2, 9200, server), amd64, false, L"Microsoft Windows Server 2012"},
      {Version(6, 1, 7601, ws), x86, false, L"Microsoft Windows 7"},
      {Version(6, 1, 7601, server), amd64, false, L"Microsoft Windows Server 2008 R2"},
      {Version(6, 0, 6002, ws), x86, false, L"Microsoft Windows Vista"},
      {Version(5, 2, 3790, ws), amd64, false, L"Microsoft Windows XP Professional x64 Edition"},
      {Version(5, 2, 3790, server), x86, true, L"Microsoft Windows Server 2003 R2"},
      {Version(5, 2, 3790, server), x86, false, L"Microsoft Windows Server 2003"},
      {Version(5, 1, 2600, ws), x86, false, L"Microsoft Windows XP"},
      {Version(4, 90, 3000, ws, VER_PLATFORM_WIN32_WINDOWS), x86, false, L"Microsoft Windows Me"},
      {Version(4, 0, 1381, ws), x86, false, L"Microsoft Windows NT 4.0"},
      {Version(4, 0, 950, ws, VER_PLATFORM_WIN32_WINDOWS), x86, false, L"Microsoft Windows 95"},
      {Version(3, 51, 1057, ws), x86, false, L"unknown"},
  };
  // Version numbers alone do not decide the name. Build 22000 separates Windows 11 from 10, the
  // platform separates NT 4.0 from 95, and for 5.2 the product type, the processor and the R2 flag
  // choose among three names. A version outside the table, such as 3.51, gives "unknown".
  for (const Case& c : cases)
    EXPECT_EQ(OsProductNameFromVersion(c.version, c.arch, c.serverR2), c.name)
        << c.version.dwMajorVersion << "." << c.version.dwMinorVersion;
}

TEST_F(SysInfoTest, ProductNameIsTheDistributionsAndNoWindowsTestHolds) {
  WinSysInfoSetSourcesForTesting(m_osRelease.c_str(), "6.1.0-18-amd64", "x86_64");
  EXPECT_EQ(GetOsProductName(), L"Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(GetOsNameFromRegistry(), L"Debian GNU/Linux 12 (bookworm)");
  // The kernel version given above starts with 6.1, the number of Windows 7, and must not be taken
  // for it.
  EXPECT_FALSE(IsWindows11());
  EXPECT_FALSE(IsWindows10());
  EXPECT_FALSE(IsWindows7());
  EXPECT_FALSE(IsWindowsXp());

  // Without a release file there is no name to show, and the kernel version is not used in its
  // place.
  WinSysInfoSetSourcesForTesting(m_dir.File("missing").c_str(), "6.1.0", "x86_64");
  EXPECT_EQ(GetOsProductName(), L"unknown");
}

TEST_F(SysInfoTest, VersionRecordIsCachedFromTheSystem) {
  // The cache lasts for the whole process, so an earlier call may have filled it. The test
  // therefore compares two readings and expects no particular version.
  RTL_OSVERSIONINFOEXW record;
  ASSERT_TRUE(GetOsVersionRecord(record));
  EXPECT_EQ(record.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(record.wProductType, VER_NT_WORKSTATION);
  EXPECT_GT(record.dwMajorVersion, 0u);
  // Never refreshed: a later change of the source does not show.
  WinSysInfoSetSourcesForTesting(nullptr, "99.1.0", nullptr);
  RTL_OSVERSIONINFOEXW again;
  ASSERT_TRUE(GetOsVersionRecord(again));
  EXPECT_EQ(again.dwMajorVersion, record.dwMajorVersion);
}

TEST_F(SysInfoTest, BitsFollowTheNativeProcessor) {
  struct Case {
    const char* machine;
    int bits;
  } cases[] = {{"x86_64", 64}, {"aarch64", 64}, {"ia64", 64}, {"i686", 32}, {"armv7l", 32}};
  // The answer comes from the machine name and not from how the program was built, which is why
  // GetProcessBits below stays 64 for a 32-bit machine.
  for (const Case& c : cases) {
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, c.machine);
    EXPECT_EQ(GetOsBits(), c.bits) << c.machine;
    EXPECT_EQ(IsOs64Bit(), c.bits == 64) << c.machine;
  }
  EXPECT_EQ(GetProcessBits(), 64);
}

TEST_F(SysInfoTest, FilesAndTheSystemCarryNoVersion) {
  std::string file = m_dir.Write("prog", "x");
  VersionNumbers v = GetFileVersionFixed(Widen(file));
  // The sum is zero only if the four parts are, given that none is negative.
  EXPECT_EQ(v.major + v.minor + v.build + v.revision, 0);
  const VersionNumbers& windows = GetWindowsVersion();
  EXPECT_EQ(windows.major, 0);
  EXPECT_FALSE(HasD3DCompiler());
  EXPECT_FALSE(HasD3DCompilerOnRecentWindows());
}

TEST_F(SysInfoTest, AutostartEntriesLiveInTheRunKey) {
  // An empty name is refused before the store is opened, which the missing folder below confirms.
  EXPECT_FALSE(SetAutostart(true, L"", L"/usr/bin/qpx"));
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("config")));  // the store was not touched

  // Removing an entry that does not exist counts as success, so callers can switch autostart off
  // without checking first.
  EXPECT_TRUE(SetAutostart(false, L"Qorvapix", L""));  // nothing there to remove
  EXPECT_FALSE(IsAutostartSet(L"Qorvapix"));
  ASSERT_TRUE(SetAutostart(true, L"Qorvapix", L"\"/opt/qpx/qpx\" --min"));
  EXPECT_TRUE(IsAutostartSet(L"Qorvapix"));

  HKEY key = nullptr;
  // The key is read directly and not through IsAutostartSet, so the place, type and exact text are
  // checked independently.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  wchar_t text[64] = {};
  // On input the size is the room in bytes; the query changes it to the bytes stored.
  DWORD size = sizeof text, type = 0;
  ASSERT_EQ(RegQueryValueExW(key, L"Qorvapix", nullptr, &type, reinterpret_cast<BYTE*>(text),
                             &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(text), L"\"/opt/qpx/qpx\" --min");
  // The stored size must include the terminator.
  EXPECT_EQ(size, (std::wstring(text).size() + 1) * sizeof(wchar_t));

  // 300 characters and a terminator at four bytes each make 1204 bytes. The write succeeds, yet
  // the entry is reported as not set.
  ASSERT_TRUE(SetAutostart(true, L"Long", std::wstring(300, L'x')));  // 1204 bytes
  EXPECT_FALSE(IsAutostartSet(L"Long"));

  EXPECT_TRUE(SetAutostart(false, L"Qorvapix", L""));
  EXPECT_FALSE(IsAutostartSet(L"Qorvapix"));
}

TEST_F(SysInfoTest, AutostartReportsAFailedWrite) {
  // A plain file stands where a folder is needed, so the store cannot be created below it.
  m_dir.Write("blocked", "a file where the store's folder would be");
  setenv("XDG_CONFIG_HOME", m_dir.File("blocked").c_str(), 1);
  EXPECT_FALSE(SetAutostart(true, L"Qorvapix", L"/usr/bin/qpx"));
  EXPECT_FALSE(IsAutostartSet(L"Qorvapix"));
}

TEST_F(SysInfoTest, ShutdownIsRefused) {
  EXPECT_FALSE(EnableShutdownPrivilege());
  // The forced flag is set, and even so no kind may get through.
  for (int kind : {0, 1, 2, 3}) EXPECT_FALSE(ExitWindowsWithPrivilege(kind, true)) << kind;
}

TEST_F(SysInfoTest, ShortcutIsADesktopLauncherInANewFolder) {
  std::string path = m_dir.File("menu/sub/Qorvapix.desktop");
  // The inputs are chosen to need escaping: a space and a dollar sign in the program path, a
  // percent sign in the arguments and a line break in the description.
  ASSERT_TRUE(CreateShortcut(Widen(path), L"/opt/my apps/$qpx", L"--open %f",
                             L"Convert\nExec=rm -rf ~", L"/opt/icons/qpx.png", 3));
  std::string text = ReadFileBytes(path);
  // The group header has to come first, so the match is tied to position 0.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  // The dollar sign is escaped once for the quoted argument, and that backslash is doubled for the
  // file's string rules, so the file holds two backslashes. "%f" becomes "%%f" and is passed on as
  // plain text, not replaced by a file name.
  EXPECT_NE(text.find("\nExec=\"/opt/my apps/\\\\$qpx\" --open %%f\n"), std::string::npos) << text;
  // The line break is written as a backslash and an n, so the description stays on one line and
  // cannot start a key of its own.
  EXPECT_NE(text.find("\nName=Convert\\nExec=rm -rf ~\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nExec=rm"), std::string::npos);  // no second Exec key
  // The working folder is the one that holds the launcher, not the one that holds the program.
  EXPECT_NE(text.find("\nPath=" + m_dir.File("menu/sub") + "\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=/opt/icons/qpx.png\n"), std::string::npos);
  // Desktops may refuse to start a launcher that is not marked executable.
  auto perms = std::filesystem::status(path).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST_F(SysInfoTest, ShortcutFailsWhenItsFolderCannotExist) {
  m_dir.Write("file", "x");
  // The parent in this path is a plain file, so no folder can be made there and the call must
  // return false.
  EXPECT_FALSE(CreateShortcut(Widen(m_dir.File("file/app.desktop")), L"/bin/true", L"", L"", L"",
                              0));
}

}  // namespace
