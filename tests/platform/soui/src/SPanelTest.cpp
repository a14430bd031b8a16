/*
 * Checks the scrolling panel: room taken by its bars, limits of the position, wheel, thumb and
 * rail input, and a scroll view that moves its children. Panel() supplies one fixed geometry from
 * which the expected numbers follow. The position persists between calls, so the steps within a
 * test build on one another.
 */
#include "soui/SPanel.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SPanelTest : public souitest::ControlFixture {
 protected:
  // A 200 x 100 panel with 12-pixel bars and a vertical range of 0..399 seen 100 at a time.
  SPanel* Panel() {
    Build(R"(<root><div name="p" pos="0,0,200,100" sbWid="12" scrollSpeed="15"/></root>)");
    SPanel* p = Find<SPanel>(L"p");
    p->ShowScrollBar(SSB_VERT, TRUE);
    // The maximum is inclusive: 0..399 is 400 units, and with a page of 100 the last position is
    // 399 - 100 + 1 = 300.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 399, 100, 0, 0};
    p->SetScrollInfo(si, TRUE);
    return p;
  }
};

TEST_F(SPanelTest, ClientRectangleLeavesRoomForShownBars) {
  SPanel* p = Panel();
  EXPECT_EQ(p->GetClientRect(), CRect(0, 0, 188, 100));
  EXPECT_EQ(p->GetScrollBarRect(TRUE), CRect(188, 0, 200, 100));
  p->ShowScrollBar(SSB_HORZ, TRUE);
  // Each 12-pixel bar takes its own side: 200 - 12 = 188 wide and 100 - 12 = 88 high.
  EXPECT_EQ(p->GetClientRect(), CRect(0, 0, 188, 88));
  p->ShowScrollBar(SSB_BOTH, FALSE);
  EXPECT_EQ(p->GetClientRect(), CRect(0, 0, 200, 100));
  EXPECT_TRUE(p->GetScrollBarRect(TRUE).IsRectEmpty());
}

TEST_F(SPanelTest, PositionsStayBetweenMinAndMaxLessPage) {
  SPanel* p = Panel();
  EXPECT_EQ(p->GetScrollMaxPos(TRUE), 300);
  struct Case {
    UINT code;
    int pos;
    int expected;
  };
  // Every case starts where the one before it ended: 15, then 15 + 100 = 115, then 250, where
  // another page would give 350 and is cut to 300. Reordering them changes the expected values.
  const Case cases[] = {
      {SB_LINEDOWN, 0, 15}, {SB_PAGEDOWN, 0, 115}, {SB_THUMBTRACK, 250, 250}, {SB_PAGEDOWN, 0, 300},
      {SB_LINEDOWN, 0, 300}, {SB_TOP, 0, 0},        {SB_LINEUP, 0, 0},         {SB_BOTTOM, 0, 300},
  };
  for (const Case& c : cases) {
    p->OnScroll(TRUE, c.code, c.pos);
    EXPECT_EQ(p->GetScrollPos(TRUE), c.expected) << c.code;
  }
  EXPECT_FALSE(p->SetScrollPos(TRUE, 999, FALSE));  // already at the end
  EXPECT_TRUE(p->SetScrollPos(TRUE, -5, FALSE));
  EXPECT_EQ(p->GetScrollPos(TRUE), 0);
  // A smaller range pulls the position in.
  p->SetScrollPos(TRUE, 300, FALSE);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 149, 0, 0, 0};
  // SIF_RANGE alone leaves the page at 100, so the last position becomes 149 - 100 + 1 = 50.
  p->SetScrollInfo(si, TRUE);
  EXPECT_EQ(p->GetScrollPos(TRUE), 50);
}

TEST_F(SPanelTest, WheelScrollsAndPassesOnAtTheEnd) {
  SPanel* p = Panel();
  EXPECT_TRUE(p->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -2 * WHEEL_DELTA), MAKELPARAM(50, 50)));
  // Two notches towards the user at a scrollSpeed of 15 give 30.
  EXPECT_EQ(p->GetScrollPos(TRUE), 30);
  p->SetScrollPos(TRUE, 0, FALSE);
  // At the top an upward notch moves nothing, and the unhandled result lets an outer control use
  // it.
  EXPECT_FALSE(p->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 50)));
}

TEST_F(SPanelTest, ThumbDragAndRailClicks) {
  SPanel* p = Panel();
  CRect thumb = p->GetThumbRect(TRUE);
  EXPECT_EQ(thumb, CRect(188, 0, 200, 25));  // a quarter of the rail for a quarter of the range
  Mouse(p, WM_LBUTTONDOWN, 194, 60, MK_LBUTTON);  // below the thumb: a page down
  EXPECT_EQ(p->GetScrollPos(TRUE), 100);
  thumb = p->GetThumbRect(TRUE);
  // The page down moved the thumb by 25: 100 of 300 positions over 75 pixels of travel. It is
  // therefore measured again before being grabbed.
  Mouse(p, WM_LBUTTONDOWN, 194, thumb.top + 5, MK_LBUTTON);
  EXPECT_NE(m_host.capture, 0u);
  // The thumb would land at 25 + 75 = 100, past its travel of 75, and is held at the end.
  Mouse(p, WM_MOUSEMOVE, 194, thumb.top + 5 + 75, MK_LBUTTON);  // to the end of the travel
  EXPECT_EQ(p->GetScrollPos(TRUE), 300);
  Mouse(p, WM_LBUTTONUP, 194, 95);
  EXPECT_EQ(m_host.capture, 0u);
}

TEST_F(SPanelTest, ScrollViewSizesItsViewAndMovesChildren) {
  Build(R"(<root><scrollview name="v" pos="0,0,200,100" sbWid="10" viewSize="-2,300">
             <window name="c" pos="0,250,50,270"/>
           </scrollview></root>)");
  auto* v = Find<SScrollView>(L"v");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->HasScrollBar(TRUE));
  // The view was fitted to the 190 pixels left by the vertical bar, so nothing overflows sideways.
  EXPECT_FALSE(v->HasScrollBar(FALSE));
  EXPECT_EQ(v->GetViewSize(), CSize(190, 300));  // -2: the client's width without the bar
  EXPECT_EQ(m_root->FindChildByName(L"c")->GetWindowRect(), CRect(0, 250, 50, 270));
  v->OnScroll(TRUE, SB_THUMBTRACK, 200);
  EXPECT_EQ(v->GetScrollPos(TRUE), 200);
  // 250 - 200 = 50: children shift up by the scroll position.
  EXPECT_EQ(m_root->FindChildByName(L"c")->GetWindowRect(), CRect(0, 50, 50, 70));
}

}  // namespace
