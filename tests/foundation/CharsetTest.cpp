/*
 * Tests the conversions between wide, UTF-8 and narrow text. The strict forms return success and
 * write through a reference, while the others return the text itself. The expected values take
 * narrow text to be UTF-8 and wchar_t to hold a whole code point, as on Linux.
 */
#include "foundation/Charset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // 中

TEST(CharsetTest, EmptyTextConvertsAndSucceedsInEveryStrictForm) {
  // The outputs start as "old" and are set back before reuse, so a conversion that returned early
  // without clearing them would be noticed.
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
  // Four UTF-8 bytes become a single wchar_t, not a surrogate pair.
  EXPECT_EQ(Utf8ToWideStr("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
}

TEST(CharsetTest, StopsAtAnEmbeddedZero) {
  // The s suffix passes all five characters, zero included, so the cut after "ab" is made by the
  // conversion and not by the literal.
  EXPECT_EQ(WideToUtf8Str(L"ab\0cd"s), "ab");
  EXPECT_EQ(Utf8ToWideStr("ab\0cd"s), L"ab");
  EXPECT_EQ(WideToNarrowStr(L"ab\0cd"s), "ab");
}

TEST(CharsetTest, MalformedUtf8BecomesReplacementCharacterAndSucceeds) {
  std::wstring wide;
  EXPECT_TRUE(Utf8ToWide("a\x80z", wide));
  EXPECT_EQ(wide, L"a\uFFFDz");
  // Both bytes of the unfinished sequence together give one replacement character, not one each.
  EXPECT_TRUE(NarrowToWide("\xE4\xB8", wide));  // a cut-off sequence
  EXPECT_EQ(wide, L"\uFFFD");
}

TEST(CharsetTest, WideValueOutsideTheCodePageBecomesTheDefaultCharacter) {
  std::string bytes;
  // A lone surrogate is no valid character; it comes out as EF BF BD, the UTF-8 form of U+FFFD.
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
