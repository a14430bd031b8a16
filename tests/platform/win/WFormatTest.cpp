/*
 * Checks printf-style formatting with Windows rules, comparing exact output for wide and narrow
 * format strings. Most tests call the variadic functions that return the text. The error test goes
 * through a small forwarding helper to see the success flag and the output string as well, and the
 * last test feeds a `va_list` directly. The cases pin down argument sizes, character counting,
 * null strings, locale independence and failure results.
 */
#include "win/windows.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdarg>
#include <string>

namespace {

// Turns variadic arguments into the `va_list` that the try form takes, and closes the list before
// handing back its success flag.
bool TryW(std::wstring& out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = WinTryVFormatW(out, format, args);
  va_end(args);
  return ok;
}

}  // namespace

TEST(WFormat, WideFormatTakesWideStringsForLowerCaseS) {
  // In a wide format the plain letters read wide arguments and the capitals read narrow ones. The
  // `h`, `l` and `w` prefixes fix the width whatever the format's own type.
  EXPECT_EQ(WinFormatW(L"%s|%c|%ls|%ws", L"wide", L'Ω', L"l", L"w"), L"wide|Ω|l|w");
  EXPECT_EQ(WinFormatW(L"%S|%C|%hs|%hc", "narrow", 'n', "h", 'c'), L"narrow|n|h|c");
}

TEST(WFormat, NarrowFormatTakesNarrowStringsForLowerCaseS) {
  EXPECT_EQ(WinFormatA("%s|%c|%hs", "n", 'c', "h"), "n|c|h");
  EXPECT_EQ(WinFormatA("%S|%ls|%ws|%lc", L"中", L"文", L"w", L'é'), "中|文|w|é");
}

TEST(WFormat, ChineseFormatWithChineseArgumentComesOutWhole) {
  EXPECT_EQ(WinFormatW(L"Err:无法解析命令行参数\r\n%s", L"/路径=\"中文 名\""),
            L"Err:无法解析命令行参数\r\n/路径=\"中文 名\"");
  EXPECT_EQ(WinFormatW(L"文件:%S", "图片.heic"), L"文件:图片.heic");
  EXPECT_EQ(WinFormatA("文件:%s,%S", "图片", L"照片"), "文件:图片,照片");
  // Much longer than any internal buffer.
  std::wstring longText(5000, L'字');
  EXPECT_EQ(WinFormatW(L"[%s]", longText.c_str()), L"[" + longText + L"]");
}

TEST(WFormat, IntegersUseWindowsSizes) {
  // `%hd` keeps 16 bits, so 70000 - 65536 gives 4464, and `%hhu` keeps 8, so 257 gives 1. `1 <<
  // 40` would be lost if `%Iu` read 32 bits. A negative `*` width left-aligns, so -4 pads "1" on
  // the right.
  struct Case {
    std::wstring got;
    const wchar_t* expected;
  } cases[] = {
      {WinFormatW(L"%d %i %u", -5, 7, 4000000000u), L"-5 7 4000000000"},
      {WinFormatW(L"%ld %lu", static_cast<LONG>(-2), static_cast<DWORD>(0xFFFFFFFFu)), L"-2 4294967295"},
      {WinFormatW(L"%I64d %I64i %I64u", -9000000000LL, 9000000000LL, 18000000000000000000ULL),
       L"-9000000000 9000000000 18000000000000000000"},
      {WinFormatW(L"%lld %llu", LLONG_MIN, ULLONG_MAX), L"-9223372036854775808 18446744073709551615"},
      {WinFormatW(L"%Iu %zu %Id", static_cast<size_t>(1) << 40, static_cast<size_t>(3), static_cast<ptrdiff_t>(-1)),
       L"1099511627776 3 -1"},
      {WinFormatW(L"%I32d %hd %hhu", -1, 70000, 257), L"-1 4464 1"},
      {WinFormatW(L"%x %X %#x %o %08X", 255u, 255u, 255u, 8u, 0xBEEFu), L"ff FF 0xff 10 0000BEEF"},
      {WinFormatW(L"%5d|%-5d|%+d|% d|%05d", 42, 42, 42, 42, -42), L"   42|42   |+42| 42|-0042"},
      {WinFormatW(L"%.2d-%.2d-%.2d.%.3d", 1, 2, 3, 4), L"01-02-03.004"},
      {WinFormatW(L"%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 5), L"   1|2  |005"},
      {WinFormatW(L"%*d", -4, 1), L"1   "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(WFormat, StringWidthAndPrecisionCountCharacters) {
  EXPECT_EQ(WinFormatW(L"[%6s][%-6s][%.2s][%*.*s]", L"中文", L"中文", L"中文字", 4, 1, L"ab"),
            L"[    中文][中文    ][中文][   a]");
  // The precision bounds what is read: the argument need not be terminated.
  const wchar_t unterminated[] = {L'x', L'y', L'z'};
  EXPECT_EQ(WinFormatW(L"%.3s", unterminated), L"xyz");
  // The six bytes hold 'a', one full three-byte character and two bytes of another. The incomplete
  // tail is dropped rather than replaced.
  const char bytes[] = {'a', '\xE4', '\xB8', '\xAD', '\xE6', '\x96'};  // "a中" and a cut character
  EXPECT_EQ(WinFormatW(L"%.*S", 6, bytes), L"a中");
  EXPECT_EQ(WinFormatA("%.2ls", L"中文字"), "中文");
}

TEST(WFormat, NullStringsPrintNull) {
  EXPECT_EQ(WinFormatW(L"%s %S", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
            L"(null) (null)");
  EXPECT_EQ(WinFormatA("%s %ls", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)),
            "(null) (null)");
}

TEST(WFormat, FloatsIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later `setlocale` call may overwrite the string that `previous` points to.
  std::string saved = previous ? previous : "C";
  // Any comma-decimal locale installed will do; the test still checks the C path without one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // 2.25 is exactly representable, so one decimal is a tie that goes to the even digit, 2.2.
  EXPECT_EQ(WinFormatW(L"%.2f %e %g %5.1f %Lf", 3.14159, 1.5, 0.0001, 2.25, static_cast<long double>(0.5)),
            L"3.14 1.500000e+00 0.0001   2.2 0.500000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WFormat, PointerPrintsFixedWidthHex) {
  EXPECT_EQ(WinFormatW(L"%p", reinterpret_cast<void*>(0xABCDEF)), L"0000000000ABCDEF");
  EXPECT_EQ(WinFormatA("%p", static_cast<void*>(nullptr)), "0000000000000000");
}

TEST(WFormat, FormatErrorsGiveFalseAndEmpty) {
  // Passed as the argument for `%n`. Its final value of 0 shows that nothing was stored through
  // the pointer.
  int written = 0;
  struct Case {
    const char* name;
    const wchar_t* format;
  } cases[] = {
      {"%n", L"abc%n"},
      {"unknown conversion", L"a%yb"},
      {"truncated conversion", L"100%"},
      {"width overflowing int", L"%99999999999d"},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that the check below proves a failed call clears old text.
    std::wstring out = L"stale";
    EXPECT_FALSE(TryW(out, c.format, &written)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(WinFormatW(c.format, &written), L"") << c.name;
  }
  EXPECT_EQ(written, 0);
  std::wstring out;
  // A null format is an error, while an empty one succeeds with empty output.
  EXPECT_FALSE(TryW(out, nullptr));
  EXPECT_TRUE(TryW(out, L""));
  EXPECT_TRUE(TryW(out, L"100%% %5%"));
  EXPECT_EQ(out, L"100% %");
}

TEST(WFormat, VaListFormsFormatLikeTheVariadicOnes) {
  auto viaList = [](const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = WinVFormatA(format, args);
    va_end(args);
    return out;
  };
  EXPECT_EQ(viaList("%s=%d", "n", 3), "n=3");
}
