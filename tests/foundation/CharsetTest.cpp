/*
 * Pins down the conversions between wide text, UTF-8 and the narrow code page, which in these
 * tests is UTF-8 too. The strict forms return a bool and fill an output argument, while the others
 * return the text itself. The two families part on malformed input: the UTF-8 forms keep each bad
 * byte as a lone surrogate that converts back to it, and the code page forms put U+FFFD in its
 * place.
 */
#include "foundation/Charset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // 中

TEST(CharsetTest, EmptyTextConvertsAndSucceedsInEveryStrictForm) {
  // The outputs start as "old", so a conversion that succeeds without clearing its output is
  // caught.
  std::wstring wide = L"old";
  std::string bytes = "old";
  EXPECT_TRUE(Utf8ToWide("", wide));
  EXPECT_EQ(wide, L"");
  EXPECT_TRUE(WideToUtf8(L"", bytes));
  EXPECT_EQ(bytes, "");
  wide = L"old";
  EXPECT_TRUE(NarrowToWide("", wide));
  EXPECT_EQ(wide, L"");
  bytes = "old";
  EXPECT_TRUE(WideToNarrow(L"", bytes));
  EXPECT_EQ(bytes, "");
  bytes = "old";
  EXPECT_TRUE(Utf8ToNarrow("", bytes));
  EXPECT_EQ(bytes, "");
  bytes = "old";
  EXPECT_TRUE(NarrowToUtf8("", bytes));
  EXPECT_EQ(bytes, "");
}

TEST(CharsetTest, ConvertsChineseBothWays) {
  std::wstring wide;
  ASSERT_TRUE(Utf8ToWide("图片" + kZhongUtf8, wide));
  EXPECT_EQ(wide, L"图片中");
  EXPECT_EQ(WideToUtf8Str(L"图片中"), "图片" + kZhongUtf8);
  EXPECT_EQ(NarrowToUtf8Str("图片"), "图片");
  EXPECT_EQ(Utf8ToNarrowStr("图片"), "图片");
  EXPECT_EQ(CopyWide(L"图片"), L"图片");
  // A single element is expected because wchar_t is 32 bits wide here; no surrogate pair is
  // needed.
  EXPECT_EQ(Utf8ToWideStr("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
}

TEST(CharsetTest, StopsAtAnEmbeddedZero) {
  // The s suffix keeps all five characters in the string; a plain literal would already end at the
  // zero and prove nothing.
  EXPECT_EQ(WideToUtf8Str(L"ab\0cd"s), "ab");
  EXPECT_EQ(Utf8ToWideStr("ab\0cd"s), L"ab");
  EXPECT_EQ(WideToNarrowStr(L"ab\0cd"s), "ab");
}

TEST(CharsetTest, MalformedUtf8BecomesReplacementCharacterInTheCodePageForm) {
  std::wstring wide;
  EXPECT_TRUE(NarrowToWide("a\x80z", wide));
  EXPECT_EQ(wide, L"a\uFFFDz");
  // The two bytes of the unfinished sequence give one replacement character together, not one
  // each.
  EXPECT_TRUE(NarrowToWide("\xE4\xB8", wide));  // a cut-off sequence
  EXPECT_EQ(wide, L"\uFFFD");
}

// File names are bytes: whatever they hold comes back byte for byte from wide text.
TEST(CharsetTest, TheUtf8FormsKeepTheBytesOfMalformedNames) {
  // A byte that is not part of well-formed UTF-8 becomes 0xDC00 plus its value, so E9 turns into
  // DCE9. A cut-off sequence keeps every byte: E4 B8 becomes DCE4 DCB8.
  struct Case {
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"caf\xE9.png", L"caf\xDCE9.png"},                 // Latin-1
      {"\xB2\xE2\xCA\xD4.heic", L"\xDCB2\xDCE2\xDCCA\xDCD4.heic"},  // GBK
      {"\xE4\xB8", L"\xDCE4\xDCB8"},                    // cut off
      {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},         // an encoded surrogate
      {"\xC0\xAF", L"\xDCC0\xDCAF"},                    // overlong "/"
      {"\xFF\xFE", L"\xDCFF\xDCFE"},
      {"\xE7\x85\xA7\xE7\x89\x87", L"\u7167\u7247"},  // well-formed stays text
  };
  for (const Case& c : cases) {
    std::wstring wide;
    EXPECT_TRUE(Utf8ToWide(c.bytes, wide));
    EXPECT_EQ(wide, c.wide);
    std::string back;
    EXPECT_TRUE(WideToUtf8(wide, back));
    EXPECT_EQ(back, c.bytes);
    EXPECT_EQ(WideToUtf8Str(Utf8ToWideStr(c.bytes)), c.bytes);
  }
  // Wide values that stand for no byte are no character either.
  EXPECT_EQ(WideToUtf8Str(std::wstring(L"a") + wchar_t(0xD800) + wchar_t(0xDC41) + L"z"), "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(CharsetTest, WideValueOutsideTheCodePageBecomesTheDefaultCharacter) {
  std::string bytes;
  // A surrogate alone is no character; it comes out as EF BF BD, the UTF-8 form of U+FFFD.
  std::wstring lone(1, wchar_t(0xD800));
  EXPECT_TRUE(WideToNarrow(L"x" + lone, bytes));
  EXPECT_EQ(bytes, "x\xEF\xBF\xBD");
}

TEST(CharsetTest, NarrowToWideAndBackGivesTheSameBytes) {
  for (const std::string& text : {"plain"s, "图片 – äöü"s, kZhongUtf8 + "\t\r\n"s}) {
    std::wstring wide;
    std::string back;
    ASSERT_TRUE(NarrowToWide(text, wide));
    ASSERT_TRUE(WideToNarrow(wide, back));
    EXPECT_EQ(back, text);
  }
}

TEST(CharsetTest, LooseFormsConvertByLength) {
  EXPECT_EQ(Utf16ToUtf8(L""), "");
  EXPECT_EQ(Utf16ToUtf8(L"中x"), kZhongUtf8 + "x");
  EXPECT_EQ(Utf16ToUtf8(L"ab\0cd"s), "ab");
  EXPECT_EQ(Utf8ToUtf16(""), L"");
  EXPECT_EQ(Utf8ToUtf16(kZhongUtf8 + "x"), L"中x");
}

TEST(CharsetTest, ExceptionTextIsWidened) {
  std::runtime_error error("Err:打开失败");
  EXPECT_EQ(ExceptionTextToWide(error), L"Err:打开失败");
  EXPECT_EQ(ExceptionTextUtf8ToWide(error), L"Err:打开失败");
}

}  // namespace
