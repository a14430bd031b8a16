/*
 * Checks how CJsonCppReader turns JSON values into text, singly through ValueToText and for a
 * whole object through ParseToMap. Both give "1" for true and refuse negative numbers, arrays and
 * nested objects. ParseToMap adds to the caller's map instead of replacing it, so the tests often
 * start with a filled one.
 */
#include "services/CJsonCppReader.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CJsonCppReaderTest, ValueToTextByType) {
  struct Case {
    Json::Value value;
    // A refused value still fills the text, with a marker such as jcr_value_array, so callers must
    // look at the returned bool before using it.
    const char* text;
    bool ok;
  };
  Json::Value array(Json::arrayValue);
  Json::Value object(Json::objectValue);
  // Integers pass up to 4294967295, which is 2^32 - 1; one more is refused, and so is -1. Doubles
  // keep six significant digits, so 1234567.0 becomes 1.23457e+06.
  const Case cases[] = {
      {Json::Value(), "null", true},
      {Json::Value(42), "42", true},
      {Json::Value(Json::UInt64(4294967295u)), "4294967295", true},
      {Json::Value(Json::Int64(4294967296LL)), "jcr_value_exception", false},
      {Json::Value(-1), "jcr_value_exception", false},
      {Json::Value(1.5), "1.5", true},
      {Json::Value(1234567.0), "1.23457e+06", true},
      {Json::Value("text"), "text", true},
      {Json::Value(true), "1", true},
      {Json::Value(false), "0", true},
      {array, "jcr_value_array", false},
      {object, "jcr_value_object", false},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(CJsonCppReader::ValueToText(c.value, text), c.ok) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST(CJsonCppReaderTest, ParsesObjectIntoMapInByteOrder) {
  CJsonCppReader reader;
  // "old" is not in the JSON and must survive; "a" is, and its value gives way to "1".
  CJsonCppReader::TextMap map{{"old", "kept"}, {"a", "overwritten"}};
  EXPECT_TRUE(reader.ParseToMap(R"({"b":2,"a":true,"c":1.5})", map));
  EXPECT_EQ(map, (CJsonCppReader::TextMap{{"a", "1"}, {"b", "2"}, {"c", "1.5"}, {"old", "kept"}}));
}

TEST(CJsonCppReaderTest, StopsAtTheFirstNonScalarKeepingEarlierMembers) {
  struct Case {
    const char* json;
    CJsonCppReader::TextMap stored;
  };
  // A false result can leave the map partly filled: "a" is stored, "m" stops the walk, and "z" is
  // never reached.
  const Case cases[] = {
      {R"({"a":"x","m":-1,"z":"y"})", {{"a", "x"}}},
      {R"({"a":"x","m":[1],"z":"y"})", {{"a", "x"}}},
      {R"({"m":{"k":1}})", {}},
  };
  for (const auto& c : cases) {
    CJsonCppReader reader;
    CJsonCppReader::TextMap map;
    EXPECT_FALSE(reader.ParseToMap(c.json, map)) << c.json;
    EXPECT_EQ(map, c.stored) << c.json;
  }
}

TEST(CJsonCppReaderTest, RefusesTextsThatAreNoObject) {
  // Broken text, empty text and valid JSON of another type all fail the same way, without touching
  // the map.
  const char* texts[] = {"{broken", "[1,2]", "\"text\"", "12", ""};
  for (const char* text : texts) {
    CJsonCppReader reader;
    CJsonCppReader::TextMap map{{"k", "v"}};
    EXPECT_FALSE(reader.ParseToMap(text, map)) << text;
    EXPECT_EQ(map, (CJsonCppReader::TextMap{{"k", "v"}})) << text;
  }
}

TEST(CJsonCppReaderTest, NullRootGivesTrueAndNoEntry) {
  CJsonCppReader reader;
  CJsonCppReader::TextMap map;
  // A null root is the exception among the non-objects, so true does not promise that there are
  // entries.
  EXPECT_TRUE(reader.ParseToMap("null", map));
  EXPECT_TRUE(map.empty());
}

TEST(CJsonCppReaderTest, RequireMemberThrowsTheErrorTexts) {
  Json::Value object(Json::objectValue);
  object["here"] = 1;
  EXPECT_NO_THROW(CJsonCppReader::RequireMember(object, "here"));
  try {
    CJsonCppReader::RequireMember(Json::Value(3), "here");
    // Reached only when nothing was thrown; the catch then compares the message, which
    // EXPECT_THROW would not do.
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error:json 不是对象");
  }
  try {
    CJsonCppReader::RequireMember(object, "键");
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error:json对象key不存在\r\n键");
  }
}

TEST(CJsonCppReaderTest, UnInitDropsTheParser) {
  CJsonCppReader reader;
  EXPECT_NE(reader.GetReader(), nullptr);
  EXPECT_TRUE(reader.UnInit());
  EXPECT_EQ(reader.GetReader(), nullptr);
  CJsonCppReader::TextMap map;
  // UnInit is not final: parsing works again after the reader has been dropped.
  EXPECT_TRUE(reader.ParseToMap(R"({"a":"b"})", map));
}

}  // namespace
