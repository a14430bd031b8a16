/*
 * Checks how size texts are parsed and turned into pixels. Scaled units are multiplied by a
 * percentage and rounded, while pixels and the two layout markers pass through unchanged. Bare
 * numbers depend on a default unit shared by the whole process, and text that is no size is
 * refused.
 */
#include "soui/SLayoutSize.h"

#include <cmath>

#include <gtest/gtest.h>

using SOUI::SLayoutSize;

namespace {

// Puts the default unit back to pixels at scope exit, so a changed default does not leak into
// later tests.
struct DefUnitGuard {
  ~DefUnitGuard() { SLayoutSize::setDefUnit(SLayoutSize::px); }
};

TEST(SLayoutSizeTest, RoundsHalfUpAtEveryScaleStepAndUnit) {
  const int steps[] = {100, 125, 150, 175, 200, 225, 250, 275, 300};
  const char* units[] = {"dp", "dip", "sp"};
  for (const char* unit : units) {
    for (int scale : steps) {
      for (int value : {0, 1, 3, 5, 7, 13, 14, 99}) {
        SOUI::SStringW text;
        // In a wide format string %S takes a narrow string, which is what the unit names are.
        text.Format(L"%d%S", value, unit);
        // The product is an exact integer and halves are exact in a double, so 1 at 250 gives 2.5
        // + 0.5 and floors to 3.
        int expected = static_cast<int>(std::floor(value * scale / 100.0 + 0.5));
        EXPECT_EQ(SLayoutSize::fromString(text).toPixelSize(scale), expected) << value << unit << " @" << scale;
      }
    }
  }
  // 3dp at 150 is 4.5: half rounds up.
  EXPECT_EQ(SLayoutSize::fromString(L"3dp").toPixelSize(150), 5);
  EXPECT_EQ(SLayoutSize::fromString(L"1.5dp").toPixelSize(100), 2);
}

TEST(SLayoutSizeTest, PixelsAndMarkersDoNotScale) {
  for (int scale : {100, 150, 300}) {
    EXPECT_EQ(SLayoutSize::fromString(L"7px").toPixelSize(scale), 7);
    EXPECT_EQ(SLayoutSize::fromString(L"-1").toPixelSize(scale), -1);
    // A marker stays a marker even with a scaling unit: at 300 a scaled -2 would become -6 and
    // lose its meaning.
    EXPECT_EQ(SLayoutSize::fromString(L"-2dp").toPixelSize(scale), -2);
    EXPECT_EQ(SLayoutSize::fromString(L"wrap_content").toPixelSize(scale), -1);
    EXPECT_EQ(SLayoutSize::fromString(L"match_parent").toPixelSize(scale), -2);
  }
  EXPECT_TRUE(SLayoutSize::fromString(L"-1").isWrapContent());
  EXPECT_TRUE(SLayoutSize::fromString(L"-2").isMatchParent());
}

TEST(SLayoutSizeTest, BareNumbersTakeTheProcessDefaultUnit) {
  DefUnitGuard guard;
  EXPECT_EQ(SLayoutSize::fromString(L"10").toPixelSize(200), 10);
  SLayoutSize::setDefUnit(SLayoutSize::dp);
  EXPECT_EQ(SLayoutSize::fromString(L"10").toPixelSize(200), 20);
  EXPECT_EQ(SLayoutSize::fromString(L"10px").toPixelSize(200), 10);
  EXPECT_EQ(SLayoutSize::fromString(L"-1").toPixelSize(200), -1);
}

TEST(SLayoutSizeTest, RefusesTextsThatAreNoSize) {
  // Starts from a known 5 so that the last check shows refused texts leave the old value alone.
  SLayoutSize size(5, SLayoutSize::px);
  EXPECT_FALSE(size.parseString(L"abc"));
  EXPECT_FALSE(size.parseString(L"10em"));
  EXPECT_FALSE(size.parseString(L""));
  EXPECT_EQ(size.toPixelSize(100), 5);
}

TEST(SLayoutSizeTest, NormalisesScaleToTheLargestStepNotAbove) {
  const struct {
    int in, out;
  } cases[] = {{50, 100}, {100, 100}, {124, 100}, {125, 125}, {149, 125}, {150, 150},
               {199, 175}, {250, 250}, {299, 275}, {300, 300}, {450, 300}};
  // Values between steps drop to the lower one, as 149 does to 125. The ends clamp: 50 is raised
  // to 100 and 450 is cut to 300.
  for (const auto& c : cases) EXPECT_EQ(SOUI::NormalizeScale(c.in), c.out) << c.in;
}

}  // namespace
