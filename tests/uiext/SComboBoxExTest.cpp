/*
 * Drives a hosted SComboBoxEx through its drop-down and checks geometry, selection events, tooltip
 * ownership and behaviour without a list. SetUp creates the combo and subscribes to both selection
 * events, which go into one log so that their order can be compared. Tests open the drop-down,
 * measure or click it and close it again before changing attributes for the next case. Sizes
 * follow from the fixture's combo, which is 89 pixels wide and holds three 26-pixel items.
 */
#include "uiext/SComboBoxEx.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/CtrlFixture.h"
#include "uiext/SMgrTooltip.h"

namespace {

using namespace SOUI;

class SComboBoxExTest : public uiexttest::CtrlFixture {
 protected:
  void SetUp() override {
    CtrlFixture::SetUp();
    m_combo = HostCtrl<SComboBoxEx>(L"cb");
    ASSERT_TRUE(m_combo);
    // Both events share one handler, which tells them apart by id before casting, as each has its
    // own event structure.
    for (int id : {static_cast<int>(EVT_CB_SELCHANGE), static_cast<int>(EventCBSelChanging::EventID)}) {
      m_combo->SubscribeEvent(id, StdFunctionSlot([this](EventArgs* e) {
        if (e->GetID() == EVT_CB_SELCHANGE) {
          log.push_back({e->GetID(), static_cast<EventCBSelChange*>(e)->nCurSel, 0});
        } else {
          auto* c = static_cast<EventCBSelChanging*>(e);
          log.push_back({e->GetID(), c->nOldSel, c->nNewSel});
        }
        return TRUE;
      }, this));
    }
  }
  // Returns the drop-down's rectangle in screen coordinates, comparable with ScreenRect(m_combo).
  CRect Open() { return OpenDropDown(m_combo); }
  void Close() { CloseDropDown(m_combo); }
  // For EVT_CB_SELCHANGE, a is the new index and b stays 0; for EventCBSelChanging, a is the old
  // index and b the new one. The defaulted comparison lets a test check the whole log, order
  // included.
  struct Logged {
    int id, a, b;
    bool operator==(const Logged&) const = default;
  };

  SComboBoxEx* m_combo = nullptr;
  std::vector<Logged> log;
};

TEST_F(SComboBoxExTest, ListIsAnExtendedListFromTheLowerCaseListstyle) {
  ASSERT_TRUE(m_combo->GetListBox());
  EXPECT_TRUE(m_combo->GetListBox()->IsClass(L"listboxEx"));
  EXPECT_EQ(m_combo->GetListBox()->GetItemHeight(), 26);
  EXPECT_EQ(m_combo->GetCount(), 3);
  EXPECT_EQ(m_combo->GetCurSel(), 0);
  EXPECT_EQ(m_combo->GetItemData(2), 300);
  // An index past the end yields 0 instead of failing.
  EXPECT_EQ(m_combo->GetItemData(9), 0);
  EXPECT_TRUE(m_combo->IsClass(L"combobase"));
  EXPECT_FALSE(m_combo->IsClass(L"combobox"));
}

// Rows times 26 plus 3 for the margins, so 3 items give 81. With 7 items the sum is 185, over the
// cap of 170, and the height falls back to 6 rows, 159. An empty list takes the full cap, and -1
// means no cap, which leaves an empty list with just its margins, 3.
TEST_F(SComboBoxExTest, DropHeightFitsTheItemsUpToTheCap) {
  struct Case {
    int items;
    const wchar_t* cap;
    int expected;
  };
  // 26-pixel items, list margins 2 (top) and 1 (bottom). More items than the cap holds: whole
  // rows only (6 rows, 159), so that no row is cut at the top or the bottom.
  const Case cases[] = {{1, L"170", 29},  {3, L"170", 81},  {6, L"170", 159}, {7, L"170", 159},
                        {12, L"170", 159}, {0, L"170", 170}, {2, L"-1", 55},   {0, L"-1", 3}};
  for (const Case& c : cases) {
    m_combo->ResetContent();
    for (int i = 0; i < c.items; ++i) m_combo->InsertItem(-1, L"x");
    m_combo->SetAttribute(L"dropHeight", c.cap);
    EXPECT_EQ(Open().Height(), c.expected) << c.items << " items, cap " << c.cap;
    Close();
  }
}

// The message is sent, not posted, so the drop-down must already be closed when the call returns,
// without pumping.
TEST_F(SComboBoxExTest, ADialogComingUpClosesTheDropDown) {
  Open();
  ASSERT_TRUE(m_combo->IsDropDownOpen());
  ::SendMessageW(m_combo->GetDropDownWnd()->GetHwnd(), WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(m_combo->IsDropDownOpen());
}

TEST_F(SComboBoxExTest, DropWidthKeepsItsMinimumAndAddsTheListMargins) {
  const CRect combo = ScreenRect(m_combo);
  ASSERT_EQ(combo.Width(), 89);
  struct Case {
    const wchar_t* minWidth;
    const wchar_t* maxWidth;
    const wchar_t* wrap;
    int expected;
  };
  // The width starts from the larger of the combo's 89 and the minimum, so 60 changes nothing. The
  // maximum is applied last and wins over both: 95 capped at 90 gives 90, and a cap of 70 goes
  // below the combo itself. The list margins, 4 in total, are added after that.
  const Case cases[] = {{L"95", L"-1", L"0", 95 + 4}, {L"-1", L"-1", L"0", 89 + 4}, {L"60", L"-1", L"0", 89 + 4},
                        {L"-1", L"70", L"0", 70 + 4}, {L"95", L"90", L"0", 90 + 4}};
  for (const Case& c : cases) {
    m_combo->SetAttribute(L"dropDwonMinWidth", c.minWidth);
    m_combo->SetAttribute(L"dropDwonMaxWidth", c.maxWidth);
    m_combo->SetAttribute(L"dropDwonWrapContent", c.wrap);
    const CRect rc = Open();
    EXPECT_EQ(rc.Width(), c.expected) << c.minWidth << " " << c.maxWidth;
    // The extra width is split evenly, so the left edge lies 2 pixels outside the combo.
    EXPECT_EQ(rc.left, combo.left - 2);
    Close();
  }
  // Fitting to the content: a long item widens the drop-down to the list's own size.
  m_combo->InsertItem(-1, L"A rather long item text for a narrow combo");
  m_combo->SetAttribute(L"dropDwonMinWidth", L"-1");
  m_combo->SetAttribute(L"dropDwonMaxWidth", L"-1");
  m_combo->SetAttribute(L"dropDwonWrapContent", L"1");
  const int fit = m_combo->GetListBox()->GetFitSize().cx;
  // Without this the final check could pass on the plain combo width and prove nothing about
  // fitting.
  ASSERT_GT(fit, 89);
  EXPECT_EQ(Open().Width(), fit + 4);
  Close();
}

TEST_F(SComboBoxExTest, OffsetGoesAwayFromTheComboBelowAndAbove) {
  const CRect combo = ScreenRect(m_combo);
  CRect rc = Open();
  EXPECT_EQ(rc.top, combo.bottom + 2);
  Close();
  // Near the bottom of the work area the list opens above, shifted up.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(m_host->GetHwnd(), MONITOR_DEFAULTTONEAREST), &info));
  // With the host's top 60 pixels above the end of the work area, the 81-pixel list cannot fit
  // below the combo. SWP_NOSIZE makes the two zero sizes ignored.
  SetWindowPos(m_host->GetHwnd(), nullptr, 0, info.rcWork.bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  // Measured again after the move, because the earlier rectangle no longer applies.
  const CRect moved = ScreenRect(m_combo);
  rc = Open();
  EXPECT_EQ(rc.bottom, moved.top - 2);
  // Opening above must not shorten the list: 3 rows of 26 plus 3 is still 81.
  EXPECT_EQ(rc.Height(), 81);
  Close();
}

TEST_F(SComboBoxExTest, MouseChoiceFiresTheToolkitEventThenOldAndNew) {
  Open();
  SListBoxEx* list = m_combo->GetListBox();
  // The list is lent to the drop-down's root while it is open and has no parent again after
  // closing, as the end of the test checks.
  EXPECT_EQ(list->GetParent(), m_combo->GetDropDownWnd()->GetRoot());
  CRect item = list->GetItemRect(2);
  const int x = item.left + 5, y = item.top + 5;
  Mouse(list, WM_MOUSEMOVE, x, y);
  Mouse(list, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(list, WM_LBUTTONUP, x, y);
  EXPECT_EQ(m_combo->GetCurSel(), 2);
  // The selection starts at 0, hence the old value in the second entry.
  EXPECT_EQ(log, (std::vector<Logged>{{EVT_CB_SELCHANGE, 2, 0}, {EventCBSelChanging::EventID, 0, 2}}));
  Pump();  // the close waits for the list's own message
  EXPECT_FALSE(m_combo->IsDropDownOpen());
  EXPECT_EQ(list->GetParent(), nullptr);
}

TEST_F(SComboBoxExTest, SelectionFromCodeFiresOnlyTheToolkitEvent) {
  EXPECT_TRUE(m_combo->SetCurSel(1));
  // Index 7 lies beyond the three items: the call is refused and must leave no log entry, so only
  // the change to 1 is found below.
  EXPECT_FALSE(m_combo->SetCurSel(7));
  EXPECT_EQ(log, (std::vector<Logged>{{EVT_CB_SELCHANGE, 1, 0}}));
  m_combo->ResetContent();
  EXPECT_EQ(m_combo->GetCount(), 0);
  EXPECT_EQ(m_combo->GetCurSel(), -1);
}

// A factory whose tips only count how they come and go.
class CountingTipFactory : public TObjRefImpl<IToolTipFactory> {
 public:
  struct Tip : IToolTip {
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    void UpdateTip(const TIPID&, CRect, const wchar_t*, int) override {}
    void ClearTip() override {}
    void RelayEvent(const MSG*) override {}
  };
  IToolTip* CreateToolTip(HWND) override {
    ++made;
    return new Tip;
  }
  void DestroyToolTip(IToolTip* tip) override {
    ++given;
    delete tip;
  }
  // The difference between made and given is the number of tips still out; equal counts mean that
  // each one came back.
  int made = 0, given = 0;
};

TEST_F(SComboBoxExTest, DropDownSwapsTheFactoryTipForTheTooltipManager) {
  SAutoRefPtr<CountingTipFactory> factory;
  factory.Attach(new CountingTipFactory);
  App()->SetToolTipFactory(factory);
  Open();
  auto* dd = dynamic_cast<SDropDownWndEx_ComboBox*>(m_combo->GetDropDownWnd());
  ASSERT_NE(dd, nullptr);
  EXPECT_NE(dynamic_cast<SMgrTooltip*>(dd->GetToolTip()), nullptr);
  // Kept so that the check after Close can tell whether closing handed one more object to the
  // factory. The manager passed to DestroyToolTip would raise given above this number.
  const int madeBefore = factory->made;
  EXPECT_EQ(factory->given, madeBefore);  // its own tip went back at once
  Close();
  EXPECT_EQ(factory->given, madeBefore);  // the manager is not the factory's to destroy
  // Without the custom tooltip the drop-down keeps the factory's tip.
  m_combo->SetAttribute(L"cusToolTip", L"0");
  Open();
  EXPECT_EQ(dynamic_cast<SDropDownWndEx_ComboBox*>(m_combo->GetDropDownWnd()), nullptr);
  EXPECT_EQ(dynamic_cast<SMgrTooltip*>(m_combo->GetDropDownWnd()->GetToolTip()), nullptr);
  Close();
  EXPECT_EQ(factory->given, factory->made);
  // The host goes while the factory is still set, so its windows are torn down before the
  // application lets go of the factory.
  m_host.reset();
  App()->SetToolTipFactory(nullptr);
}

// The layout names a plain listbox where the combo needs its extended list, so no list is kept and
// the item in the layout is dropped. Calls that need the list must answer with -1, 0 or FALSE
// instead of reaching through a null pointer.
TEST_F(SComboBoxExTest, UnknownListClassLeavesAUsableEmptyCombo) {
  SWindow* root = Build(
      "<comboboxEx name=\"bad\" pos=\"0,0\" size=\"100,28\"><listStyle wndclass=\"listbox\"/>"
      "<items><item text=\"a\"/></items></comboboxEx>");
  auto* bad = root->FindChildByName2<SComboBoxEx>(L"bad");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->GetListBox(), nullptr);
  EXPECT_EQ(bad->GetCount(), 0);
  EXPECT_EQ(bad->InsertItem(-1, L"x"), -1);
  EXPECT_FALSE(bad->SetCurSel(0));
  bad->DropDown();
  // Whether a combo without a list opens at all is left open; the test only requires that trying
  // does no harm, and closes whatever came up.
  if (bad->IsDropDownOpen()) bad->GetDropDownWnd()->EndDropDown();
}

// No drop-down is opened here, so the scale sent to the host's root has to reach the list while it
// is not on show.
TEST_F(SComboBoxExTest, ScaleReachesTheList) {
  m_host->GetRoot()->SSendMessage(UM_SETSCALE, 150);
  EXPECT_EQ(m_combo->GetListBox()->GetScale(), 150);
}

}  // namespace
