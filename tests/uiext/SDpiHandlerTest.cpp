/*
 * Checks the DPI arithmetic and the version query on their own, then their effect on real windows.
 * A scale is a percentage of 96 DPI and is rounded down to a step the toolkit supports. The window
 * tests rescale through OnScaleChanged or WM_DPICHANGED and compare the resulting scale, size and
 * position.
 */
#include "uiext/SDpiHandler.h"

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "uiext/SDlgBaseWnd.h"

namespace {

using namespace SOUI;

TEST(DpiScale, NormalisesToTheToolkitStepAtOrBelow) {
  // For example, 110 DPI gives 110 x 100 / 96 = 114, and the step at or below it is 100. 200 DPI
  // gives 208 and falls to 200.
  const struct {
    int dpi;
    int percent;  // dpi x 100 / 96, truncated
    int normalised;
  } cases[] = {
      {96, 100, 100}, {100, 104, 100}, {110, 114, 100}, {120, 125, 125}, {144, 150, 150},
      {168, 175, 175}, {192, 200, 200}, {200, 208, 200}, {288, 300, 300}, {300, 312, 300},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.dpi * 100 / 96, c.percent) << c.dpi;
    EXPECT_EQ(NormalizeDpiScale(c.percent), c.normalised) << c.dpi;
  }
}

TEST(DpiScale, VersionRecordIsTheKernelsAndComparesFieldByField) {
  // The revision starts at 9 so that the 0 expected below shows it was written.
  WORD major = 0, minor = 0, build = 0, revision = 9;
  ASSERT_EQ(GetNtdllVersion(&major, &minor, &build, &revision), 1);
  EXPECT_GT(major, 0);
  EXPECT_EQ(revision, 0);
  EXPECT_TRUE(IsVersionAtLeast(major, minor, build));
  EXPECT_TRUE(IsVersionAtLeast(major, 0, 0));
  EXPECT_FALSE(IsVersionAtLeast(static_cast<WORD>(major + 1), 0, 0));
  // With an equal major number the minor one decides.
  EXPECT_FALSE(IsVersionAtLeast(major, static_cast<WORD>(minor + 1), 0));
}

class DpiHandlerTest : public uiexttest::AppFixture {
 protected:
  void SetUp() override {
    uiexttest::AppFixture::SetUp();
    SLayoutSize::setDefUnit(SLayoutSize::dp);
  }
};

TEST_F(DpiHandlerTest, WindowAtNinetySixDpiIsScaledOneHundred) {
  SDlgBaseWnd wnd(L"LAYOUT:TEST_DLG");
  ASSERT_TRUE(wnd.Create(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(GetDpiScalePercent(wnd.GetHwnd()), GetDpiForWindow(wnd.GetHwnd()) * 100 / 96);
  EXPECT_EQ(GetScreenDpiPercent(wnd.GetHwnd()), GetDpiScalePercent(wnd.GetHwnd()));
}

TEST_F(DpiHandlerTest, RescalesBySizeRatioNotBelowTheMinimum) {
  // The size grows by the ratio of the scales: 400 by 300 at 150 becomes 600 by 450. In the last
  // row 600 is below the scaled minimum width of 750, so the width is 750, while 450 is above 300
  // and stays.
  const struct {
    const wchar_t* layout;
    int scale;
    CSize expected;
  } cases[] = {
      {L"LAYOUT:TEST_OWNER", 150, CSize(600, 450)},
      {L"LAYOUT:TEST_OWNER", 100, CSize(400, 300)},  // same scale: nothing
      {L"LAYOUT:TEST_SIZED", 150, CSize(750, 450)},  // minsize 500,200 at 150 = 750,300
  };
  for (const auto& c : cases) {
    SDlgBaseWnd wnd(c.layout);
    ASSERT_TRUE(wnd.Create(nullptr, 10, 20, 400, 300));
    wnd.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    // Right and bottom are 0, so only the position can come from this rectangle; the size has to
    // come from the ratio.
    wnd.OnScaleChanged(static_cast<WORD>(c.scale), RECT{30, 40, 0, 0});
    const CRect rc = wnd.GetWindowRect();
    EXPECT_EQ(rc.Size(), c.expected) << c.scale;
    EXPECT_EQ(wnd.GetScale(), c.scale);
    if (c.scale != 100) EXPECT_EQ(rc.TopLeft(), CPoint(30, 40)) << "the suggested position";
  }
}

TEST_F(DpiHandlerTest, DpiChangedMessageScalesOnceAtTheSuggestedPlace) {
  SDlgBaseWnd wnd(L"LAYOUT:TEST_OWNER");
  ASSERT_TRUE(wnd.Create(nullptr, 0, 0, 0, 0));
  RECT suggested{200, 100, 800, 550};
  // 144 x 100 / 96 = 150, the scale expected next.
  wnd.SendMessage(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(wnd.GetScale(), 150);
  EXPECT_EQ(wnd.GetWindowRect(), CRect(200, 100, 800, 550));
  // A rectangle that would visibly move and shrink the window if the repeated DPI were not
  // ignored.
  RECT elsewhere{0, 0, 10, 10};
  wnd.SendMessage(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&elsewhere));
  EXPECT_EQ(wnd.GetWindowRect(), CRect(200, 100, 800, 550)) << "the same DPI again changes nothing";
}

TEST_F(DpiHandlerTest, OnlyTheDpUnitScales) {
  // Overrides the dp set by the fixture; the scale must then stay 100 despite the message.
  SLayoutSize::setDefUnit(SLayoutSize::px);
  SDlgBaseWnd wnd(L"LAYOUT:TEST_OWNER");
  ASSERT_TRUE(wnd.Create(nullptr, 0, 0, 0, 0));
  RECT suggested{0, 0, 600, 450};
  wnd.SendMessage(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(wnd.GetScale(), 100);
}

}  // namespace
