/*
 * Tests CRegistryEx against a registry store kept in a temporary folder. SetUp points
 * XDG_CONFIG_HOME at that folder and creates the test key before each test, so the tests do not
 * touch the user's settings. Values are written through one object and read through typed getters,
 * which check the stored type or size. Failures arrive as exceptions, and ErrorOf turns them into
 * text so that the code, the value or key name and the method can be compared exactly.
 */
#include "foundation/RegistryEx.h"

#include "foundation/Charset.h"
#include "win/error.h"
#include "win/sysinfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

using qpxtest::TempDir;

namespace {

// A user registry of its own in a temporary folder, with a known machine.
class RegistryExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied at once, since the pointer from getenv may no longer be valid after
    // setenv.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
    setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    // The machine name is fixed because the registry view chosen for a path depends on it.
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, "x86_64");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void TearDown() override {
    // Empty text stands for a variable that was not set, so it is removed and not set to an empty
    // value.
    if (m_oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, nullptr);
  }

  // The size is in bytes, and for text it includes the terminator. SetRegData takes size before
  // type, the reverse of the order here.
  void Write(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    CRegistryEx reg(HKEY_CURRENT_USER, kKey, name);
    reg.SetRegData(data, size, type);
  }

  // The exception text of running f, widened as callers do; empty when nothing was thrown.
  template <typename F>
  static std::wstring ErrorOf(F f) {
    // Anything not derived from std::exception passes through and fails the test.
    try {
      f();
    } catch (const std::exception& e) {
      return ExceptionTextToWide(e);
    }
    return std::wstring();
  }

  static constexpr const wchar_t* kKey = L"Software\\QorvapixTest";
  TempDir m_dir;
  std::string m_oldConfig;
};

TEST_F(RegistryExTest, GetDwordReadsFourByteValuesAndNumbersWrittenAsText) {
  const DWORD seven = 7;
  const BYTE four[] = {1, 0, 0, 0};
  const std::wstring text42 = L"42abc";
  Write(L"dword", REG_DWORD, &seven, 4);
  Write(L"binary4", REG_BINARY, four, 4);
  Write(L"text", REG_SZ, text42.c_str(), (text42.size() + 1) * sizeof(wchar_t));

  struct Case {
    const wchar_t* name;
    DWORD expected;
  } cases[] = {{L"dword", 7}, {L"binary4", 1}, {L"text", 42}, {L"missing", 99}};
  // Four binary bytes are read as a little-endian number, so 1, 0, 0, 0 gives 1. Text is read up
  // to the first character that is not a digit, so "42abc" gives 42, and a missing value gives the
  // default passed in.
  for (const Case& c : cases) {
    CRegistryEx reg(HKEY_CURRENT_USER, kKey, c.name);
    EXPECT_EQ(reg.GetDword(99), c.expected) << c.name;
  }
}

TEST_F(RegistryExTest, GetDwordReportsValuesOfAnotherSize) {
  const BYTE eight[8] = {};
  const BYTE two[2] = {};
  Write(L"eight", REG_BINARY, eight, 8);
  Write(L"two", REG_BINARY, two, 2);
  CRegistryEx reg(HKEY_CURRENT_USER, kKey, L"eight");
  // A size other than four is an error and does not fall back to the default; the message shows
  // the found size, the value name and the method.
  EXPECT_EQ(ErrorOf([&] { reg.GetDword(); }), L"Err:8 != 4,eight,CRegistryEx::GetDword");
  reg.SetValueName(L"two");
  EXPECT_EQ(ErrorOf([&] { reg.GetDword(); }), L"Err:2 != 4,two,CRegistryEx::GetDword");
}

TEST_F(RegistryExTest, GetSzReadsStringTypesAndRefusesOthers) {
  // The literal's own terminator follows the written one, which gives the double null that ends a
  // REG_MULTI_SZ list. sizeof counts both.
  const wchar_t multi[] = L"first\0second\0";
  const std::wstring expand = L"%HOME%/x";
  const DWORD number = 5;
  Write(L"multi", REG_MULTI_SZ, multi, sizeof multi);
  Write(L"expand", REG_EXPAND_SZ, expand.c_str(), (expand.size() + 1) * sizeof(wchar_t));
  Write(L"number", REG_DWORD, &number, 4);

  CRegistryEx reg(HKEY_CURRENT_USER, kKey, L"multi");
  // Reading stops at the first null, so only the first text of the list is returned.
  EXPECT_EQ(reg.GetSz(), L"first");
  reg.SetValueName(L"expand");
  EXPECT_EQ(reg.GetSz(), L"%HOME%/x");  // not expanded
  reg.SetValueName(L"missing");
  EXPECT_EQ(reg.GetSz(), L"");
  reg.SetValueName(L"number");
  // The number in brackets is the stored type; 4 is REG_DWORD.
  EXPECT_EQ(ErrorOf([&] { reg.GetSz(); }), L"Err:type not match(4),number,CRegistryEx::GetSz");
}

TEST_F(RegistryExTest, SetSzRoundTripsAndWritesEmptyTextAsNoBytes) {
  CRegistryEx reg(HKEY_CURRENT_USER, kKey, L"name");
  reg.SetSz(L"图片 converter");
  EXPECT_EQ(reg.GetSz(), L"图片 converter");
  reg.SetSz(L"");
  // The size starts at 99 so that a reported 0 must come from the query.
  DWORD type = 0, size = 99;
  ASSERT_EQ(RegQueryValueExW(reg.GetHandle(), L"name", nullptr, &type, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(reg.GetSz(), L"");
}

TEST_F(RegistryExTest, GetBinaryKeepsTheBytesAndChecksTheType) {
  const BYTE bytes[] = {9, 8, 7};
  CRegistryEx reg(HKEY_CURRENT_USER, kKey, L"blob");
  // A missing value gives null and no exception, so callers must test the pointer before reading.
  EXPECT_EQ(reg.GetBinary(), nullptr);
  reg.SetBinary(bytes, sizeof bytes);
  DWORD length = 0;
  const BYTE* read = reg.GetBinary(&length);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(read[0], 9);
  EXPECT_EQ(read[2], 7);
  reg.SetValueName(L"text");
  reg.SetSz(L"x");
  EXPECT_EQ(ErrorOf([&] { reg.GetBinary(); }),
            L"Err:type not match(1),text,CRegistryEx::GetBinary");
}

TEST_F(RegistryExTest, KeyFallsBackToReadAccessAndReportsMissingKeys) {
  // The machine key can be read but not written. Opening it must therefore succeed with read
  // access alone, and the refusal, error 5 for access denied, appears only at the write.
  CRegistryEx machine(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                      L"CurrentBuild");
  ASSERT_NE(machine.GetHandle(), nullptr);
  EXPECT_FALSE(machine.GetSz().empty());
  EXPECT_EQ(ErrorOf([&] { machine.SetSz(L"1"); }), L"Err:5,CurrentBuild,CRegistryEx::SetSz");
  // SetDword stores through SetRegData, so the message names that method.
  EXPECT_EQ(ErrorOf([&] { machine.SetDword(1); }),
            L"Err:5,CurrentBuild,CRegistryEx::SetRegData");

  // With only a root given, no key is open yet. The failed Key call leaves the handle null, and
  // the getters below must then throw and not fall back to defaults.
  CRegistryEx reg(HKEY_CURRENT_USER);
  EXPECT_EQ(ErrorOf([&] { reg.Key(L"Software\\Missing"); }),
            L"Err:2,Software\\Missing,CRegistryEx::Key");
  EXPECT_EQ(reg.GetHandle(), nullptr);
  reg.SetValueName(L"v");
  EXPECT_EQ(ErrorOf([&] { reg.GetDword(); }), L"Err:hKey is null,v,CRegistryEx::GetDword");
  EXPECT_EQ(ErrorOf([&] { reg.GetSz(); }), L"Err:hKey is null,v,CRegistryEx::GetSz");
  EXPECT_EQ(ErrorOf([&] { reg.GetBinary(); }), L"Err:hRegKey is null,v,CRegistryEx::GetBinary");
  EXPECT_FALSE(reg.DeleteValue());
}

TEST_F(RegistryExTest, DeletesValuesAndSubKeys) {
  CRegistryEx reg(HKEY_CURRENT_USER, kKey, L"v");
  reg.SetDword(1);
  EXPECT_TRUE(reg.DeleteValue());
  EXPECT_TRUE(reg.DeleteValue());  // already gone
  // An empty name is refused, although deleting a value that is already gone counts as success.
  reg.SetValueName(L"");
  EXPECT_FALSE(reg.DeleteValue());

  // Creating a nested path also creates the keys above it, so "Full" and "Empty" exist afterwards.
  for (const wchar_t* path : {L"Full\\Deep", L"Empty\\Leaf"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(reg.GetHandle(), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The value makes this key non-empty, which is what the refused deletion below relies on.
  CRegistryEx full(HKEY_CURRENT_USER, L"Software\\QorvapixTest\\Full\\Deep", L"x");
  full.SetDword(1);
  full.Close();

  EXPECT_EQ(reg.DelSubHKey(L"Empty\\Leaf"), ERROR_SUCCESS);
  // A missing key is returned as a code, while a key with content throws.
  EXPECT_EQ(reg.DelSubHKey(L"Empty\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { reg.DelSubHKey(L"Full\\Deep"); }),
            L"Err:1020,Full\\Deep,CRegistryEx::DelSubHKey");
  // Opening the key again without an exception shows that the refused deletion left it in place.
  EXPECT_NO_THROW(CRegistryEx(HKEY_CURRENT_USER, L"Software\\QorvapixTest\\Full\\Deep"));
  EXPECT_EQ(reg.DelSubHKeyRecurse(L"Full"), ERROR_SUCCESS);
  EXPECT_EQ(CRegistryEx::DelSubHKeyRecurse(reg.GetHandle(), L"Full"), ERROR_FILE_NOT_FOUND);
  // The static forms take a handle from the caller and throw on null before any deletion.
  EXPECT_EQ(ErrorOf([] { CRegistryEx::DelSubHKey(nullptr, L"x"); }),
            L"Err:hKey ==NULL,CRegistryEx::DelSubHKey");
  EXPECT_EQ(ErrorOf([] { CRegistryEx::DelSubHKeyRecurse(nullptr, L"x"); }),
            L"Err:hKey ==NULL,CRegistryEx::DelSubHKeyRecurse");
}

TEST_F(RegistryExTest, ViewAccessPicksTheViewOnSixtyFourBitMachines) {
  struct Case {
    const char* machine;
    bool viewFlag;
    const wchar_t* path;
    REGSAM expected;
  } cases[] = {
      {"x86_64", true, L"SOFTWARE\\wOw6432NoDe\\Vendor", KEY_READ | KEY_WOW64_32KEY},
      {"x86_64", true, L"SOFTWARE\\Vendor", KEY_READ | KEY_WOW64_64KEY},
      {"ia64", true, L"SOFTWARE\\Vendor", KEY_READ | KEY_WOW64_64KEY},
      {"x86_64", false, L"SOFTWARE\\Wow6432Node\\Vendor", KEY_READ},
      {"aarch64", true, L"SOFTWARE\\Wow6432Node\\Vendor", KEY_READ},
      {"i686", true, L"SOFTWARE\\Vendor", KEY_READ},
  };
  // On x86_64 and ia64 a path through Wow6432Node, in any letter case, gets the 32-bit view and
  // other paths get the 64-bit view. The access mask stays unchanged on the other machines listed,
  // or when the view flag is off.
  for (const Case& c : cases) {
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, c.machine);
    CRegistryEx reg(HKEY_LOCAL_MACHINE);
    reg.SetViewFlag(c.viewFlag);
    EXPECT_EQ(reg.ViewAccess(KEY_READ, c.path), c.expected) << c.machine;
  }
}

TEST_F(RegistryExTest, AttachAndDetachHandOverTheHandle) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  {
    CRegistryEx reg(HKEY_CURRENT_USER);
    // Attach gives the object a handle opened elsewhere. Detach must hand back the same handle
    // before the object is destroyed, because the test goes on using it and closes it itself.
    reg.Attach(key);
    reg.SetValueName(L"a");
    reg.SetDword(3);
    EXPECT_EQ(reg.Detach(), key);
  }
  // Still open: the object forgot it without closing.
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, L"a", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(IsWow64Test, SixtyFourBitProcessIsNotEmulated) { EXPECT_FALSE(IsWow64()); }

}  // namespace
