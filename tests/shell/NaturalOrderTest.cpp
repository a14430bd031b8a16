/*
 * Checks the name comparison used for sorting, first on pairs of names in both directions and then
 * as the comparator of std::sort.
 */
#include "shell/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(NaturalOrderTest, DigitRunsCompareByValueAndLettersWithoutCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool less;
  } cases[] = {
      {L"img_2", L"img_10", true},        {L"img_10", L"img_2", false},  {L"img_0055", L"img_1363", true},
      {L"img_1363", L"img_1436", true},   {L"IMG_1", L"img_2", true},    {L"a", L"B", true},
      {L"img_2", L"img_02", false},       {L"img_02", L"img_2", true},   {L"x", L"x1", true},
      {L"x1", L"x", false},               {L"", L"a", true},             {L"a", L"a", false},
      {L"99999999999999999999", L"100000000000000000000", true},      {L"a1b2", L"a1b10", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NaturalNameLess(c.a, c.b), c.less) << std::string(c.a, c.a + wcslen(c.a)) << " < "
                                                  << std::string(c.b, c.b + wcslen(c.b));
  }
}

TEST(NaturalOrderTest, SortingIsAStrictOrder) {
  // Img_2, img_02 and img_2 match in value and letters, yet need one fixed order, since std::sort
  // is not stable.
  std::vector<std::wstring> names{L"img_10", L"img_2", L"Img_2", L"img_02", L"img_1", L"img_", L"img_1a"};
  std::sort(names.begin(), names.end(), NaturalNameLess);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"img_", L"img_1", L"img_1a", L"Img_2", L"img_02", L"img_2", L"img_10"}));
}

}  // namespace
