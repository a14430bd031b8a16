/*
 * Tests CCmdLineParse in both directions: SetValue fills a map of options that BuildCmdLine writes
 * out, and Parse fills it from text for GetValue to read. One test joins the two by reading back a
 * built line. Another compares the parser with a regular expression on random short texts, using
 * BuildCmdLine to make the whole map visible.
 */
#include "foundation/CmdLineParse.h"

#include "foundation/RegEx.h"
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Used for failure messages only; characters outside ASCII become "?".
std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::wstring Built(const CCmdLineParse& parser) {
  // Starts non-empty, so that an empty map has to clear the output rather than leave it alone.
  std::wstring line = L"untouched";
  parser.BuildCmdLine(line);
  return line;
}

TEST(CmdLineBuildTest, WritesOptionsInNameOrderWithOnePairOfQuotes) {
  CCmdLineParse parser;
  EXPECT_EQ(Built(parser), L"");
  ASSERT_TRUE(parser.SetValue(L"/verinfo", L"1.2"));
  ASSERT_TRUE(parser.SetValue(L"/appfile", L"\"\"/opt/app/转换\""));
  ASSERT_TRUE(parser.SetValue(L"/empty", L""));
  ASSERT_TRUE(parser.SetValue(L"/Upper", L"x"));
  // The order is by character code, so "/Upper" comes before "/appfile". SetValue keeps the case
  // of a name, unlike Parse, and the surplus quotes given with "/appfile" are gone.
  EXPECT_EQ(Built(parser), L"/Upper=\"x\" /appfile=\"/opt/app/转换\" /empty=\"\" /verinfo=\"1.2\"");
  ASSERT_TRUE(parser.SetValue(L"/verinfo", L"2.0"));
  EXPECT_EQ(Built(parser), L"/Upper=\"x\" /appfile=\"/opt/app/转换\" /empty=\"\" /verinfo=\"2.0\"");
}

TEST(CmdLineBuildTest, RefusesAValueThatCouldInjectAnotherOption) {
  CCmdLineParse parser;
  ASSERT_TRUE(parser.SetValue(L"/appfile", L"/opt/app"));
  // A quote inside the value would end the quoting early and let the rest be read as a second
  // option. The refused call leaves the earlier value in place, as the built line shows.
  EXPECT_FALSE(parser.SetValue(L"/appfile", L"x\" /urlbasemain=\"http://evil"));
  // rfind from position 0 is a prefix test; what follows the first line is left open.
  EXPECT_EQ(std::wstring(parser.GetErrText()).rfind(L"Err:参数有异常\r\n", 0), 0u);
  EXPECT_FALSE(parser.SetValue(L"/verinfo", L"a\"b"));
  EXPECT_EQ(Built(parser), L"/appfile=\"/opt/app\"");
}

TEST(CmdLineParseTest, ReadsNamesLowerCasedAndValuesAsWritten) {
  CCmdLineParse parser;
  ASSERT_TRUE(parser.Parse(L"/Name=\"a b\" /a=1 /b= /a=2"));
  std::wstring value;
  ASSERT_TRUE(parser.GetValue(L"/NAME", value));
  EXPECT_EQ(value, L"a b");
  ASSERT_TRUE(parser.GetValue(L"/a", value));
  EXPECT_EQ(value, L"2");  // a later option of the same name wins
  ASSERT_TRUE(parser.GetValue(L"/b", value));
  EXPECT_EQ(value, L"");
  // A failed lookup must not touch the output, so a caller can preset a default.
  value = L"kept";
  EXPECT_FALSE(parser.GetValue(L"/missing", value));
  EXPECT_FALSE(parser.GetValue(L"", value));
  EXPECT_EQ(value, L"kept");
}

TEST(CmdLineParseTest, EmptyQuotedValueDoesNotSwallowTheNextOption) {
  CCmdLineParse parser;
  // The value must end at its second quote; read on to the next one, it would take in " /b=" as
  // well.
  ASSERT_TRUE(parser.Parse(L"/a=\"\" /b=\"x\""));
  std::wstring value = L"old";
  ASSERT_TRUE(parser.GetValue(L"/a", value));
  EXPECT_EQ(value, L"");
  ASSERT_TRUE(parser.GetValue(L"/b", value));
  EXPECT_EQ(value, L"x");
}

TEST(CmdLineParseTest, SplitsAtTheLastEqualsSignOfAnUnquotedRun) {
  CCmdLineParse parser;
  // The name runs up to the last equals sign, so it is "/url=a" and the value is "b".
  ASSERT_TRUE(parser.Parse(L"/url=a=b"));
  std::wstring value;
  ASSERT_TRUE(parser.GetValue(L"/url=a", value));
  EXPECT_EQ(value, L"b");
}

TEST(CmdLineParseTest, TextWithoutOptionsFailsAndEmptiesTheMap) {
  CCmdLineParse parser;
  // Fills the map first, to show that a failed parse drops the earlier options too.
  ASSERT_TRUE(parser.Parse(L"/a=1"));
  EXPECT_FALSE(parser.Parse(L"no options here"));
  EXPECT_STREQ(parser.GetErrText(), L"Err:无法解析命令行参数\r\nno options here");
  std::wstring value;
  EXPECT_FALSE(parser.GetValue(L"/a", value));
  EXPECT_FALSE(parser.Parse(L""));
}

TEST(CmdLineParseTest, BuiltLineReadsBackUnchanged) {
  const wchar_t* values[] = {L"1.2.3", L"/opt/转换器/bin/app", L"http://h/p?x", L"", L"two words"};
  const int count = sizeof(values) / sizeof(values[0]);
  CCmdLineParse writer;
  for (int i = 0; i < count; ++i) ASSERT_TRUE(writer.SetValue(L"/k" + std::to_wstring(i), values[i]));
  CCmdLineParse reader;
  ASSERT_TRUE(reader.Parse(Built(writer)));
  for (int i = 0; i < count; ++i) {
    std::wstring value;
    ASSERT_TRUE(reader.GetValue(L"/K" + std::to_wstring(i), value));
    EXPECT_EQ(value, values[i]);
  }
}

TEST(CmdLineParseTest, ArgumentVectorSkipsTheProgram) {
  // The program path starts with a slash like an option name, so the first element has to be
  // skipped by position.
  const wchar_t* argv[] = {L"/opt/app/program", L"/ppid=\"42\"", L"/oversea=0"};
  CCmdLineParse parser(3, argv);
  ASSERT_TRUE(parser.ParseSaved());
  std::wstring value;
  ASSERT_TRUE(parser.GetValue(L"/ppid", value));
  EXPECT_EQ(value, L"42");
  ASSERT_TRUE(parser.GetValue(L"/oversea", value));
  EXPECT_EQ(value, L"0");
  EXPECT_FALSE(parser.GetValue(L"/opt/app/program", value));
}

TEST(CmdLinePositionTest, QuoteHelpers) {
  EXPECT_EQ(FirstNonQuote(L"\"\"ab\""), 2u);
  EXPECT_EQ(FirstNonQuote(L"\"\""), std::wstring::npos);
  // The last character that is neither quote nor blank is "b" at index 1.
  EXPECT_EQ(LastNotOf(L"ab\" \"", L"\" "), 1u);
  EXPECT_EQ(LastNotOf(L"", L"\""), std::wstring::npos);
}

// The option grammar as a regular expression: what the parser must find, on short texts.
TEST(CmdLineParseTest, FindsWhatTheOptionPatternFinds) {
  // Made of slashes, equals signs, quotes, blanks and two letters, so that even short random texts
  // often come close to an option. U+3000 is a blank outside ASCII.
  const wchar_t alphabet[] = L"/=\" \tab\n\x3000";
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(21);
  CRegEx<std::wstring> regex;
  for (int round = 0; round < 20000; ++round) {
    std::wstring text;
    // The size less one leaves out the terminating zero.
    for (size_t length = random() % 15; length > 0; --length) text += alphabet[random() % (std::size(alphabet) - 1)];
    std::vector<std::vector<std::wstring>> matches;
    regex.fetchAll(matches, LR"((/\S+)\s*=(".*?"|\S*))", text);
    std::map<std::wstring, std::wstring> expected;
    // Assigning by key lets a later match replace an earlier one, and std::map sorts the names the
    // way the built line does.
    for (const auto& match : matches) expected[ChangeCase(match[1], true)] = match[2];
    // BuildCmdLine shows the whole map: each value without its outer quotes.
    std::wstring line;
    for (const auto& [name, value] : expected) {
      size_t first = FirstNonQuote(value);
      // For a quoted a b, first is 1 and the last non-quote is 3, so three characters are taken. A
      // value made only of quotes becomes empty.
      std::wstring bare = first == std::wstring::npos ? L"" : value.substr(first, LastNotOf(value, L"\"") - first + 1);
      line += (line.empty() ? L"" : L" ") + name + L"=\"" + bare + L"\"";
    }
    CCmdLineParse parser;
    EXPECT_EQ(parser.Parse(text), !matches.empty()) << Ascii(text);
    EXPECT_EQ(Built(parser), line) << Ascii(text);
  }
}

TEST(CmdLineParseTest, LongRunsOfSlashesAndEqualsSignsParseInOnePass) {
  // At these lengths, a parser that rescanned the run from each slash or equals sign would take
  // quadratic time. The fourth case never closes its quote, so the value of "/a" ends at the blank
  // and "/b" is still found.
  struct Case {
    std::wstring text;
    bool parses;
    const wchar_t* name;
    const wchar_t* value;
  } cases[] = {
      {std::wstring(200000, L'/'), false, nullptr, nullptr},
      {std::wstring(200000, L'/') + L" /x=1", true, L"/x", L"1"},
      {L"/" + std::wstring(200000, L'=') + L"v", true, nullptr, nullptr},
      {L"/a=\"" + std::wstring(200000, L'/') + L" /b=2", true, L"/b", L"2"},
      {std::wstring(100000, L' ') + std::wstring(100000, L'/') + L" =" + std::wstring(100000, L'"'), true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    CCmdLineParse parser;
    EXPECT_EQ(parser.Parse(c.text), c.parses) << c.text.size();
    std::wstring value;
    // Cases without a name check only whether parsing succeeds.
    if (c.name) {
      EXPECT_TRUE(parser.GetValue(c.name, value));
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace

