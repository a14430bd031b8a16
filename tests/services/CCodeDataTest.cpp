/*
 * Checks the JSON text CCodeData builds: strings at the top level beside a nested ext_data, keys
 * sorted, and null for ext_data when nothing was put in it.
 */
#include "services/CCodeData.h"

#include <gtest/gtest.h>

namespace {

TEST(CCodeDataTest, NothingSetGivesExtDataNull) {
  CCodeData data;
  EXPECT_EQ(data.ToJsonUtf8(), R"({"ext_data":null})");
}

TEST(CCodeDataTest, WritesTopLevelStringsAndExtDataSortedAndRepeatable) {
  CqJsonCpp param;
  param.SetString(L"format", L"jpg");
  CCodeData data;
  data.SetWindow(L"").SetButton(L"").SetType(L"process");
  data.SetExtString(L"describe", L"x").SetExtObject(L"param", param);
  data.SetExtStringArray(L"list", {L"1", L"2"}).SetExtObjectArray(L"arr", {param});
  const std::string expected =
      R"({"button":"","ext_data":{"arr":[{"format":"jpg"}],"describe":"x","list":["1","2"],)"
      R"("param":{"format":"jpg"}},"type":"process","window":""})";
  EXPECT_EQ(data.ToJsonUtf8(), expected);
  // Writing the text must not change the object, so a second call gives the same.
  EXPECT_EQ(data.ToJsonUtf8(), expected);
  EXPECT_EQ(data.ToJsonWide(), L"" + std::wstring(expected.begin(), expected.end()));
}

TEST(CCodeDataTest, LaterExtChangesReplaceTheEarlierCopy) {
  CCodeData data;
  data.SetExtString(L"a", L"1");
  // Writes the text once with the old value, so that a copy kept from here would show up below.
  data.ToJsonUtf8();
  data.SetExtString(L"a", L"2");
  EXPECT_EQ(data.ToJsonUtf8(), R"({"ext_data":{"a":"2"}})");
}

}  // namespace
