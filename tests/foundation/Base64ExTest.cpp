/*
 * Tests CBase64Ex in memory and through files. Encoding from memory is static, while decoding and
 * the file methods go through an object that also holds an error text, read after the call it
 * belongs to. The in-memory failure cases take a fresh codec each, so one case's error can't show
 * up in the next; the file tests run several failures on one codec and expect the text of the
 * latest.
 */
#include "foundation/Base64Ex.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string Decoded(CBase64Ex& codec, const std::string& text) {
  return codec.Decode(text.data(), text.size());
}

TEST(Base64EncodeTest, EncodesGroupsAndPadsTheRest) {
  // The s suffix on the fifth case keeps its zero byte; without it the string would end after two
  // bytes.
  struct Case { std::string bytes, expected; } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"\xFF\xFE\x00\x01"s, "//4AAQ=="},
      {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
  };
  for (const auto& c : cases) EXPECT_EQ(CBase64Ex::Encode(c.bytes.data(), c.bytes.size()), c.expected);
  EXPECT_EQ(CBase64Ex::EncodeToWide("abc", 3), L"YWJj");
  EXPECT_EQ(CBase64Ex::EncodeWide(L"中"), L"5Lit");
}

TEST(Base64DecodeTest, DecodesWhatEncodeWrites) {
  CBase64Ex codec;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The lengths leave 0, 1 and 2 bytes after the last full group of three: 3, 100 and 2 are
  // examples. 256 takes in every byte value.
  for (size_t n : {0u, 1u, 2u, 3u, 100u, 256u}) {
    std::string part = bytes.substr(0, n);
    EXPECT_EQ(Decoded(codec, CBase64Ex::Encode(part.data(), part.size())), part) << n;
  }
  EXPECT_EQ(codec.DecodeWide(L"5Lit"), L"中");
  EXPECT_STREQ(codec.GetErrText(), L"");
}

TEST(Base64DecodeTest, LineBreaksBetweenGroupsAreSkipped) {
  CBase64Ex codec;
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  std::string text = CBase64Ex::Encode(bytes.data(), bytes.size());
  std::string broken;
  // 300 bytes encode to 400 characters. 76 is 19 groups of four, so each break falls between
  // groups, and the last line has 20 characters.
  for (size_t i = 0; i < text.size(); i += 76) broken += text.substr(i, 76) + "\r\n";
  EXPECT_EQ(Decoded(codec, broken), bytes);
}

TEST(Base64DecodeTest, CodesBeyondTheTableFailWithTheDecodeTableError) {
  // The message carries the offending code and then 123, which is itself the first code refused:
  // "{" is 123, 0xE4 is 228 and 0xFF is 255.
  struct Case { std::string text; std::wstring error; } cases[] = {
      {"YW{j", L"Err:DecodeTable 索引越界,123,123"},
      {"YWJj\xE4\xB8\xAD=", L"Err:DecodeTable 索引越界,228,123"},  // bytes above 0x7F count as unsigned
      {"\xFFWJj", L"Err:DecodeTable 索引越界,255,123"},
  };
  for (const auto& c : cases) {
    CBase64Ex codec;
    EXPECT_EQ(Decoded(codec, c.text), "");
    EXPECT_EQ(std::wstring(codec.GetErrText()), c.error);
  }
}

TEST(Base64DecodeTest, OnlyCharactersThatGiveBitsAreLookedUp) {
  CBase64Ex codec;
  EXPECT_EQ(Decoded(codec, "YQ={"), "a");  // after "=" the last character is not read
  // "Y" stands for 24, or 011000 in bits; "!" adds six zero bits, and the first eight bits make
  // 0x60, the backquote.
  EXPECT_EQ(Decoded(codec, "Y!=="), "`");  // outside the alphabet but in the table: value 0
  EXPECT_STREQ(codec.GetErrText(), L"");
}

TEST(Base64DecodeTest, ShortFinalGroupIsNotReadPastItsEnd) {
  // The bytes behind the count are not part of the input and would fail the decode if read.
  std::string buffer = "YWJjYWI{{{{";
  // Seven characters are a full group plus "YWI", whose 18 bits hold two bytes; six leave "YW", 12
  // bits and one byte; five leave six bits.
  struct Case { size_t count; std::string expected; } cases[] = {
      {7, "abcab"},
      {6, "abca"},
      {5, "abc"},  // one character carries no whole byte
  };
  for (const auto& c : cases) {
    CBase64Ex codec;
    EXPECT_EQ(codec.Decode(buffer.data(), c.count), c.expected) << c.count;
    EXPECT_STREQ(codec.GetErrText(), L"");
  }
}

class Base64FileTest : public ::testing::Test {
 protected:
  qpxtest::TempDir dir;
  CBase64Ex codec;
};

TEST_F(Base64FileTest, FileRoundTripIsByteIdentical) {
  std::string bytes;
  // 31 is odd, so the low byte runs through all 256 values in every 256 steps.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 31 + 7);
  dir.Write("in.bin", bytes);
  std::wstring text = codec.EncodeFile(dir.WFile("in.bin"));
  ASSERT_FALSE(text.empty()) << codec.GetErrText();
  ASSERT_TRUE(codec.DecodeToFile(text, dir.WFile("图片.bin")));
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("图片.bin")), bytes);
}

TEST_F(Base64FileTest, EmptyAndMissingFilesFail) {
  dir.Write("empty", "");
  EXPECT_EQ(codec.EncodeFile(dir.WFile("empty")), L"");
  EXPECT_EQ(std::wstring(codec.GetErrText()), L"Err:FileGetSize," + dir.WFile("empty"));
  EXPECT_EQ(codec.EncodeFile(dir.WFile("missing")), L"");
  EXPECT_EQ(std::wstring(codec.GetErrText()), L"Err:FileRead," + dir.WFile("missing"));
  // Writing a file inside it makes the folder exist, so this is a path that is present but can't
  // be read as a file.
  dir.Write("folder/x", "x");
  EXPECT_EQ(codec.EncodeFile(dir.WFile("folder")), L"");
  EXPECT_EQ(std::wstring(codec.GetErrText()), L"Err:FileRead," + dir.WFile("folder"));
}

TEST_F(Base64FileTest, DecodeToFileReportsWhatFailed) {
  // Empty text fails without setting an error text, so a caller has to go by the return value.
  EXPECT_FALSE(codec.DecodeToFile(L"", dir.WFile("out")));
  EXPECT_STREQ(codec.GetErrText(), L"");
  EXPECT_FALSE(codec.DecodeToFile(L"YWJj", dir.WFile("no/such/folder/out")));
  EXPECT_EQ(std::wstring(codec.GetErrText()), L"Err:FileUpdate," + dir.WFile("no/such/folder/out"));
  EXPECT_FALSE(codec.DecodeToFile(L"YWJj", L""));
  EXPECT_FALSE(qpxtest::FileExists(dir.File("out")));
}

}  // namespace
