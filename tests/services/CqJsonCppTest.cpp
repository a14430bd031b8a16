/*
 * Checks the JSON text that CqJsonCpp builds from strings, string lists, child objects and object
 * lists. Most setters return the object itself, so calls chain, while ObjectAt hands out a child
 * that is changed in place. Several tests turn on that difference: copies must not share children,
 * and a child may be passed back to its own parent.
 */
#include "services/CqJsonCpp.h"

#include <gtest/gtest.h>

namespace {

TEST(CqJsonCppTest, EmptyObjectWritesNull) {
  CqJsonCpp json;
  // An empty builder writes "null", unlike CJsonCppData, whose empty store gives empty text.
  EXPECT_EQ(json.ToJsonUtf8(), "null");
  EXPECT_EQ(json.ToJsonWide(), L"null");
}

TEST(CqJsonCppTest, MembersComeInByteOrderOfKeysNotInsertionOrder) {
  CqJsonCpp json;
  // "a" sorts before "ab" because a prefix comes before the longer key, and both come before "b".
  json.SetString(L"b", L"1").SetString(L"a", L"2").SetString(L"ab", L"3");
  EXPECT_EQ(json.ToJsonUtf8(), R"({"a":"2","ab":"3","b":"1"})");
}

TEST(CqJsonCppTest, EmptyChildIsNullAndEmptySequencesGiveNoMember) {
  CqJsonCpp json;
  // Asking for a child is enough to create its member, written as null while empty; asking for a
  // string array leaves no trace until it has an element.
  json.ObjectAt(L"child");
  json.StringArrayAt(L"names");
  json.SetObjectArray(L"items", {});
  json.SetString(L"x", L"y");
  EXPECT_EQ(json.ToJsonUtf8(), R"({"child":null,"x":"y"})");
}

TEST(CqJsonCppTest, WritesNestedObjectsAndArraysInTheirOrder) {
  CqJsonCpp inner;
  inner.SetString(L"k", L"v");
  CqJsonCpp second;
  second.SetString(L"n", L"2");
  CqJsonCpp json;
  json.AppendString(L"list", L"z").AppendString(L"list", L"a");
  json.SetObject(L"obj", inner);
  json.SetObjectArray(L"arr", {second, inner});
  EXPECT_EQ(json.ToJsonUtf8(),
            R"({"arr":[{"n":"2"},{"k":"v"}],"list":["z","a"],"obj":{"k":"v"}})");
}

TEST(CqJsonCppTest, ChineseIsUtf8AndSpecialCharactersAreEscaped) {
  CqJsonCpp json;
  json.SetString(L"dpi", L"不修改").SetString(L"q", L"say \"hi\"\\\n\x01");
  EXPECT_EQ(json.ToJsonUtf8(),
            "{\"dpi\":\"\xE4\xB8\x8D\xE4\xBF\xAE\xE6\x94\xB9\",\"q\":\"say \\\"hi\\\"\\\\\\n\\u0001\"}");
  EXPECT_EQ(json.ToJsonWide(), L"{\"dpi\":\"不修改\",\"q\":\"say \\\"hi\\\"\\\\\\n\\u0001\"}");
}

TEST(CqJsonCppTest, TextEndsAtItsFirstNul) {
  CqJsonCpp json;
  // The explicit lengths keep the NUL inside both strings, so the cut to "ke" and "va" happens in
  // the builder and not in the literals.
  json.SetString(std::wstring(L"ke\0y", 4), std::wstring(L"va\0lue", 6));
  EXPECT_EQ(json.ToJsonUtf8(), R"({"ke":"va"})");
}

TEST(CqJsonCppTest, LastSetWinsAndSetStringsKeepsOtherKeys) {
  CqJsonCpp json;
  json.SetString(L"a", L"1").SetString(L"a", L"2").SetString(L"keep", L"k");
  // SetStrings merges: "a" changes, "b" is added and "keep" stays. SetStringArray replaces the
  // whole list, so "s" ends as ["y"], not ["x","y"].
  json.SetStrings({{L"a", L"3"}, {L"b", L"4"}});
  json.SetStringArray(L"s", {L"x"}).SetStringArray(L"s", {L"y"});
  EXPECT_EQ(json.ToJsonUtf8(), R"({"a":"3","b":"4","keep":"k","s":["y"]})");
}

TEST(CqJsonCppTest, CopiesAreDeepAndSelfAssignmentKeepsData) {
  CqJsonCpp original;
  original.ObjectAt(L"c").SetString(L"k", L"1");
  CqJsonCpp copy(original);
  copy.ObjectAt(L"c").SetString(L"k", L"2");
  CqJsonCpp assigned;
  // Constructed first and assigned afterwards, so that the assignment operator runs and not the
  // copy constructor.
  assigned = original;
  // Changed after both copies were made; a shared child would now show 3 in one of them.
  original.ObjectAt(L"c").SetString(L"k", L"3");
  CqJsonCpp& self = assigned;
  // An operator that released its own data before copying would have nothing left to copy here.
  assigned = self;
  EXPECT_EQ(copy.ToJsonUtf8(), R"({"c":{"k":"2"}})");
  EXPECT_EQ(assigned.ToJsonUtf8(), R"({"c":{"k":"1"}})");
}

TEST(CqJsonCppTest, SettingAChildIntoItsOwnParentCopiesItFirst) {
  CqJsonCpp json;
  json.ObjectAt(L"a").SetString(L"k", L"v");
  // The argument refers to data inside json itself, so it must stay valid while "b" is being
  // added.
  json.SetObject(L"b", json.ObjectAt(L"a"));
  EXPECT_EQ(json.ToJsonUtf8(), R"({"a":{"k":"v"},"b":{"k":"v"}})");
}

// jsoncpp throws when appending to a member that holds a string or an object; the builder
// keeps the first writer of a key and stays usable.
TEST(CqJsonCppTest, KeyInTwoMapsKeepsTheFirstWrittenAndStaysUsable) {
  CqJsonCpp child;
  child.SetString(L"c", L"1");
  CqJsonCpp json;
  json.SetString(L"k", L"text");
  json.AppendString(L"k", L"element");
  json.SetObject(L"k", child);
  json.SetObjectArray(L"k", {child});
  // The same rule for another pair of kinds: the object came first, so the later array is ignored.
  json.SetObject(L"o", child);
  json.SetObjectArray(L"o", {child});
  EXPECT_EQ(json.ToJsonUtf8(), R"({"k":"text","o":{"c":"1"}})");
  json.SetString(L"z", L"later");
  EXPECT_EQ(json.ToJsonUtf8(), R"({"k":"text","o":{"c":"1"},"z":"later"})");
}

}  // namespace
