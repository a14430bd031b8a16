/*
 * Pins down how the Windows text conversion, case mapping and comparison calls behave when wchar_t
 * holds a whole code point and the ANSI code page is UTF-8. Conversions are checked both as pure
 * size queries and with real buffers, and ToWide joins the two steps for the UTF-8 to wide
 * direction. Failures show as a zero result plus a value from GetLastError, so the table-driven
 * tests clear that value before the call they check.
 */
#include "win/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the Windows two-call pattern: size query, then conversion into a buffer of that size.
std::wstring ToWide(const std::string& bytes, int length, DWORD flags = 0) {
  // With length -1 the count includes the terminator, so the returned string ends in an embedded
  // L'\0'. The round-trip test appends one to its expected text for that reason.
  int n = MultiByteToWideChar(CP_UTF8, flags, bytes.c_str(), length, nullptr, 0);
  if (n == 0) return L"<fail>";
  std::wstring out(static_cast<size_t>(n), L'?');
  // The second call must fill exactly the number of units that the size query promised.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, bytes.c_str(), length, out.data(), n), n);
  return out;
}

}  // namespace

TEST(Codepage, SizeQueryWithMinusOneCountsTheTerminatorBothWays) {
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", -1, nullptr, 0), 1);
  // Each Chinese character is three bytes but one wchar_t. With the terminator that makes 2 + 1 +
  // 1 = 4 wide units here, and 3 + 3 + 1 + 1 = 8 bytes in the opposite direction below.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "中文a", -1, nullptr, 0), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"", -1, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"中文a", -1, nullptr, 0, nullptr, nullptr), 8);
  // An explicit length counts no terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"中文a", 3, nullptr, 0, nullptr, nullptr), 7);
}

TEST(Codepage, RoundTripsEveryPlaneThroughUtf8) {
  // Covers each UTF-8 length once before the final z: 1 + 2 + 3 + 4 + 1 = 11 bytes, or 12 with the
  // terminator.
  const std::wstring text = L"aé中\U0001F600z";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes), '\0');
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), bytes, nullptr, nullptr), bytes);
  EXPECT_EQ(narrow, std::string("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", 11) + '\0');
  EXPECT_EQ(ToWide(narrow, -1), text + L'\0');
}

TEST(Codepage, MalformedUtf8BecomesReplacementAndSucceeds) {
  // A valid sequence that is merely cut off, such as E4 B8, becomes a single U+FFFD. Bytes that
  // can't belong to a valid sequence count one by one, so ED A0 80 gives three.
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"lone continuation", "a\x80z", L"a\xFFFDz"},
      {"truncated sequence at end", "a\xE4\xB8", L"a\xFFFD"},
      {"truncated sequence before ASCII", "\xE4\xB8z", L"\xFFFDz"},
      {"overlong slash", "\xC0\xAF", L"\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"invalid lead byte", "\xFF", L"\xFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(c.bytes, static_cast<int>(c.bytes.size())), c.expected);
    // Without this reset, the error left by the previous case would satisfy the check below.
    SetLastError(0);
    // The strict flag turns the same bytes into a failure, even when only the size is asked for.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                  static_cast<int>(c.bytes.size()), nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(Codepage, InvalidWideValuesBecomeReplacementUnlessAskedToFail) {
  // A lone surrogate and a value above U+10FFFF both fit in wchar_t but are not valid characters.
  // Each turns into the three bytes EF BF BD, so the UTF-8 result is 1 + 3 + 3 + 1 = 8 bytes. With
  // "?" as the default character it is 4.
  const wchar_t text[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
  char out[16] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr), 8);
  EXPECT_STREQ(out, "a\xEF\xBF\xBD\xEF\xBF\xBD");
  BOOL usedDefault = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, "?", &usedDefault), 4);
  EXPECT_STREQ(out, "a??");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, sizeof out, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(Codepage, ReportsFailuresWithZeroAndTheWindowsError) {
  // Two units hold "a" and its terminator exactly. "abc" needs four and 中 needs three bytes, so
  // those cases overflow.
  wchar_t wide[2];
  char narrow[2];
  BOOL used = FALSE;
  struct Case {
    const char* name;
    // Wrapped in a function so that the call runs inside the loop, after the last error has been
    // cleared.
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"buffer too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 2); }, ERROR_INSUFFICIENT_BUFFER},
      {"narrow buffer too small", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"中", 1, narrow, 2, nullptr, nullptr); }, ERROR_INSUFFICIENT_BUFFER},
      {"zero source length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 2); }, ERROR_INVALID_PARAMETER},
      {"null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 2); }, ERROR_INVALID_PARAMETER},
      {"null output with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 2); }, ERROR_INVALID_PARAMETER},
      {"negative output size", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", -1, narrow, -1, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(936, 0, "a", -1, wide, 2); }, ERROR_INVALID_PARAMETER},
      {"used-default flag with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", -1, narrow, 2, nullptr, &used); }, ERROR_INVALID_PARAMETER},
      {"flag UTF-8 does not take", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", -1, wide, 2); }, ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The ANSI code page takes the flag UTF-8 refuses.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "a", -1, wide, 2), 2);
}

TEST(Codepage, ConvertsOnlyUpToAnEmbeddedTerminatorWithMinusOne) {
  // Length -1 stops at the first terminator and counts it, giving 3. An explicit length of 5
  // treats that zero as ordinary data and converts the letters behind it too.
  const wchar_t text[] = L"ab\0cd";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 5, nullptr, 0, nullptr, nullptr), 5);
}

TEST(Codepage, CaseMappingCoversUnicodeAndTheOneCharacterForm) {
  // The mapping works in place, one character at a time and without context, so the Σ at the end
  // of a word becomes σ and not the final form ς.
  wchar_t text[] = L"Ab ÉÇ Straße ΣΑΣ Дом 中";
  EXPECT_EQ(CharLowerW(text), text);
  EXPECT_STREQ(text, L"ab éç straße σασ дом 中");
  CharUpperW(text);
  // ß has no one-character upper case and stays.
  EXPECT_STREQ(text, L"AB ÉÇ STRAßE ΣΑΣ ДОМ 中");

  // These calls also accept a bare character code in place of a pointer, and then return the
  // mapped character the same way instead of reading memory.
  auto lowered = reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(L'Ä'))));
  EXPECT_EQ(lowered, static_cast<ULONG_PTR>(L'ä'));
  auto raised = reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(L'q'))));
  EXPECT_EQ(raised, static_cast<ULONG_PTR>(L'Q'));
}

TEST(Codepage, NarrowCaseMappingKeepsUtf8Valid) {
  // É and é are both two bytes long, so the text keeps its length when mapped in place. 中 has no
  // case, and the invalid byte passes through unchanged.
  char text[] = "Ab\xC3\x89 \xE4\xB8\xAD \xFF";  // "AbÉ 中" and a stray byte
  CharLowerA(text);
  EXPECT_STREQ(text, "ab\xC3\xA9 \xE4\xB8\xAD \xFF");
  CharUpperA(text);
  EXPECT_STREQ(text, "AB\xC3\x89 \xE4\xB8\xAD \xFF");
}

TEST(Codepage, LengthsAndComparisons) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(L"中文"), 2);
  // The narrow version counts bytes, not characters: 2 * 3 = 6.
  EXPECT_EQ(lstrlenA("中文"), 6);
  EXPECT_EQ(lstrcmpiW(L"ÄBC", L"äbc"), 0);
  // Only ignoring case gives this order, since by plain code values 'a' comes after 'A'.
  EXPECT_LT(lstrcmpiW(L"abc", L"ABD"), 0);
  EXPECT_GT(lstrcmpW(L"b", L"a"), 0);
  // A null string sorts before an empty one.
  EXPECT_LT(lstrcmpW(nullptr, L""), 0);
  EXPECT_EQ(lstrcmpiA("HeLLo", "hello"), 0);
}
