/*
 * Covers the text helpers: printf-like formatting, trimming, splitting, replacing, case change and
 * cutting into chunks. Most checks are tables of input and expected text, with the edge cases as
 * rows: empty text, empty patterns and sizes of zero. The replace functions edit their argument in
 * place or return a copy, and the split functions fill a list given by the caller.
 */
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::wstring>;

TEST(FormatWStrTest, WideFormatTakesWideTextForPercentS) {
  // In a wide format, %s takes wide text as on Windows. Standard wprintf expects narrow text
  // there, so a format cannot simply be passed on to it.
  EXPECT_EQ(FormatWStr(L"Err:FileRead,%s", L"/tmp/a b"), L"Err:FileRead,/tmp/a b");
  EXPECT_EQ(FormatWStr(L"%s-%s", L"x", L"yz"), L"x-yz");
}

TEST(FormatWStrTest, ChineseFormatWithChineseArgumentComesOutWhole) {
  EXPECT_EQ(FormatWStr(L"错误:无法打开%s,请重试", L"图片文件"), L"错误:无法打开图片文件,请重试");
}

TEST(FormatWStrTest, I64TakesSixtyFourBitValues) {
  int64_t big = 1234567890123LL;
  // %I64d is the Windows spelling for a 64-bit number. The value does not fit in 32 bits, and the
  // %d after it would go wrong if too few bytes were taken for the arguments before it.
  EXPECT_EQ(FormatWStr(L"%I64d|%I64i|%d", big, -big, 7), L"1234567890123|-1234567890123|7");
  EXPECT_EQ(FormatStr("%I64d %s", big, "x"), "1234567890123 x");
}

TEST(FormatWStrTest, TextLongerThanAnyFixedBufferIsKeptWhole) {
  std::wstring longText(5000, L'字');
  EXPECT_EQ(FormatWStr(L"<%s>", longText.c_str()), L"<" + longText + L">");
}

TEST(FormatWStrTest, FormatErrorGivesEmptyText) {
  // A refused directive empties the whole result, including the text "bad " before it.
  EXPECT_EQ(FormatWStr(L"bad %n", nullptr), L"");
  EXPECT_EQ(FormatStr("bad %n", nullptr), "");
}

TEST(FormatWStrTest, ErrorCodeAndDecodeTableTexts) {
  EXPECT_EQ(FormatErrorCode(5), L"ErrorCode:5");
  // This is the largest 32-bit value; printed as signed it would come out as -1.
  EXPECT_EQ(FormatErrorCode(4294967295u), L"ErrorCode:4294967295");
  EXPECT_EQ(FormatDecodeTableError(200), L"Err:DecodeTable 索引越界,200,123");
}

TEST(TrimTest, TrimsEveryCharacterOfTheSetAtBothEnds) {
  struct Case { std::wstring text, set, expected; } cases[] = {
      {L"", L"x", L""},
      {L"xxabcxx", L"", L"xxabcxx"},
      {L"xyaxbyx", L"xy", L"axb"},
      {L"xyxy", L"xy", L""},
      {L"abc", L"xy", L"abc"},
  };
  // The set is a list of characters and not a word: "xyaxbyx" loses x and y from both ends in any
  // order and keeps the x between a and b.
  for (const auto& c : cases) EXPECT_EQ(TrimChars(c.text, c.set), c.expected) << c.text;
}

TEST(TrimTest, SpacesAreTrimmedInFourSuccessivePasses) {
  struct Case { std::wstring text, expected; } cases[] = {
      {L"\r\n", L""},
      {L"\tx ", L"x"},
      {L"\t x", L" x"},  // the space pass meets the tab first and stops
      {L"a b", L"a b"},
      {L" \t\r\nword\n\r\t ", L"word"},
  };
  // The passes run in the order space, tab, carriage return, line feed, and none is repeated. In
  // "\t x" the tab goes in the second pass, and the space behind it stays.
  for (const auto& c : cases) EXPECT_EQ(TrimSpaces(c.text), c.expected) << c.text.size();
}

TEST(TrimTest, NarrowFormsWorkOnUtf8Text) {
  EXPECT_EQ(TrimSpacesNarrow("  中文\t "), "中文");
  // These marks take several bytes each in UTF-8, and no part of them may remain.
  EXPECT_EQ(TrimCharsNarrow("《书名》", "《》"), "书名");
}

TEST(SplitTrimmedTest, SplitsAtDelimiterAndTrimsEachPiece) {
  struct Case { std::wstring text; Pieces expected; } cases[] = {
      {L"a\\b\\", {L"a", L"b"}},
      {L"\\a", {L"", L"a"}},
      {L"", {}},
      {L"a\\\\b", {L"a", L"", L"b"}},
      {L" a \\\tb \\ c", {L"a", L"b", L"c"}},
  };
  // A delimiter at the end adds no empty piece, but one at the start or a doubled one does: "\a"
  // gives two pieces and "a\" would give one.
  for (const auto& c : cases) {
    Pieces pieces;
    SplitTrimmed(c.text, L"\\", pieces);
    EXPECT_EQ(pieces, c.expected) << c.text.size();
  }
}

TEST(SplitTrimmedTest, AppendsToTheListWithoutClearingIt) {
  Pieces pieces{L"old"};
  SplitTrimmed(L"x,y", L",", pieces);
  EXPECT_EQ(pieces, (Pieces{L"old", L"x", L"y"}));
}

TEST(ReplaceTest, ReplaceFirstChangesOnlyTheFirstOccurrence) {
  EXPECT_EQ(ReplaceFirst(L"a-b-c", L"-", L"+"), L"a+b-c");
  EXPECT_EQ(ReplaceFirst(L"abc", L"", L"x"), L"abc");
  EXPECT_EQ(ReplaceFirst(L"", L"a", L"x"), L"");
  EXPECT_EQ(ReplaceFirst(L"abc", L"z", L"x"), L"abc");
}

TEST(ReplaceTest, ReplaceAllContinuesAfterTheReplacement) {
  std::wstring text = L"aaa";
  // The search goes on behind the inserted text. Three letters therefore become six, and the new
  // ones are not replaced again.
  ReplaceAll(text, L"a", L"aa");
  EXPECT_EQ(text, L"aaaaaa");
  text = L"a.b.c";
  ReplaceAll(text, L".", L"");
  EXPECT_EQ(text, L"abc");
}

TEST(ReplaceTest, ReplaceAllRescanAlsoReplacesWhatAReplacementCreates) {
  std::wstring text = L"aaabbb";
  // Each removal joins a new "ab": "aaabbb" becomes "aabbb" without one a and one b, that is
  // "aabb", then "ab", then nothing.
  ReplaceAllRescan(text, L"ab", L"");
  EXPECT_EQ(text, L"");
  text = L"a  b   c";
  ReplaceAllRescan(text, L"  ", L" ");
  EXPECT_EQ(text, L"a b c");
}

TEST(ReplaceTest, PatternsThatWouldNeverEndReturn) {
  std::wstring text = L"abc";
  // An empty pattern would match at every position, so the text is returned unchanged.
  ReplaceAll(text, L"", L"x");
  EXPECT_EQ(text, L"abc");
  ReplaceAllRescan(text, L"", L"x");
  EXPECT_EQ(text, L"abc");
  text = L"aXa";
  // The replacement contains the pattern, so scanning again would find new matches without end.
  ReplaceAllRescan(text, L"a", L"aa");  // one pass only
  EXPECT_EQ(text, L"aaXaa");
}

TEST(ChangeCaseTest, LowerOrUpperCaseCopy) {
  // The flag is true for lower case. The wide form must also convert letters outside ASCII.
  EXPECT_EQ(ChangeCase(L"MiXeD Ä", true), L"mixed ä");
  EXPECT_EQ(ChangeCase(L"MiXeD ä", false), L"MIXED Ä");
  EXPECT_EQ(ChangeCase(L"", true), L"");
  EXPECT_EQ(ChangeCaseNarrow("MiXeD", true), "mixed");
  EXPECT_EQ(ChangeCaseNarrow("MiXeD", false), "MIXED");
}

TEST(SplitIntoChunksTest, CutsIntoPiecesOfTheGivenLength) {
  struct Case { std::wstring text; size_t size; Pieces expected; } cases[] = {
      {L"0123456789", 4, {L"0123", L"4567", L"89"}},
      {L"0123456789", 5, {L"01234", L"56789"}},
      {L"0123456789", 10, {L"0123456789"}},
      {L"0123456789", 11, {L"0123456789"}},
      {L"", 3, {L""}},
      {L"abc", 0, {L"abc"}},
  };
  // The last piece may be shorter: ten characters in fours give 4, 4 and 2. Size 0 gives the whole
  // text and not an endless loop, and empty text still gives one empty piece.
  for (const auto& c : cases) {
    Pieces pieces;
    SplitIntoChunks(c.text, c.size, pieces);
    EXPECT_EQ(pieces, c.expected) << c.size;
  }
}

}  // namespace
