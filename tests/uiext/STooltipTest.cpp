/*
 * Covers the line breaking of tip texts as a plain function, and the bubble window on a real host.
 * The bubble takes its place from the control's rectangle, not from the pointer, and finds its
 * host from the control number in the tip id. That is why UpdateTip comes before the relayed moves
 * and the show timer.
 */
#include "uiext/STooltip.h"

#include <gtest/gtest.h>

#include "UiextTestEnv.h"

namespace {

using namespace SOUI;

TEST(ImageTooltipText, BreaksLongLinesAndTurnsEscapesIntoLineFeeds) {
  const SStringW fifty(L'a', 50);
  const struct {
    const char* what;
    SStringW in;
    SStringW out;
  } cases[] = {
      {"50 stay", fifty, fifty},
      {"51", fifty + L"b", fifty + L"\nb"},
      {"100", fifty + fifty, fifty + L"\n" + fifty},
      {"101", fifty + fifty + L"c", fifty + L"\n" + fifty + L"\nc"},
      {"escaped line feed", SStringW(L"one\\ntwo"), SStringW(L"one\ntwo")},
      {"long with a line feed", fifty + L"\n" + fifty + L"x", fifty + L"\n" + fifty + L"x"},
      {"long with the escape", fifty + L"\\n" + fifty, fifty + L"\n" + fifty},
      {"empty", SStringW(), SStringW()},
  };
  // Breaks fall after 50 and 100 characters but not at the very end, so 100 characters get one
  // break and 101 get two. A text that already has a line feed, real or escaped, gets no further
  // breaks, even if one of its lines has 51 characters.
  for (const auto& c : cases) EXPECT_EQ(STooltip::BreakTipText(c.in), c.out) << c.what;
}

class ImageTooltipTest : public uiexttest::AppFixture {};

TEST_F(ImageTooltipTest, BubbleIsCentredAboveTheControlWhateverTheCursor) {
  SHostWnd host(L"LAYOUT:TEST_TIPS");
  ASSERT_TRUE(host.Create(nullptr, 300, 200, 300, 200));
  auto* tip = new STooltip();
  ASSERT_TRUE(tip->CreateTipWindow());
  EXPECT_EQ(tip->GetShowDelay(), 150);
  SWindow* control = host.FindChildByName(L"plain");
  const CRect tool = control->GetWindowRect();
  tip->UpdateTip(TIPID{control->GetSwnd(), 0}, tool, L"centred", 100);
  EXPECT_EQ(tip->GetToolHost(), host.GetHwnd());
  // Two pointer positions far apart; the expected place below is worked out from the control
  // alone.
  for (int x : {12, 100}) {
    MSG move{host.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, 20)};
    tip->PreTranslateMessage(&move);
  }
  tip->SendMessage(WM_TIMER, STooltip::kShowTimer);
  ASSERT_TRUE(tip->IsWindowVisible());
  const CRect bubble = tip->GetWindowRect();
  POINT topLeft{tool.left, tool.top}, bottomRight{tool.right, tool.bottom};
  ::ClientToScreen(host.GetHwnd(), &topLeft);
  ::ClientToScreen(host.GetHwnd(), &bottomRight);
  // Halving an odd sum loses half a pixel, hence the tolerance of 1.
  EXPECT_LE(std::abs((bubble.left + bubble.right) / 2 - (topLeft.x + bottomRight.x) / 2), 1);
  EXPECT_EQ(bubble.bottom, topLeft.y - 2);
  EXPECT_EQ(tip->GetTextChild()->GetWindowText(), SStringW(L"centred"));
  tip->DestroyWindow();
}

TEST_F(ImageTooltipTest, UnknownControlKeepsTheRememberedHost) {
  SHostWnd host(L"LAYOUT:TEST_TIPS");
  ASSERT_TRUE(host.Create());
  auto* tip = new STooltip();
  ASSERT_TRUE(tip->CreateTipWindow());
  tip->UpdateTip(TIPID{host.FindChildByName(L"plain")->GetSwnd(), 0}, CRect(), L"x", 100);
  // No control has this number, so no host can be looked up and the earlier one stays.
  tip->UpdateTip(TIPID{0xFFFFFF, 0}, CRect(), L"y", 100);
  EXPECT_EQ(tip->GetToolHost(), host.GetHwnd());
  tip->DestroyWindow();
}

}  // namespace
