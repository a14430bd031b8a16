/*
 * Compares the text that CJsonCppData writes with what was put in. Members come sorted by key and
 * without blanks, list elements keep the order in which they were appended, and empty objects add
 * no element.
 */
#include "services/CJsonCppData.h"

#include <gtest/gtest.h>

namespace {

TEST(CJsonCppDataTest, EmptyStoreGivesEmptyText) {
  CJsonCppData store;
  // An untouched store gives empty text, not "null" or "{}", so the result is not always a JSON
  // document.
  EXPECT_EQ(store.ToJsonWide(), L"");
}

TEST(CJsonCppDataTest, WritesEveryContainerSortedAndCompact) {
  CJsonCppData store;
  store.SetString(L"s", L"文本");
  store.AppendString(L"list", L"b");
  store.AppendString(L"list", L"a");
  store.AppendObject(L"objs", {{L"k", L"1"}});
  store.AppendObject(L"objs", {});
  store.AppendObject(L"objs", {{L"k", L"2"}});
  store.SetObject(L"one", {{L"y", L"2"}, {L"x", L"1"}});
  // An empty SetObject leaves no member at all, whereas a lone empty AppendObject still yields its
  // key with [], as the next test shows.
  store.SetObject(L"none", {});
  EXPECT_EQ(store.ToJsonWide(),
            LR"({"list":["b","a"],"objs":[{"k":"1"},{"k":"2"}],"one":{"x":"1","y":"2"},"s":"文本"})");
}

TEST(CJsonCppDataTest, SequencesWithoutUsableEntriesAreEmptyArrays) {
  CJsonCppData store;
  store.AppendObject(L"objs", {});
  EXPECT_EQ(store.ToJsonWide(), LR"({"objs":[]})");
}

TEST(CJsonCppDataTest, ItemsOnlyGiveAnArrayWithoutEmptyObjects) {
  CJsonCppData store;
  store.AppendItem({{L"a", L"1"}});
  store.AppendItem({});
  store.AppendItem({{L"b", L"2"}});
  EXPECT_EQ(store.ToJsonWide(), LR"([{"a":"1"},{"b":"2"}])");
}

TEST(CJsonCppDataTest, ClashingDataIsLeftOutInsteadOfThrowing) {
  CJsonCppData store;
  store.SetString(L"k", L"text");
  store.AppendString(L"k", L"element");
  store.AppendObject(L"k", {{L"a", L"1"}});
  store.SetObject(L"k", {{L"a", L"1"}});
  // Items have no key and make the root an array only when they stand alone. Here the root is
  // already an object, so the item is dropped.
  store.AppendItem({{L"item", L"1"}});
  EXPECT_EQ(store.ToJsonWide(), LR"({"k":"text"})");
}

TEST(CJsonCppDataTest, ValueToUtf8CompactOrStyled) {
  Json::Value value;
  value["b"] = "中";
  value["a"] = 1;
  EXPECT_EQ(CJsonCppData::ValueToUtf8(value, false), "{\"a\":1,\"b\":\"\xE4\xB8\xAD\"}");
  EXPECT_EQ(CJsonCppData::ValueToUtf8(value, true), "{\n\t\"a\" : 1,\n\t\"b\" : \"\xE4\xB8\xAD\"\n}");
  EXPECT_EQ(CJsonCppData::ValueToWide(value, false), L"{\"a\":1,\"b\":\"中\"}");
}

}  // namespace
