/*
 * Checks that a progress bar keeps its value inside its range, whether the value comes from the
 * layout, from SetValue() or from a later change of range.
 */
#include "soui/SProgress.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SProgressTest : public souitest::ControlFixture {};

TEST_F(SProgressTest, ValueStaysInsideTheRange) {
  // The value comes before the range in the layout and is still kept inside it.
  Build(R"(<root><progress name="p" pos="0,0,100,10" value="12000" max="10000"/>
               <progress name="q" pos="0,20,100,30" min="10" value="3"/></root>)");
  auto* p = Find<SProgress>(L"p");
  auto* q = Find<SProgress>(L"q");
  ASSERT_TRUE(p && q);
  EXPECT_EQ(p->GetValue(), 10000);
  EXPECT_EQ(q->GetValue(), 10);

  struct Case {
    int set;
    int expected;
    BOOL changed;
  };
  // Run in order on one bar: the second 5000 reports no change because the first already set it.
  // -1 and 10001 are pulled to 0 and 10000.
  const Case cases[] = {{5000, 5000, TRUE}, {5000, 5000, FALSE}, {-1, 0, TRUE}, {10001, 10000, TRUE}};
  for (const Case& c : cases) {
    EXPECT_EQ(p->SetValue(c.set), c.changed) << c.set;
    EXPECT_EQ(p->GetValue(), c.expected) << c.set;
  }
  // Narrowing the range pulls the stored 10000 down to 100.
  p->SetRange(0, 100);
  EXPECT_EQ(p->GetValue(), 100);
  int lo = -1, hi = -1;
  p->GetRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
}

}  // namespace
