/*
 * Exercises the INI wrapper CFileIni on real files in a temporary folder, by reading prepared text
 * or by writing values and checking them through the wrapper or as raw bytes. IniFixture prepares
 * the file and selects its section, so the tests name only keys. They cover file creation, number
 * parsing and output, long values, list splitting and text formatting.
 */
#include "conversion/CFileIni.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// An INI file in a fresh folder, with the wrapper pointed at it and at [IMGPARAM].
class IniFixture {
 public:
  explicit IniFixture(const std::string& body) {
    // The file is written before SetFile sees it, so no UTF-16 mark is added and its content stays
    // 8-bit. Lines in the body need their own CRLF.
    m_dir.Write("t.ini", "[IMGPARAM]\r\n" + body);
    m_ini.SetFile(m_dir.WFile("t.ini").c_str());
    m_ini.SelectParamSection();
  }
  CFileIni& Ini() { return m_ini; }
  std::string Bytes() const { return ReadFileBytes(m_dir.File("t.ini")); }

 private:
  TempDir m_dir;
  CFileIni m_ini;
};

}  // namespace

TEST(CFileIni, SetFileCreatesOnlyTheUtf16Mark) {
  TempDir dir;
  CFileIni ini;
  ini.SetFile(dir.WFile("new.ini").c_str());
  EXPECT_EQ(ReadFileBytes(dir.File("new.ini")), "\xFF\xFE");
  EXPECT_EQ(std::wstring(ini.GetFile()), dir.WFile("new.ini"));

  dir.Write("old.ini", "[a]\r\nx=1\r\n");
  ini.SetFile(dir.WFile("old.ini").c_str());
  EXPECT_EQ(ReadFileBytes(dir.File("old.ini")), "[a]\r\nx=1\r\n");

  ini.SetFile(dir.WFile("missing/x.ini").c_str());  // not reported
  EXPECT_FALSE(qpxtest::FileExists(dir.File("missing")));
  EXPECT_EQ(std::wstring(ini.GetSection()), L"");
  ini.SelectParamSection();
  EXPECT_EQ(std::wstring(ini.GetSection()), L"IMGPARAM");
  ini.SetExtraText(L"extra");
  EXPECT_EQ(std::wstring(ini.GetExtraText()), L"extra");
}

TEST(CFileIni, NumbersReadAsLeadingDigitsElseDefault) {
  IniFixture fx("lead=12abc\r\nword=abc\r\nempty=\r\nneg=-5\r\nbig=99999999999\r\nzero=0\r\nminus=-1\r\n"
                "two=2\r\nhalf=1.5\r\nhex=0x10\r\n");
  CFileIni& ini = fx.Ini();
  // The default applies only to a missing or empty value. Text without leading digits gives 0,
  // 12abc gives 12, and a number beyond 32 bits stops at INT32_MAX. In 0x10 the digits end at the
  // x, which leaves 0.
  struct IntCase {
    const wchar_t* key;
    int32_t expected;
  } ints[] = {{L"lead", 12}, {L"word", 0},          {L"empty", 77}, {L"missing", 77},
              {L"neg", -5},  {L"big", INT32_MAX},   {L"half", 1},   {L"hex", 0}};
  for (const auto& c : ints) EXPECT_EQ(ini.GetInt(c.key, 77), c.expected) << c.key;
  EXPECT_EQ(ini.GetInt64(L"big", 0), 99999999999LL);
  EXPECT_EQ(ini.GetInt64(L"empty", -3), -3);
  EXPECT_EQ(ini.GetProfileInt(L"hex", 0), 16);  // the profile call reads hexadecimal

  // Only numbers above zero count as true, so -1 is false. The word gives 0 and hence false, even
  // though its default is true.
  struct BoolCase {
    const wchar_t* key;
    bool defaultValue;
    bool expected;
  } bools[] = {{L"zero", true, false}, {L"minus", true, false}, {L"two", false, true},
               {L"empty", true, true}, {L"word", true, false}};
  for (const auto& c : bools) EXPECT_EQ(ini.GetBool(c.key, c.defaultValue), c.expected) << c.key;

  EXPECT_DOUBLE_EQ(ini.GetDouble(L"half", 0), 1.5);
  EXPECT_FLOAT_EQ(ini.GetFloat(L"half", 0), 1.5f);
  EXPECT_DOUBLE_EQ(ini.GetDouble(L"empty", 2.25), 2.25);
}

TEST(CFileIni, WritesNumbersInTheirFixedForms) {
  IniFixture fx("");
  CFileIni& ini = fx.Ini();
  EXPECT_TRUE(ini.WriteInt(L"i", -42));
  EXPECT_TRUE(ini.WriteInt64(L"l", -9000000000LL));
  EXPECT_TRUE(ini.WriteByte(L"b", 255));
  EXPECT_TRUE(ini.WriteBool(L"t", 1));
  EXPECT_TRUE(ini.WriteDouble(L"d", 1.5));
  EXPECT_TRUE(ini.WriteFloat(L"f", 0.25f));
  EXPECT_TRUE(ini.WriteString(L"s", std::wstring(L"值")));
  EXPECT_TRUE(ini.WriteString(L"c", L"plain"));
  // Keys follow the order of the writes, floating-point values have six decimals, and the Chinese
  // character is stored as three UTF-8 bytes because the file has no UTF-16 mark.
  EXPECT_EQ(fx.Bytes(),
            "[IMGPARAM]\r\ni=-42\r\nl=-9000000000\r\nb=255\r\nt=1\r\nd=1.500000\r\nf=0.250000\r\n"
            "s=\xE5\x80\xBC\r\nc=plain\r\n");
  EXPECT_EQ(ini.GetString(L"s", L""), L"值");
}

TEST(CFileIni, LongValuesSurviveWhole) {
  IniFixture fx("");
  std::wstring longPath = L"/home/u/" + std::wstring(1000, L'目') + L"/end";
  EXPECT_TRUE(fx.Ini().WriteString(L"dir", longPath));
  EXPECT_EQ(fx.Ini().GetString(L"dir", L""), longPath);
  // With the terminator this makes 260 characters. A completely filled buffer looks like a
  // truncated read, so the exact fit needs its own check.
  std::wstring exact(259, L'x');  // exactly fills the first buffer
  EXPECT_TRUE(fx.Ini().WriteString(L"e", exact));
  EXPECT_EQ(fx.Ini().GetString(L"e", L""), exact);
}

TEST(CFileIni, AValueOfMegabytesIsReadWithOneOpenOfTheFile) {
  IniFixture fx("");
  std::wstring big(4 << 20, L'v');  // some 4 MB in the file
  big += L"end";
  ASSERT_TRUE(fx.Ini().WriteString(L"big", big));

  // The kernel counts the opens of the file while the value is read (with the closes between
  // them, so that it does not fold repeated opens into one event).
  int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  // The watch starts after the write, so only opens made by the read are counted.
  ASSERT_GE(inotify_add_watch(watcher, qpxtest::Narrow(fx.Ini().GetFile()).c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  EXPECT_EQ(fx.Ini().GetString(L"big", L""), big);
  int opens = 0;
  alignas(inotify_event) char events[4096];
  // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop ends.
  for (ssize_t n; (n = read(watcher, events, sizeof events)) > 0;) {
    // Events vary in size: each header is followed by len bytes of name, and the step must include
    // both.
    for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
      opens += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
  }
  close(watcher);
  EXPECT_EQ(opens, 1);
}

TEST(CFileIni, StringListsSplitTrimAndKeepEmptyPieces) {
  // A delimiter at the end leaves an empty last piece, so "a,b," gives three, while an empty value
  // gives no pieces at all.
  struct Case {
    const char* value;
    const wchar_t* delimiters;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {"a, b ,c", L",", {L"a", L"b", L"c"}},
      {"a,b,", L",", {L"a", L"b", L""}},
      {",", L",", {L"", L""}},
      {"a;:b:;c", L";:", {L"a", L"b", L"c"}},  // any character matches, the whole text length is skipped
      {"ab,", L",;", {L"ab", L""}},         // skipping past the end stops at the end
      {"x", L",", {L"x"}},
      {"", L",", {}},
  };
  for (const auto& c : cases) {
    IniFixture fx(std::string("list=") + c.value + "\r\n");
    EXPECT_EQ(fx.Ini().GetStringList(L"list", c.delimiters), c.pieces) << c.value;
  }
  // Each class of blank goes from both ends in turn: spaces first, then tabs.
  IniFixture mixed("list=\"\t a \t\"\r\n");
  // The quotes keep the outer blanks in the value. Trimming spaces finds only tabs at the ends,
  // then trimming tabs exposes the inner spaces, which stay.
  EXPECT_EQ(mixed.Ini().GetStringList(L"list", L","), std::vector<std::wstring>{L" a "});
}

TEST(CFileIni, StringListRoundTrips) {
  IniFixture fx("");
  std::vector<std::wstring> texts = {L"one", L"二", L"three"};
  EXPECT_TRUE(fx.Ini().WriteStringList(L"list", texts));
  EXPECT_EQ(fx.Ini().GetStringList(L"list", L","), texts);
  EXPECT_TRUE(fx.Ini().WriteStringList(L"list", {}));
  EXPECT_TRUE(fx.Ini().GetStringList(L"list", L",").empty());
}

TEST(CFileIni, FormatTextReportsErrors) {
  std::wstring out = L"old";
  EXPECT_EQ(CFileIni::FormatText(out, L"%d-%s", 7, L"x"), 3);
  EXPECT_EQ(out, L"7-x");
  // The %n conversion is refused with -1, and the output keeps the text of the previous call.
  EXPECT_EQ(CFileIni::FormatText(out, L"%n", nullptr), -1);
  EXPECT_EQ(out, L"7-x");
}
