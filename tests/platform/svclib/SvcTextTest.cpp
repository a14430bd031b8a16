/*
 * Checks the text helpers under the services: UTF-8 conversion, JSON and percent encoding, keyed
 * hashes, random ids and storage for returned texts. Expected values are written out byte by byte
 * or compared by length and difference.
 */
#include "SvcText.h"

#include <gtest/gtest.h>

namespace {

TEST(SvcTextTest, Utf8RoundTripAndInvalidBytes) {
  EXPECT_EQ(svc::ToUtf8(L"a中😀"), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(svc::FromUtf8("a\xE4\xB8\xAD\xF0\x9F\x98\x80"), L"a中😀");
  // An invalid byte becomes one U+FFFD and reading goes on; a character cut off after two of its
  // three bytes also becomes one.
  EXPECT_EQ(svc::FromUtf8("x\xFFy"), L"x\xFFFDy");
  EXPECT_EQ(svc::FromUtf8("x\xE4\xB8"), L"x\xFFFD");
  // Conversion stops at an embedded null, so the "c" behind it is lost.
  EXPECT_EQ(svc::ToUtf8(std::wstring(L"ab\0c", 4)), "ab");
}

TEST(SvcTextTest, JsonStringEscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(svc::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  EXPECT_EQ(svc::JsonString("中"), "\"中\"");
}

TEST(SvcTextTest, PercentEncodeKeepsOnlyUnreserved) {
  EXPECT_EQ(svc::PercentEncode("aZ09-._~ {}&=\"/"), "aZ09-._~%20%7B%7D%26%3D%22%2F");
}

TEST(SvcTextTest, HmacSha256MatchesTheKnownVector) {
  // RFC 4231 test case 2.
  EXPECT_EQ(svc::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(SvcTextTest, RandomHexHasTheAskedLengthAndDiffers) {
  std::string a = svc::RandomHex(16);
  // The argument counts bytes, and 16 bytes make 32 hexadecimal digits.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, svc::RandomHex(16));
}

TEST(SvcTextTest, KeptTextStaysUntilTheSameSlotIsUsedAgain) {
  // Storage is per slot, so filling the second must leave the pointer to the first text valid and
  // unchanged.
  const wchar_t* first = svc::KeepText(svc::Slot::UserId, L"one");
  const wchar_t* other = svc::KeepText(svc::Slot::SessionId, L"two");
  EXPECT_STREQ(first, L"one");
  EXPECT_STREQ(other, L"two");
}

}  // namespace
