/*
 * Tests a keyed list that stores its values in insertion order next to a map from key to position.
 * The two must agree after each change: removing an entry shifts the later ones down, and their
 * positions in the map must follow. The helpers build a list, read its values back in order, and
 * compare map and values with what is expected.
 */
#include "conversion/QLVector.h"

#include "soui/SString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using SOUI::SStringW;

namespace {

using Vec = QLVector<std::wstring, int>;

Vec Make(std::initializer_list<std::pair<const wchar_t*, int>> items) {
  Vec vec;
  for (const auto& [key, value] : items) vec.Add(key, value);
  return vec;
}

std::vector<int> Values(const Vec& vec) {
  std::vector<int> values;
  for (uint64_t i = 0; i < vec.GetSize(); ++i) values.push_back(vec.At(i));
  return values;
}

// Every key maps to the position that holds its value.
void ExpectConsistent(const Vec& vec, std::initializer_list<std::pair<const wchar_t*, int>> items) {
  // Equal sizes rule out stale map entries, which the loop over expected keys would not notice. A
  // failed ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(vec.GetSize(), items.size());
  ASSERT_EQ(vec.GetIndexMap().size(), items.size());
  for (const auto& [key, value] : items) {
    uint64_t at = vec.IndexOf(key);
    ASSERT_NE(at, kQLVectorNotFound) << key;
    EXPECT_EQ(vec.At(at), value) << key;
  }
}

}  // namespace

TEST(QLVector, NotFoundMarkerIsThe32BitAllOnesValue) {
  // Positions are 64-bit, yet the marker is 0xFFFFFFFF, so a comparison with a 64-bit -1 would not
  // match it.
  EXPECT_EQ(kQLVectorNotFound, 0xFFFFFFFFull);
  EXPECT_EQ(Vec().IndexOf(L"x"), kQLVectorNotFound);
}

TEST(QLVector, AddKeepsInsertionOrderAndReplacesInPlace) {
  Vec vec = Make({{L"c", 1}, {L"a", 2}, {L"b", 3}});
  vec.Add(L"a", 20);
  EXPECT_EQ(Values(vec), (std::vector<int>{1, 20, 3}));
  ExpectConsistent(vec, {{L"c", 1}, {L"a", 20}, {L"b", 3}});
  // The keys come back sorted, not in insertion order (c, a, b), so they do not line up with the
  // values by index.
  EXPECT_EQ(vec.GetKeys(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST(QLVector, RemovalRenumbersLaterPositions) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, which lets them convert to this plain function pointer.
    void (*remove)(Vec&);
    std::vector<int> values;
  } cases[] = {
      {"middle by key", [](Vec& v) { v.Remove(L"b"); }, {1, 3, 4}},
      {"first by position", [](Vec& v) { v.RemoveAt(0); }, {2, 3, 4}},
      {"last by position", [](Vec& v) { v.RemoveAt(3); }, {1, 2, 3}},
      {"absent key", [](Vec& v) { v.Remove(L"zz"); }, {1, 2, 3, 4}},
      {"position at size", [](Vec& v) { v.RemoveAt(4); }, {1, 2, 3, 4}},
      {"marker position", [](Vec& v) { v.RemoveAt(kQLVectorNotFound); }, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    Vec vec = Make({{L"a", 1}, {L"b", 2}, {L"c", 3}, {L"d", 4}});
    c.remove(vec);
    EXPECT_EQ(Values(vec), c.values) << c.name;
    EXPECT_EQ(vec.GetIndexMap().size(), c.values.size()) << c.name;
    for (uint64_t i = 0; i < vec.GetSize(); ++i) {
      // Rebuilds the key from the value, as a goes with 1 and d with 4: value 3 gives 'a' + 3 - 1
      // = 'c'. Each remaining key must then point at its new position.
      std::wstring key(1, static_cast<wchar_t>(L'a' + vec.At(i) - 1));
      EXPECT_EQ(vec.IndexOf(key), i) << c.name;
    }
  }
  Vec vec = Make({{L"a", 1}, {L"b", 2}, {L"c", 3}});
  vec.Remove(L"b");
  EXPECT_EQ(vec.IndexOf(L"c"), 1u);
  EXPECT_EQ(vec.IndexOf(L"b"), kQLVectorNotFound);
  vec.Add(L"b", 5);  // a removed key comes back at the end
  ExpectConsistent(vec, {{L"a", 1}, {L"c", 3}, {L"b", 5}});
}

TEST(QLVector, GetThrowsTheFixedTextForAMissingKey) {
  Vec vec = Make({{L"a", 1}});
  EXPECT_EQ(vec.Get(L"a"), 1);
  // Get returns a reference, so this assignment changes the stored element.
  vec.Get(L"a") = 7;
  EXPECT_EQ(vec.At(0), 7);
  try {
    vec.Get(L"A");  // keys are case-sensitive
    FAIL() << "no throw";
  } catch (const wchar_t* text) {
    EXPECT_STREQ(text, L"call QLVector<KEY, VALUE>::Get(KEY key):\n在数组中找不到对应的key");
  }
}

TEST(QLVector, ClearEmptiesBothAndReleasesValues) {
  QLVector<SStringW, std::shared_ptr<int>> vec;
  auto value = std::make_shared<int>(1);
  vec.Add(L"/a.heic", value);
  vec.Add(L"/b.heic", std::make_shared<int>(2));
  vec.Add(L"/a.heic", std::make_shared<int>(3));  // the replaced value is released
  // The list's copy raised the count to 2; replacing the entry for the same key lets go of it,
  // leaving only the local pointer.
  EXPECT_EQ(value.use_count(), 1);
  vec.Clear();
  EXPECT_EQ(vec.GetSize(), 0u);
  EXPECT_TRUE(vec.GetIndexMap().empty());
  EXPECT_EQ(vec.IndexOf(L"/b.heic"), kQLVectorNotFound);
}
