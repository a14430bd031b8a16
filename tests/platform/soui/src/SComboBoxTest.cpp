/*
 * Drives a combo box in a real host window and checks its list, the place and size of its
 * drop-down, the ways it closes, selection by mouse, key and wheel, and the opening animation. The
 * drop-down is a window of its own with a screen rectangle, while the combo's rectangle is
 * relative to the host, so the tests add the host's client origin before comparing the two. The
 * height 63 that recurs is the layout's three 20-pixel items plus 3 pixels of list margins.
 */
#include "soui/SComboBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "ControlFixture.h"
#include "soui/SHostWnd.h"

namespace {

using namespace SOUI;

// Creates the host from its layout for each test and records every selection event in order.
// m_combo is a plain pointer into the host's window tree, so it must not be used once m_host is
// reset.
class SComboBoxTest : public souitest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    m_host = std::make_unique<SHostWnd>(L"LAYOUT:COMBO_TEST");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_combo
    // without checking it.
    ASSERT_TRUE(m_host->Create());
    m_combo = m_host->FindChildByName2<SComboBox>(L"cb");
    ASSERT_TRUE(m_combo);
    m_combo->SubscribeEvent(EventCBSelChange::EventID, StdFunctionSlot([this](EventArgs* e) {
      selections.push_back(static_cast<EventCBSelChange*>(e)->nCurSel);
      return TRUE;
    }, this));
  }
  void TearDown() override {
    // The host goes before the base fixture is torn down, the reverse of the order in SetUp.
    m_host.reset();
    AppFixture::TearDown();
  }
  // Several rounds, so that events posted while handling earlier ones get their turn too.
  static void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  SListBox* List() { return m_combo->GetListBox(); }

  std::unique_ptr<SHostWnd> m_host;
  SComboBox* m_combo = nullptr;
  std::vector<int> selections;
};

TEST_F(SComboBoxTest, ListIsBuiltFromTheListstyleAndItems) {
  ASSERT_TRUE(List());
  EXPECT_EQ(m_combo->GetCount(), 3);
  EXPECT_EQ(m_combo->GetCurSel(), 0);
  EXPECT_EQ(m_combo->GetLBText(1), SStringW(L"96 DPI"));
  EXPECT_EQ(m_combo->GetItemData(2), 300);
  EXPECT_EQ(List()->GetItemHeight(), 20);
  EXPECT_EQ(List()->GetParent(), nullptr);  // not a child of the combo
}

TEST_F(SComboBoxTest, DropHeightFitsTheItemsUpToTheCap) {
  struct Case {
    int items;
    const wchar_t* cap;
    int expected;
  };
  // 20-pixel items and list margins of 2 and 1.
  const Case cases[] = {{3, L"100", 63}, {4, L"100", 83}, {5, L"100", 100}, {9, L"100", 100}, {0, L"100", 100}, {2, L"0", 43}};
  // Three items need 3 * 20 + 3 = 63. Five would need 103 and are cut to the cap of 100. An empty
  // list takes the whole cap, and a cap of 0 means no limit, so two items get 43.
  for (const Case& c : cases) {
    m_combo->ResetContent();
    for (int i = 0; i < c.items; ++i) m_combo->InsertItem(-1, L"x");
    m_combo->SetAttribute(L"dropHeight", c.cap);
    m_combo->DropDown();
    ASSERT_TRUE(m_combo->IsDropDownOpen());
    CRect rc;
    GetWindowRect(m_combo->GetDropDownWnd()->GetHwnd(), &rc);
    EXPECT_EQ(rc.Height(), c.expected) << c.items << " items";
    m_combo->GetDropDownWnd()->EndDropDown();
    EXPECT_FALSE(m_combo->IsDropDownOpen());
  }
}

TEST_F(SComboBoxTest, OpensBelowUnlessTheScreensBottomIsInTheWay) {
  CRect popup;
  m_combo->DropDown();
  ASSERT_TRUE(m_combo->IsDropDownOpen());
  CRect combo = m_combo->GetWindowRect();
  POINT origin{0, 0};
  ClientToScreen(m_host->GetHwnd(), &origin);
  combo.OffsetRect(origin.x, origin.y);
  GetWindowRect(m_combo->GetDropDownWnd()->GetHwnd(), &popup);
  // A rectangle's bottom is exclusive, so equal values mean that the popup touches the box without
  // a gap or an overlap.
  EXPECT_EQ(popup.top, combo.bottom);
  EXPECT_EQ(popup.left, combo.left);
  EXPECT_EQ(popup.Width(), combo.Width());
  m_combo->GetDropDownWnd()->EndDropDown();

  // Move the host so that the list would cross the bottom of the work area.
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is filled in first.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(m_host->GetHwnd(), MONITOR_DEFAULTTONEAREST), &info));
  // At most 60 pixels are left below the host's top edge, too few for the 63-pixel list wherever
  // the combo sits in the host. The size arguments are ignored because of SWP_NOSIZE.
  SetWindowPos(m_host->GetHwnd(), nullptr, 0, info.rcWork.bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  origin = POINT{0, 0};
  ClientToScreen(m_host->GetHwnd(), &origin);
  m_combo->DropDown();
  ASSERT_TRUE(m_combo->IsDropDownOpen());
  GetWindowRect(m_combo->GetDropDownWnd()->GetHwnd(), &popup);
  // Opened upward, the popup ends at the combo's top edge and keeps its full height instead of
  // shrinking to the room below.
  EXPECT_EQ(popup.bottom, origin.y + m_combo->GetWindowRect().top);
  EXPECT_EQ(popup.Height(), 63);
  m_combo->GetDropDownWnd()->EndDropDown();
}

TEST_F(SComboBoxTest, ClickOnAnItemSelectsFiresAndCloses) {
  m_combo->DropDown();
  ASSERT_TRUE(m_combo->IsDropDownOpen());
  SDropDownWnd* dd = m_combo->GetDropDownWnd();
  // The list moves into the popup's window tree while it is open and is detached again after the
  // close.
  EXPECT_EQ(List()->GetParent(), dd->GetRoot());
  EXPECT_TRUE(List()->IsVisible(TRUE));
  CRect item = List()->GetItemRect(2);
  List()->SSendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 5, item.top + 5));
  List()->SSendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 5, item.top + 5));
  List()->SSendMessage(WM_LBUTTONUP, 0, MAKELPARAM(item.left + 5, item.top + 5));
  // Selection and event are complete when the button-up message returns, before any event is
  // pumped, and one click gives exactly one event.
  EXPECT_EQ(m_combo->GetCurSel(), 2);
  EXPECT_EQ(selections, std::vector<int>{2});
  Pump();  // the close waits for the list's own message to end
  EXPECT_FALSE(m_combo->IsDropDownOpen());
  EXPECT_EQ(List()->GetParent(), nullptr);
  EXPECT_FALSE(List()->IsVisible());
}

TEST_F(SComboBoxTest, EscapeAndOutsidePressesClose) {
  struct Case {
    UINT message;
    WPARAM wParam;
    // Whether the filter keeps the message from going further. Esc is used up by the close, while
    // a press outside still reaches whatever lies under it.
    bool eaten;
  };
  const Case cases[] = {{WM_KEYDOWN, VK_ESCAPE, true}, {WM_LBUTTONDOWN, MK_LBUTTON, false}, {WM_RBUTTONDOWN, MK_RBUTTON, false}};
  for (const Case& c : cases) {
    m_combo->DropDown();
    ASSERT_TRUE(m_combo->IsDropDownOpen());
    // A press in the host away from the combo, or Esc anywhere.
    MSG msg{m_host->GetHwnd(), c.message, c.wParam, MAKELPARAM(250, 150), 0, {}};
        // No loop runs in the test: the drop-down filters the application's loop.
    EXPECT_EQ(SApplication::getSingleton().GetMsgLoop()->PreTranslateMessage(&msg) != FALSE, c.eaten) << c.message;
    // Closed at once, without the pumping that a click on an item needs.
    EXPECT_FALSE(m_combo->IsDropDownOpen()) << c.message;
  }
}

TEST_F(SComboBoxTest, KeysAndWheelStepTheSelection) {
  // The selection starts at 0: Down gives 1, the first wheel step 2, the second changes nothing
  // and fires no event, and Up gives 1.
  m_combo->SSendMessage(WM_KEYDOWN, VK_DOWN, 1);
  m_combo->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  m_combo->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);  // already the last
  m_combo->SSendMessage(WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(selections, (std::vector<int>{1, 2, 1}));
  // Item 2 could still be reached from 1, so an unchanged selection shows that the wheel is
  // ignored.
  m_combo->SetAttribute(L"canWheel", L"0");
  m_combo->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(m_combo->GetCurSel(), 1);
}

// "dropWidth" is a least width, "dropDwonOffsetY" a gap away from the box on either side.
TEST_F(SComboBoxTest, DropWidthAndOffsetShapeThePopupBelowAndAbove) {
  // Computed anew on each call, because the host is moved later in the test.
  auto screenRect = [this] {
    CRect rc = m_combo->GetWindowRect();
    POINT origin{0, 0};
    ClientToScreen(m_host->GetHwnd(), &origin);
    rc.OffsetRect(origin.x, origin.y);
    return rc;
  };
  auto open = [this] {
    m_combo->DropDown();
    CRect rc;
    if (m_combo->IsDropDownOpen()) GetWindowRect(m_combo->GetDropDownWnd()->GetHwnd(), &rc);
    if (m_combo->IsDropDownOpen()) m_combo->GetDropDownWnd()->EndDropDown();
    return rc;
  };
  // The wider of the box and dropWidth wins: 95 gives the box's 140, 200 gives 200, and -1 leaves
  // the box's width.
  struct Case {
    const wchar_t* width;
    const wchar_t* offset;
    int expectedWidth;
    int gap;
  };
  // The box is 140 pixels wide.
  const Case cases[] = {{L"-1", L"0", 140, 0}, {L"95", L"2", 140, 2}, {L"200", L"2", 200, 2}, {L"180", L"5", 180, 5}};
  const CRect box = screenRect();
  for (const Case& c : cases) {
    m_combo->SetAttribute(L"dropWidth", c.width);
    m_combo->SetAttribute(L"dropDwonOffsetY", c.offset);
    const CRect rc = open();
    EXPECT_EQ(rc.left, box.left) << c.width;
    EXPECT_EQ(rc.Width(), c.expectedWidth) << c.width;
    EXPECT_EQ(rc.top, box.bottom + c.gap) << c.offset;
  }
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(m_host->GetHwnd(), MONITOR_DEFAULTTONEAREST), &info));
  SetWindowPos(m_host->GetHwnd(), nullptr, 0, info.rcWork.bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  const CRect moved = screenRect();
  const CRect above = open();
  // The last case's offset of 5 is still set, and now separates the popup's bottom from the box's
  // top.
  EXPECT_EQ(above.bottom, moved.top - 5);
  EXPECT_EQ(above.Height(), 63);
}

// With "animateTime" the drop-down grows out of the box's edge and ends at its full rectangle;
// its list is laid out at the full size from the start.
TEST_F(SComboBoxTest, AnimatedDropDownGrowsFromTheBoxToItsFullRectangle) {
  // With the default of 0 the drop-down opens at full size, which the tests that measure it right
  // after DropDown rely on.
  EXPECT_EQ(m_combo->GetAnimateTime(), 0);
  m_combo->SetAttribute(L"animateTime", L"200");
  m_combo->SetAttribute(L"dropDwonOffsetY", L"2");
  EXPECT_EQ(m_combo->GetAnimateTime(), 200);
  CRect box = m_combo->GetWindowRect();
  POINT origin{0, 0};
  ClientToScreen(m_host->GetHwnd(), &origin);
  box.OffsetRect(origin.x, origin.y);

  m_combo->DropDown();
  ASSERT_TRUE(m_combo->IsDropDownOpen());
  SDropDownWnd* dd = m_combo->GetDropDownWnd();
  CRect rc;
  GetWindowRect(dd->GetHwnd(), &rc);
  EXPECT_TRUE(dd->IsAnimating());
  EXPECT_EQ(rc.top, box.bottom + 2);
  // Read before any event is processed, so the animation has had no chance to finish.
  EXPECT_LT(rc.Height(), 63) << "not open at once";
  const CRect listAtStart = List()->GetWindowRect();

  // By the clock: generous bounds, whatever the machine's load.
  const ULONGLONG start = GetTickCount64();
  while (dd->IsAnimating() && GetTickCount64() - start < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(dd->IsAnimating());
  GetWindowRect(dd->GetHwnd(), &rc);
  EXPECT_EQ(rc, CRect(box.left, box.bottom + 2, box.right, box.bottom + 2 + 63));
  EXPECT_EQ(List()->GetWindowRect(), listAtStart) << "laid out at its final size from the start";
  EXPECT_EQ(listAtStart.Height(), 63);
  dd->EndDropDown();

  // Above the box it grows upward: its bottom stays, the list's lower part shows first.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(m_host->GetHwnd(), MONITOR_DEFAULTTONEAREST), &info));
  SetWindowPos(m_host->GetHwnd(), nullptr, 0, info.rcWork.bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  // The host has moved, so the box has to be measured again.
  box = m_combo->GetWindowRect();
  origin = POINT{0, 0};
  ClientToScreen(m_host->GetHwnd(), &origin);
  box.OffsetRect(origin.x, origin.y);
  m_combo->DropDown();
  ASSERT_TRUE(m_combo->IsDropDownOpen());
  dd = m_combo->GetDropDownWnd();
  GetWindowRect(dd->GetHwnd(), &rc);
  EXPECT_EQ(rc.bottom, box.top - 2);
  EXPECT_LT(rc.Height(), 63);
  // The list keeps its 63 pixels and is shifted up inside the shorter window: at a window height
  // of 10 its top would be at -53. It reaches 0 when the window is fully open.
  EXPECT_EQ(List()->GetWindowRect().bottom, rc.Height()) << "its lower edge on the window's";
  const ULONGLONG again = GetTickCount64();
  while (dd->IsAnimating() && GetTickCount64() - again < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  GetWindowRect(dd->GetHwnd(), &rc);
  EXPECT_EQ(rc, CRect(box.left, box.top - 2 - 63, box.right, box.top - 2));
  EXPECT_EQ(List()->GetWindowRect().top, 0);
  dd->EndDropDown();

  // Sized by someone else while it grows (a search refitting its list): it keeps that size.
  m_combo->DropDown();
  dd = m_combo->GetDropDownWnd();
  ASSERT_TRUE(dd && dd->IsAnimating());
  GetWindowRect(dd->GetHwnd(), &rc);
  // Position and width stay as they are; only the height changes, to a value other than the final
  // 63.
  SetWindowPos(dd->GetHwnd(), nullptr, rc.left, rc.top, rc.Width(), 40, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(dd->IsAnimating());
  // Gives any animation step still pending the chance to run, so that the height below shows none
  // overrides the new size.
  Pump();
  GetWindowRect(dd->GetHwnd(), &rc);
  EXPECT_EQ(rc.Height(), 40);
  dd->EndDropDown();
}

}  // namespace
