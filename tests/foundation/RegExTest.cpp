/*
 * Runs CRegEx on wide and narrow text and checks how matches come back: the whole match first,
 * then its groups. fetchAll gives a row for each match, fetch gives the first match alone, and
 * FirstGroup returns just the text of group one. A bad pattern makes the call return false and
 * leaves a message in the object.
 */
#include "foundation/RegEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using WideMatches = std::vector<std::vector<std::wstring>>;

TEST(CRegExTest, FetchAllGivesEveryMatchWithEveryGroup) {
  CRegEx<std::wstring> regex;
  WideMatches matches;
  // The optional group takes no part in either match, yet it appears as empty text, so group
  // numbers stay valid as indexes.
  ASSERT_TRUE(regex.fetchAll(matches, L"(\\d)(x)?", L"a1b2"));
  EXPECT_EQ(matches, (WideMatches{{L"1", L"1", L""}, {L"2", L"2", L""}}));
  ASSERT_TRUE(regex.fetchAll(matches, L"(图)(\\d+)", L"图12 x 图3"));
  EXPECT_EQ(matches, (WideMatches{{L"图12", L"图", L"12"}, {L"图3", L"图", L"3"}}));
}

TEST(CRegExTest, EmptyPatternOrTextGivesFalseAndKeepsTheErrorText) {
  CRegEx<std::wstring> regex;
  WideMatches matches{{L"old"}};
  // The broken pattern is there to set an error text. Empty input must then fail without replacing
  // it.
  ASSERT_FALSE(regex.fetchAll(matches, L"(", L"x"));
  std::wstring error = regex.GetErrText();
  EXPECT_FALSE(regex.fetchAll(matches, L"", L"x"));
  EXPECT_FALSE(regex.fetchAll(matches, L"x", L""));
  EXPECT_EQ(regex.GetErrText(), error);
}

TEST(CRegExTest, MalformedPatternIsReportedNotThrown) {
  CRegEx<std::wstring> wide;
  WideMatches matches;
  EXPECT_FALSE(wide.fetchAll(matches, L"(unclosed", L"text"));
  // Only the start is compared, because the rest is Boost's own wording.
  EXPECT_EQ(std::wstring(wide.GetErrText()).rfind(L"fetch boost::bad_expression ", 0), 0u)
      << wide.GetErrText();
  CRegEx<std::string> narrow;
  std::vector<std::string> groups;
  EXPECT_FALSE(narrow.fetch(groups, "[z-a]", "text"));
  EXPECT_EQ(std::wstring(narrow.GetErrText()).rfind(L"fetch boost::bad_expression ", 0), 0u);
}

TEST(CRegExTest, PatternMatchingEmptyTextStillEnds) {
  CRegEx<std::wstring> regex;
  WideMatches matches;
  EXPECT_TRUE(regex.fetchAll(matches, L"x*", L"axxb"));
  // Four characters have five positions where a match can start, so more than five matches would
  // mean the search got stuck on an empty one.
  EXPECT_LE(matches.size(), 5u);
}

TEST(CRegExTest, FetchGivesTheFirstMatchOnly) {
  CRegEx<std::string> regex;
  std::vector<std::string> groups{"old"};
  ASSERT_TRUE(regex.fetch(groups, "(\\w)=(\\d)", "a=1 b=2"));
  EXPECT_EQ(groups, (std::vector<std::string>{"a=1", "a", "1"}));
  EXPECT_FALSE(regex.fetch(groups, "q", "a=1"));
}

TEST(CRegExTest, FirstGroupTakesTheFileNameOutOfAHeader) {
  CRegEx<std::string> regex;
  std::string header = "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"pic.heic\";\r\n";
  // The group runs up to the next white space, so the quotes and the semicolon stay in the result.
  EXPECT_EQ(regex.FirstGroup("Content-Disposition:.+?filename=([^\\s]+)", header), "\"pic.heic\";");
  EXPECT_EQ(regex.FirstGroup("attachment", header), "");  // matches, but has no group
  EXPECT_EQ(regex.FirstGroup("nomatch(x)", header), "");
  EXPECT_EQ(regex.FirstGroup("", header), "");
}

}  // namespace
