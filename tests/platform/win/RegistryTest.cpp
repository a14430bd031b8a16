/*
 * Checks the registry calls on two trees: a user store kept as folders and files below
 * XDG_CONFIG_HOME, and a read-only machine tree that answers version queries from system
 * information. The fixture gives each test its own empty store and restores the environment
 * afterwards, so tests share no keys. Tests usually write through one handle, close it and open
 * the key again by path, so that what they read has to come from the store. Others cover access
 * rights, stale handles, deletion, and key names that are awkward as file names.
 */
#include "win/error.h"
#include "win/registry.h"
#include "win/sysinfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using qpxtest::TempDir;

namespace {

// Points the user store at a fresh folder for each test.
class RegistryTest : public ::testing::Test {
 protected:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not outlive that call. m_hadConfig tells a variable that was unset from one that was set but
  // empty.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) m_oldConfig = old;
    m_hadConfig = old != nullptr;
    setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
  }
  // Also runs after a test stopped at a failed assertion, so neither the folder nor the system
  // information sources set by a machine test reach the next one.
  void TearDown() override {
    if (m_hadConfig) setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, nullptr);
  }

  // The caller owns the returned handle and closes it with RegCloseKey. A failure is recorded but
  // doesn't stop the test.
  HKEY Create(const wchar_t* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // The size is in bytes and includes the terminator: "shared" is (6 + 1) * sizeof(wchar_t). The
  // function returns void because ASSERT_EQ leaves it with a plain return; that ends this helper
  // only, not the test.
  static void SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  static void SetDword(HKEY key, const wchar_t* name, DWORD value) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
  }

  // A missing value or one too long for 256 characters gives the marker "<error>", which no test
  // stores, so the comparison in the caller fails with a readable text. The zeroed buffer keeps
  // the result terminated.
  static std::wstring QueryString(HKEY key, const wchar_t* name) {
    wchar_t buf[256] = {};
    DWORD size = sizeof(buf), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
      return L"<error>";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return buf;
  }

  // Every file below the temporary folder, relative to it.
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> files;
    // The iterator yields folders as well as files, so entries such as "qpx" are in the list too.
    for (const auto& e : fs::recursive_directory_iterator(m_dir.Path()))
      files.push_back(fs::relative(e.path(), m_dir.Path()).string());
    return files;
  }

  TempDir m_dir;
  std::string m_oldConfig;
  bool m_hadConfig = false;
};

TEST_F(RegistryTest, ValuesPersistAndMatchWithoutRegardToCase) {
  HKEY key = Create(L"Software\\Qorvapix\\Ärger");
  SetString(key, L"Name", L"Grüße 图片");
  SetDword(key, L"Count", 42);
  // Begins with a 0 and ends with 0xFF, so handling the bytes as text would cut or change them.
  const BYTE blob[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(RegSetValueExW(key, L"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  HKEY again = nullptr;
  // Ä against ä shows that key names are matched without regard to case beyond ASCII too.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\qorvapix\\äRGER", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryString(again, L"NAME"), L"Grüße 图片");
  DWORD number = 0, size = sizeof number, type = 0;
  ASSERT_EQ(RegQueryValueExW(again, L"count", nullptr, &type, reinterpret_cast<BYTE*>(&number),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number, 42u);
  BYTE read[8] = {};
  // Goes in as the room available, 8, and must come back as the stored length, 4.
  size = sizeof read;
  ASSERT_EQ(RegQueryValueExW(again, L"Blob", nullptr, &type, read, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(size, sizeof blob);
  EXPECT_EQ(std::memcmp(read, blob, sizeof blob), 0);
  RegCloseKey(again);

  // Key names are lower case on disk, which lets every spelling of a path reach the same folder;
  // the root's name keeps its capitals.
  EXPECT_TRUE(fs::is_directory(m_dir.File("qpx/registry/HKEY_CURRENT_USER/software/qorvapix/ärger")));
  for (const std::string& f : AllFiles())
    EXPECT_EQ(f.find(".tmp"), std::string::npos) << "temporary file left: " << f;
}

// Four threads, each with a handle of its own, set ten values each in the same key. A writer that
// stored an outdated set of values would wipe out those of another, so all 40 are looked up
// afterwards.
TEST_F(RegistryTest, ConcurrentWritersToOneKeyLoseNothing) {
  RegCloseKey(Create(L"Software\\Busy"));
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Busy", 0, KEY_ALL_ACCESS, &key),
                ERROR_SUCCESS);
      for (DWORD i = 0; i < 10; ++i) {
        std::wstring name = L"v" + std::to_wstring(t) + L"_" + std::to_wstring(i);
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&i), 4),
                  ERROR_SUCCESS);
      }
      RegCloseKey(key);
    });
  }
  for (auto& w : writers) w.join();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Busy", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  for (int t = 0; t < 4; ++t) {
    for (DWORD i = 0; i < 10; ++i) {
      std::wstring name = L"v" + std::to_wstring(t) + L"_" + std::to_wstring(i);
      // 99 is outside the stored range 0 to 9, so a query that succeeds without filling v is
      // noticed.
      DWORD v = 99, size = 4;
      EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&v), &size),
                ERROR_SUCCESS)
          << qpxtest::Narrow(name);
      EXPECT_EQ(v, i);
    }
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFollowsBufferAndMissingValueRules) {
  HKEY key = Create(L"Software\\Q");
  SetString(key, L"", L"default text");  // the key's default value

  DWORD type = 0, size = 0;
  // A null name means the default value, the same as the empty name above. A null buffer asks only
  // for the size: 12 characters and the terminator make 13.
  ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 13 * sizeof(wchar_t));
  BYTE small[8];
  size = sizeof small;
  // Eight bytes are too few, but size still has to report the full length, so a caller can
  // allocate that much and ask again.
  EXPECT_EQ(RegQueryValueExW(key, L"", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 13 * sizeof(wchar_t));
  EXPECT_EQ(RegQueryValueExW(key, L"absent", nullptr, &type, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, as the call could not know how much it may write. With
  // both null, as other tests use it, the query only tells whether the value exists.
  EXPECT_EQ(RegQueryValueExW(key, L"", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, CreateReportsDispositionAndOpenFailsForMissingKey) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // Software and Software\A don't exist in the fresh store, so one call has to create the whole
  // chain.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // The same path in other letters must find the existing key and not make a second one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"software\\a\\b", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Missing", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // key still held the handle closed above; a failed open must reset it to null, or the caller
  // might go on to use the old one.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L".heic", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesCheckTheirAccessAndLifetime) {
  HKEY key = Create(L"Software\\H");
  SetDword(key, L"v", 1);
  RegCloseKey(key);

  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\H", 0, KEY_READ, &readOnly),
            ERROR_SUCCESS);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(readOnly, L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(readOnly, L"v"), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
  // A closed handle has to be recognised as such on a second close and in the query below.
  EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(readOnly, L"v", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);

  // A handle whose key was deleted under it cannot bring the key back.
  HKEY open = Create(L"Software\\H");
  // Deletes the key by path while open still refers to it.
  ASSERT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\H"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(open, L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
            ERROR_KEY_DELETED);
  RegCloseKey(open);
  // Confirms that the refused write above did not create the key again.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\H", 0, KEY_READ, &open),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeleteValueReportsMissingValue) {
  HKEY key = Create(L"Software\\D");
  SetDword(key, L"gone", 7);
  // Value names ignore case, so GONE removes gone, and the second call finds nothing left.
  EXPECT_EQ(RegDeleteValueW(key, L"GONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, L"gone"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, L"gone", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteEmptyKeyKeepsKeysThatHoldSomething) {
  HKEY withValue = Create(L"Software\\E\\WithValue");
  SetDword(withValue, L"x", 1);
  RegCloseKey(withValue);
  RegCloseKey(Create(L"Software\\E\\WithChild\\Child"));
  RegCloseKey(Create(L"Software\\E\\Empty"));

  // A value alone or a subkey alone is enough to keep a key, and both give ERROR_KEY_HAS_CHILDREN.
  // existsAfter is checked separately, so a call that reports the right code but still removes the
  // key fails too.
  struct Case {
    const wchar_t* path;
    LSTATUS expected;
    bool existsAfter;
  } cases[] = {
      {L"Software\\E\\WithValue", ERROR_KEY_HAS_CHILDREN, true},
      {L"Software\\E\\WithChild", ERROR_KEY_HAS_CHILDREN, true},
      {L"Software\\E\\Empty", ERROR_SUCCESS, false},
      {L"Software\\E\\Never", ERROR_FILE_NOT_FOUND, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SHDeleteEmptyKeyW(HKEY_CURRENT_USER, c.path), c.expected) << c.path;
    // Fresh and null for every case, so that only a handle opened in this round is closed.
    HKEY probe = nullptr;
    LSTATUS open = RegOpenKeyExW(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &probe);
    EXPECT_EQ(open == ERROR_SUCCESS, c.existsAfter) << c.path;
    if (probe) RegCloseKey(probe);
  }
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeOnly) {
  HKEY deep = Create(L"Software\\T\\A\\B");
  SetDword(deep, L"x", 1);
  RegCloseKey(deep);
  RegCloseKey(Create(L"Software\\T\\Sibling"));

  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\T\\A"), ERROR_SUCCESS);
  // The first call took the key with everything below it, so the second one finds nothing.
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\T\\A"), ERROR_FILE_NOT_FOUND);
  HKEY probe = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\T\\A\\B", 0, KEY_READ, &probe),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\T\\Sibling", 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  RegCloseKey(probe);
  // An empty path would mean the root itself, and the whole user store with it, so it is refused.
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, KeyNamesNeverLeaveTheStore) {
  // Only the backslash separates keys, so each of these is a single key name, though a file system
  // would read some of them as paths. Taken literally, ".." below Software would be the folder of
  // HKEY_CURRENT_USER itself.
  const wchar_t* names[] = {L"..", L".", L"a/b", L"../../escape", L".values", L"%2E%2E"};
  for (const wchar_t* name : names) {
    std::wstring path = std::wstring(L"Software\\") + name;
    HKEY key = Create(path.c_str());
    ASSERT_NE(key, nullptr) << path.size();
    SetDword(key, L"v", 5);
    RegCloseKey(key);
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &again), ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(again, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    RegCloseKey(again);
  }
  // rfind with position 0 tests for a prefix: every entry must lie in the user store or be one of
  // the two folders above it.
  for (const std::string& f : AllFiles())
    EXPECT_EQ(f.rfind("qpx/registry/HKEY_CURRENT_USER", 0) == 0 || f == "qpx" ||
                  f == "qpx/registry",
              true)
        << f;
  // "Software" still holds its own values file untouched by the ".values" key.
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &software), ERROR_SUCCESS);
  // v was set only in subkeys. Had the key named ".values" been mixed up with the file holding
  // Software's own values, v could turn up here.
  EXPECT_EQ(RegQueryValueExW(software, L"v", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(software);
}

TEST_F(RegistryTest, ViewsShareTheUserStoreAndBothBitsAreRefused) {
  // Written through the 64-bit view and read through the 32-bit one; below HKEY_CURRENT_USER both
  // must show the same key.
  HKEY key64 = Create(L"Software\\V", KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  SetString(key64, L"s", L"shared");
  RegCloseKey(key64);
  HKEY key32 = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\V", 0, KEY_READ | KEY_WOW64_32KEY,
                          &key32),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key32, L"s"), L"shared");
  RegCloseKey(key32);
  HKEY both = nullptr;
  // The two view bits contradict each other, so asking for both is an error even though the key
  // exists.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\V", 0,
                          KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY, &both),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, MachineAnswersVersionValuesAndRefusesWrites) {
  std::string osRelease =
      m_dir.Write("os-release", "NAME=\"X\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  // Fixed sources make the answers predictable on any machine. ProductName comes from PRETTY_NAME,
  // not NAME, without its quotes; the release 6.1.0-18-amd64 gives build 0 and UBR 18.
  WinSysInfoSetSourcesForTesting(osRelease.c_str(), "6.1.0-18-amd64", "x86_64");

  // The plain path, another spelling of it without a view bit, and the Wow6432Node path all have
  // to lead to the same values.
  const struct {
    const wchar_t* path;
    REGSAM view;
  } paths[] = {
      {L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", KEY_WOW64_64KEY},
      {L"software\\microsoft\\windows nt\\currentversion", 0},
      {L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion", KEY_WOW64_32KEY},
  };
  for (const auto& p : paths) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, p.path, 0, KEY_READ | p.view, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, L"ProductName"), L"Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(QueryString(key, L"CurrentBuild"), L"0");
    DWORD ubr = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, L"UBR", nullptr, nullptr, reinterpret_cast<BYTE*>(&ubr),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(ubr, 18u);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(key, L"UBR", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(key, L"UBR"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
  }

  HKEY key = nullptr;
  const wchar_t* cv = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  // Asking for write access already fails at the open, although the same key opens with KEY_READ
  // above.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, cv, 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  // Creating is refused even with KEY_READ, since it would add a key to the machine tree. Merely
  // opening a missing key gives ERROR_FILE_NOT_FOUND instead.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\New", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Other", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, MachineProductNameIsAbsentWhenOsReleaseCannotBeRead) {
  // The path names a file that was never written, so there is no product name to read. The key
  // still opens; only this value is reported as missing, instead of coming back empty.
  WinSysInfoSetSourcesForTesting(m_dir.File("missing").c_str(), "6.1.0", "x86_64");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, L"ProductName", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

}  // namespace
