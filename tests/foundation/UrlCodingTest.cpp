/*
 * Runs tables of inputs and expected results through the URL helpers: percent encoding, decoding,
 * address normalisation, UTF-8 detection and query strings. Encoding has two modes, one that
 * escapes separators too and one that keeps an address usable. Normalisation gives the result of
 * decoding followed by encoding in address mode, which is why decoding must leave an escaped slash
 * alone.
 */
#include "foundation/UrlCoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace std::string_literals;

TEST(UrlEncodeTest, EncodesByModeAndKeepsWhatEachModeAllows) {
  // In address mode a % with two hex digits counts as an existing escape and is kept, and the
  // separators & / : = ? stay as they are. %4 and %zz are not escapes, so even there their %
  // becomes %25.
  struct Case { std::string text; bool address; std::string expected; } cases[] = {
      {"~", false, "%7E"},
      {"~", true, "%7E"},
      {"%41", false, "%2541"},
      {"%41", true, "%41"},
      {"%4", false, "%254"},
      {"%4", true, "%254"},
      {"%zz", true, "%25zz"},
      {"\xE4", false, "%E4"},
      {"a b+c", false, "a%20b%2Bc"},
      {"a b+c", true, "a%20b%2Bc"},
      {"Az09*-._", false, "Az09*-._"},
      {"&/:=?", false, "%26%2F%3A%3D%3F"},
      {"&/:=?", true, "&/:=?"},
      {"#@!", true, "%23%40%21"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UrlEncode(c.text, c.address), c.expected) << c.text << " " << c.address;
}

TEST(UrlDecodeTest, ResolvesOnlyEscapesThatNeedEscaping) {
  // %2f and %41 stay, since a slash or a letter may stand unescaped in an address, while %7e
  // becomes ~. Incomplete or non-hex escapes pass through. The last row needs the s suffix, as a
  // plain literal would end at its zero byte.
  struct Case { std::string text, expected; } cases[] = {
      {"a+b", "a b"},
      {"%2B%20%25", "+ %"},
      {"%E4%b8", "\xE4\xB8"},
      {"%2f%2F%41%7e", "%2f%2F%41~"},
      {"100%", "100%"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"%00x", "\0x"s},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.text), c.expected) << c.text;
}

TEST(UrlNormalizeTest, GivesWellFormedUtf8Addresses) {
  // a+b decodes to "a b" and is encoded as a%20b; a%2Bb decodes to a+b and gets its %2B back, so a
  // literal plus and a space stay distinct.
  struct Case { std::string address, expected; } cases[] = {
      {"a b", "a%20b"},
      {"a+b", "a%20b"},
      {"a%2Bb", "a%2Bb"},
      {"x%2Fy", "x%2Fy"},
      {"%E4%B8%AD", "%E4%B8%AD"},
      {"http://h/中?q=图 1", "http://h/%E4%B8%AD?q=%E5%9B%BE%201"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlNormalize(c.address), c.expected) << c.address;
}

TEST(UrlNormalizeTest, IsStableOnItsOwnResultExceptForEscapedPercent) {
  std::string once = UrlNormalize("https://h/a b/中文?x=1&y=%2B");
  EXPECT_EQ(UrlNormalize(once), once);
  // %25 decodes to a bare %, which together with the 41 behind it looks like an escape and is
  // kept.
  EXPECT_EQ(UrlNormalize("%2541"), "%41");
}

TEST(UrlNormalizeTest, TextThatIsNotUtf8IsConvertedFromAnsi) {
  // The ANSI code page is UTF-8 here: stray bytes become the replacement character.
  EXPECT_EQ(UrlNormalize("a%FFb"), "a%EF%BF%BDb");
  EXPECT_EQ(UrlDecodeToUtf8("%E4%B8%AD+x"), "\xE4\xB8\xAD x");
}

TEST(IsUtf8TextTest, TrueOnlyForWellFormedMultiByteText) {
  // Plain ASCII gives false, so the answer means that multi-byte characters are present, not
  // merely that the text is valid. Cut sequences and stray continuation bytes are refused.
  struct Case { std::string text; bool expected; } cases[] = {
      {"", false},
      {"abc", false},
      {"\xE4\xB8\xAD", true},
      {"\xE4\xB8", false},
      {"\xB8", false},
      {"a\xC3\xA4", true},
      {"\xC3x", false},
      {"\xF0\x9F\x98\x80", true},
      {"\xF8\x80\x80\x80\x80", true},  // the old five-byte form counts as well formed
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8Text(c.text), c.expected) << c.text;
}

TEST(QueryStringTest, PairsInKeyOrderJoinedByAmpersand) {
  std::map<std::string, std::string> pairs{{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(BuildQueryString(pairs, false), "a=1&b=2");
  EXPECT_EQ(BuildQueryString({{"k", "x y&z"}}, true), "k=x%20y%26z");
  EXPECT_EQ(BuildQueryString({{"k", "x y&z"}}, false), "k=x y&z");
  EXPECT_EQ(BuildQueryString({}, true), "");
  EXPECT_EQ(BuildQueryString({{"", ""}}, true), "=");
  // The question mark is added even when there are no pairs.
  EXPECT_EQ(AppendQueryString("http://h/p", {}, true), "http://h/p?");
  EXPECT_EQ(AppendQueryString("http://h/p", pairs, true), "http://h/p?a=1&b=2");
}

}  // namespace
