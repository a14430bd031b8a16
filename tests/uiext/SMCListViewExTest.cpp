/*
 * Drives the multi-column list view with mouse, key, timer and focus messages and compares its
 * state with what a fake adapter recorded. MakeList builds the view from XML and then attaches
 * FakeAdapter, which owns the selection; the view calls it on clicks, bands and drops, and it
 * answers through its observers. Row check states may need a Repaint before they follow the
 * adapter. ClockedListView replaces the view's clock, so the press-to-drag delay is stepped and
 * not waited for. The last tests use a real host window and save rendered pictures.
 */
#include "uiext/SMCListViewEx.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QImage>

#include "UiTestApp.h"
#include "soui/SHostWnd.h"
#include "soui/SObjectFactory.h"

using namespace SOUI;

namespace {

// N fixed-height rows; the selection model of the program's adapter base, which tells its
// observers "invalidated" after each change.
class FakeAdapter : public TAdapterImpl<IMcAdapterEx> {
 public:
  explicit FakeAdapter(int count) : m_count(count) {}

  void SetCount(int count) { m_count = count; }
  // Shows whether a view is still registered with the adapter, which must drop to 0 when the view
  // goes.
  size_t ObserverCount() const { return m_obzMgr.Count(); }

  int getCount() override { return m_count; }
  // A panel gets its children once and is then refilled for other items, so everything that
  // depends on position has to be set on each call. filled keeps the latest item per panel, which
  // is how the recycling test finds a stale row.
  void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) override {
    if (pItem->GetChildrenCount() == 0) {
      pItem->SetAttribute(L"skin", L"skin_row");
      pItem->CreateChildren(xmlTemplate);
    }
    filled[pItem] = position;
    ++fills;
    if (SWindow* name = pItem->FindChildByName(L"row_0")) {
      SStringW text;
      text.Format(L"photo_%03d.heic", position);
      name->SetWindowText(text.c_str());
    }
  }
  // Yields "row_0", "row_1" and so on, the names ListXml gives the template's children; the view
  // matches cells to header columns by them.
  SStringW GetColumnName(int iCol) const override {
    SStringW name;
    name.Format(L"row_%d", iCol);
    return name;
  }
  // Records the column even when it refuses. The flag is set only on success and only inside
  // nCols, so a refusal leaves the header's flags alone.
  bool OnSort(int iCol, UINT* stFlags, int nCols) override {
    sortedColumns.push_back(iCol);
    if (sorts && iCol >= 0 && iCol < nCols) stFlags[iCol] = ST_UP;
    return sorts;
  }

  // Does not notify, unlike the range and single selections, so the view itself must update the
  // row's check state; the Ctrl test reads that state before any repaint.
  void ToggleSelection(int iItem) override {
    auto it = std::find(m_sel.begin(), m_sel.end(), iItem);
    if (it != m_sel.end()) m_sel.erase(it);
    else m_sel.push_back(iItem);
  }
  // The range starts at the item selected last, not at the lowest one: from {3} to 0 gives {3, 2,
  // 1, 0}. With nothing selected there is no start and the call has no effect.
  void SelectRangeTo(int iItem) override {
    if (m_sel.empty()) return;
    FillRange(m_sel.back(), iItem);
    notifyDataSetInvalidated();
  }
  void ClearSelection() override { m_sel.clear(); }
  void SelectOnly(int iItem) override {
    m_sel = {iItem};
    notifyDataSetInvalidated();
  }
  bool IsSelected(int iItem) const override { return std::find(m_sel.begin(), m_sel.end(), iItem) != m_sel.end(); }
  // Starts a band. iItem is -1 when the press was on empty space, and that -1 stays in the
  // selection until ExtendSelection replaces it.
  void BeginSelection(int iItem) override {
    m_anchor = iItem;
    m_sel = {iItem};
    notifyDataSetInvalidated();
  }
  // Recomputes the whole range from the band's start each time, so moving the pointer back also
  // shrinks the selection. An item of -1 keeps the last range.
  void ExtendSelection(int iItem) override {
    if (iItem == -1) return;
    // A band begun below the rows starts at the last row once it reaches one. With 4 rows, {-1}
    // extended to 1 gets 3 as its front and becomes {3, 2, 1}; extending to 2 then gives {3, 2}.
    if (!m_sel.empty() && m_sel.front() == -1) {
      if (iItem >= m_count - 1) {
        m_sel.front() = iItem;
        notifyDataSetInvalidated();
        return;
      }
      m_sel.front() = m_count - 1;
    }
    // After a start on empty space the anchor is still -1, so the start is taken from the front of
    // the selection, where FillRange put it.
    const int start = m_anchor != -1 ? m_anchor : (m_sel.empty() ? iItem : m_sel.front());
    FillRange(start, iItem);
    notifyDataSetInvalidated();
  }
  void OnSelectionChanged() override { ++selectionChanged; }
  // The target is recorded before the checks, so drops also lists refused ones, while moves lists
  // those that passed. -1 stands for a drop outside the rows.
  void OnDropRows(int iTarget) override {
    drops.push_back(iTarget);
    if (iTarget == -1 || IsSelected(iTarget)) return;
    if (MoveSelectedRows(iTarget, m_sel)) notifyDataSetInvalidated();
  }
  // Only records the target and reports success; the rows keep their order and the selection its
  // indices.
  bool MoveSelectedRows(int iTarget, const McSelection&) override {
    moves.push_back(iTarget);
    return true;
  }
  const McSelection& GetSelection() const override { return m_sel; }
  void OnDragHover(int iItem) override { hovers.push_back(iItem); }

  std::vector<int> Selection() const { return std::vector<int>(m_sel.begin(), m_sel.end()); }

  std::map<SWindow*, int> filled;  // row panel -> the item it was last filled with
  int fills = 0;
  int selectionChanged = 0;
  std::vector<int> drops, moves, hovers, sortedColumns;
  bool sorts = false;

 private:
  // Fills both ends inclusively, downwards or upwards. The order is part of the result: front() is
  // the start and back() the row the pointer reached. With from equal to to, one item is stored.
  void FillRange(int from, int to) {
    m_sel.clear();
    const int step = to >= from ? 1 : -1;
    for (int i = from;; i += step) {
      m_sel.push_back(i);
      if (i == to) break;
    }
  }

  int m_count;
  McSelection m_sel;
  // -1 means no anchor row. It is set by BeginSelection alone, so plain, Ctrl and Shift selections
  // leave it as it was.
  int m_anchor = -1;
};

// The view with a clock the test steps.
class ClockedListView : public SMCListViewEx {
 public:
  // Static because the view is created from XML and the test has no chance to pass a clock in. Its
  // value carries over between tests, so SetUp resets it.
  static ULONGLONG s_now;

 protected:
  ULONGLONG TickNow() const override { return s_now; }
};
ULONGLONG ClockedListView::s_now = 1000;

// 200 x 120: header 20, rows 20 high (plus the 1-pixel divider of the UI definition), 10-pixel
// scroll bars, two columns of 90.
constexpr int kWidth = 200, kHeight = 120, kHeader = 20, kStride = 21;

// Two columns of 90 plus a 10-pixel scroll bar fit the width of 200; with 150 each they take 300
// and overflow, which the scroll bar test relies on.
std::string ListXml(const char* attrs, int colWidth = 90) {
  return std::string("<root><mclistviewex name=\"lv\" pos=\"0,0,-0,-0\" headerHeight=\"20\" sbWid=\"10\" ") + attrs +
         "><header name=\"hdr\" fixWidth=\"1\" itemSkin=\"skin_header\"><items><item width=\"" + std::to_string(colWidth) +
         "\">Name</item><item width=\"" + std::to_string(colWidth) +
         "\">Action</item></items></header>"
         "<template itemHeight=\"20\"><text name=\"row_0\" colorText=\"#333333\"/>"
         "<button name=\"row_1\" skin=\"skin_btn\">Open</button></template></mclistviewex></root>";
}

BOOL CancelSelChanging(EventArgs* e, void*) {
  static_cast<EventLVSelChanging*>(e)->bCancel = TRUE;
  return TRUE;
}

class SMCListViewExTest : public uiexttest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Has to happen before Build, which creates the view by its element name: from here on
    // mclistviewex yields a ClockedListView.
    App()->TplRegisterFactory<ClockedListView>(TRUE);
    ClockedListView::s_now = 1000;
  }
  void TearDown() override {
    m_adapter = nullptr;
    UiFixture::TearDown();
  }

  SMCListViewEx* MakeList(int rows, const char* attrs = "", int colWidth = 90, int width = kWidth, int height = kHeight) {
    m_xml = ListXml(attrs, colWidth);
    Build(m_xml.c_str(), width, height);
    SMCListViewEx* lv = Find<SMCListViewEx>(L"lv");
    EXPECT_NE(lv, nullptr);
    // The adapter comes after Build, because SetAdapter fails on a view that does not have its
    // children yet.
    m_adapter.Attach(new FakeAdapter(rows));
    EXPECT_TRUE(lv->SetAdapter(m_adapter));
    return lv;
  }
  // The vertical middle of row i on screen (no scrolling).
  static int RowY(int i, int scroll = 0) { return kHeader + i * kStride + 10 - scroll; }
  // The default x of 40 lies in the first column, on the text. An x of 120 lies in the second, on
  // the row's button, which is a different case because the button takes the capture.
  void Press(SMCListViewEx* lv, int y, WPARAM keys = MK_LBUTTON, int x = 40) { Mouse(lv, WM_LBUTTONDOWN, x, y, keys); }
  void MoveTo(SMCListViewEx* lv, int y, int x = 40) { Mouse(lv, WM_MOUSEMOVE, x, y, MK_LBUTTON); }
  void Release(SMCListViewEx* lv, int y, WPARAM keys = 0, int x = 40) { Mouse(lv, WM_LBUTTONUP, x, y, keys); }
  // The release carries the same modifier keys as the press but no longer the button flag.
  void Click(SMCListViewEx* lv, int y, WPARAM keys = MK_LBUTTON) {
    Press(lv, y, keys);
    Release(lv, y, keys & ~MK_LBUTTON);
  }
  // Lets the view lay out what the adapter invalidated.
  void Repaint() { Paint(kWidth, kHeight); }

  std::string m_xml;
  SAutoRefPtr<FakeAdapter> m_adapter;
};

TEST_F(SMCListViewExTest, ClickSelectsOneRowAndMakesItCurrent) {
  SMCListViewEx* lv = MakeList(10);
  Click(lv, RowY(2));
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({2}));
  EXPECT_EQ(lv->GetSel(), 2);
  EXPECT_EQ(m_host.Count(EventLVSelChanged::EventID), 1);
  Click(lv, RowY(4));
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({4}));
  EXPECT_EQ(lv->GetSel(), 4);
  // The adapter only marked the view invalid; the check states of rows 2 and 4 are read after the
  // view has taken the selection over.
  Repaint();
  EXPECT_FALSE(lv->GetItemPanel(2)->GetState() & WndState_Check);
  EXPECT_TRUE(lv->GetItemPanel(4)->GetState() & WndState_Check);
  EXPECT_FALSE(lv->IsBandActive());
}

TEST_F(SMCListViewExTest, CtrlClickTogglesAndShiftClickSelectsARange) {
  SMCListViewEx* lv = MakeList(10);
  Click(lv, RowY(1));
  // Taken after the plain click, so the later difference of 3 belongs to the three modifier clicks
  // alone.
  const int changedBefore = m_adapter->selectionChanged;
  Click(lv, RowY(3), MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({1, 3}));
  EXPECT_TRUE(lv->GetItemPanel(3)->GetState() & WndState_Check);
  // Ctrl on a selected row removes it, leaving {3}. Row 3 is then the last selected item and
  // becomes the start of the Shift range below.
  Click(lv, RowY(1), MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({3}));
  EXPECT_FALSE(lv->GetItemPanel(1)->GetState() & WndState_Check);
  Click(lv, RowY(0), MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({3, 2, 1, 0}));
  EXPECT_EQ(m_adapter->selectionChanged, changedBefore + 3);
  EXPECT_EQ(lv->GetSel(), 1) << "modifier clicks leave the current item";
  Repaint();
  for (int i : {0, 1, 2, 3}) EXPECT_TRUE(lv->GetItemPanel(i)->GetState() & WndState_Check) << i;
}

TEST_F(SMCListViewExTest, ModifierPressOnEmptySpaceDoesNothing) {
  SMCListViewEx* lv = MakeList(2);
  Click(lv, RowY(0));
  const SWND focusBefore = m_host.focus;
  // Cleared so that a press which took the focus would show. Row 4's position, y 114, is empty
  // space, since the two rows end above y 62.
  m_host.focus = 0;
  for (WPARAM keys : {WPARAM(MK_LBUTTON | MK_SHIFT), WPARAM(MK_LBUTTON | MK_CONTROL)}) {
    Press(lv, RowY(4), keys);
    EXPECT_EQ(m_adapter->Selection(), std::vector<int>({0}));
    EXPECT_FALSE(lv->IsBandActive());
    EXPECT_EQ(m_host.capture, 0u) << "the panel does not see the press";
    Release(lv, RowY(4), keys & ~MK_LBUTTON);
  }
  EXPECT_EQ(m_host.focus, 0u);
  (void)focusBefore;
}

TEST_F(SMCListViewExTest, BandFromEmptySpaceBelowTheRowsSelectsUpToTheRowReached) {
  SMCListViewEx* lv = MakeList(4);
  // y 115 lies below the fourth row, which ends at 103, so the band starts with no row under it.
  Press(lv, kHeight - 5);
  EXPECT_TRUE(lv->IsBandActive());
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({-1}));
  EXPECT_EQ(lv->GetSel(), -1);
  MoveTo(lv, RowY(1));
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({3, 2, 1}));
  MoveTo(lv, RowY(2));
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({3, 2}));
  // The moves extend the selection without reporting a finished change; the adapter gets one
  // OnSelectionChanged, when the band ends.
  const int changed = m_adapter->selectionChanged;
  Release(lv, RowY(2));
  EXPECT_FALSE(lv->IsBandActive());
  EXPECT_FALSE(lv->IsAutoScrollRunning());
  EXPECT_EQ(m_adapter->selectionChanged, changed + 1);
  EXPECT_EQ(m_host.capture, 0u);
}

TEST_F(SMCListViewExTest, BandBelowTheViewScrollsALineEveryTickAndSelectsTheLastVisibleRow) {
  SMCListViewEx* lv = MakeList(30);
  Press(lv, RowY(1));
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({1}));
  // A pointer 15 pixels below the view makes the ticks scroll. They are sent by hand here, so the
  // number of steps is exact.
  MoveTo(lv, kHeight + 15);
  EXPECT_TRUE(lv->IsAutoScrollRunning());
  EXPECT_TRUE(m_host.HasTimer(lv->GetSwnd(), SMCListViewEx::LV_AUTOSCROLL_TIMER));
  for (int tick = 1; tick <= 3; ++tick) {
    lv->SSendMessage(WM_TIMER2, SMCListViewEx::LV_AUTOSCROLL_TIMER);
    // A tick scrolls one line of 20 pixels while the rows are 21 apart, so the last visible row is
    // asked for on each pass and not counted up.
    EXPECT_EQ(lv->GetScrollPos(TRUE), tick * 20) << tick;
    const int last = lv->GetFirstVisibleIndex() + lv->GetVisibleRowCount() - 1;
    EXPECT_EQ(m_adapter->Selection().back(), last) << tick;
    EXPECT_EQ(m_adapter->Selection().front(), 1) << tick;
  }
  // Another timer id is not the band's.
  lv->SSendMessage(WM_TIMER2, 7);
  EXPECT_EQ(lv->GetScrollPos(TRUE), 60);
  // Back inside the rows the ticks stop scrolling.
  MoveTo(lv, RowY(2));
  // The timer may keep running while the pointer is inside the rows; it just has no effect then.
  // The release is what stops it.
  lv->SSendMessage(WM_TIMER2, SMCListViewEx::LV_AUTOSCROLL_TIMER);
  EXPECT_EQ(lv->GetScrollPos(TRUE), 60);
  Release(lv, RowY(2));
  EXPECT_FALSE(lv->IsAutoScrollRunning());
  EXPECT_FALSE(m_host.HasTimer(lv->GetSwnd(), SMCListViewEx::LV_AUTOSCROLL_TIMER));
}

TEST_F(SMCListViewExTest, BandAboveTheRowsScrollsUpUntilTheTop) {
  SMCListViewEx* lv = MakeList(30);
  lv->OnScroll(TRUE, SB_THUMBPOSITION, 40);
  ASSERT_EQ(lv->GetScrollPos(TRUE), 40);
  Press(lv, kHeader + 30);
  MoveTo(lv, kHeader - 5);
  // Two ticks of 20 use up the scroll offset of 40. The other two show that the position stays at
  // 0 and the selection still ends at row 0.
  for (int i = 0; i < 4; ++i) lv->SSendMessage(WM_TIMER2, SMCListViewEx::LV_AUTOSCROLL_TIMER);
  EXPECT_EQ(lv->GetScrollPos(TRUE), 0);
  EXPECT_EQ(m_adapter->Selection().back(), 0);
  Release(lv, kHeader - 5);
}

// target is the index the rows are inserted before: dropping on the lower half of row 5 gives 6,
// on the upper half 5.
struct DropCase {
  const char* what;
  int overRow;
  int offsetInRow;  // from the row's top
  int target;
};

TEST_F(SMCListViewExTest, DraggedSelectedRowsDropAboveOrBelowTheRowUnderThePointer) {
  const DropCase cases[] = {
      {"lower half of row 5", 5, 15, 6},
      {"upper half of row 5", 5, 4, 5},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The view is 200 high so that the drop point fits: row 5 starts at 20 + 5 * 21 = 125, and the
    // lower-half case lands at y 140.
    SMCListViewEx* lv = MakeList(10, "canSwapItem=\"1\"", 90, kWidth, 200);
    // Only a press on a row that is already selected can become a drag; on an unselected row it
    // would start a band.
    Click(lv, RowY(1));
    ClockedListView::s_now += 1000;
    // The press lands on the row's button, which takes the capture.
    Press(lv, RowY(1), MK_LBUTTON, 120);
    EXPECT_FALSE(lv->IsBandActive());
    SWindow* button = lv->GetItemPanel(1)->FindChildByName(L"row_1");
    EXPECT_TRUE(button->GetState() & WndState_PushDown);
    // 50 ms after the press a move is still too early. The next step makes it 150 ms, past the
    // limit of 100, and the same kind of move starts the drag.
    ClockedListView::s_now += 50;
    MoveTo(lv, RowY(3));
    EXPECT_FALSE(lv->IsSwapping()) << "not within 100 ms of the press";
    ClockedListView::s_now += 100;
    const int y = kHeader + c.overRow * kStride + c.offsetInRow;
    MoveTo(lv, y);
    EXPECT_TRUE(lv->IsSwapping());
    Paint(kWidth, 200);  // the drop line
    Release(lv, y);
    EXPECT_EQ(m_adapter->drops, std::vector<int>({c.target}));
    EXPECT_EQ(m_adapter->moves, std::vector<int>({c.target}));
    EXPECT_FALSE(lv->IsSwapping());
    // The button saw the press but the drag took over the pointer, so the view has to release the
    // button itself, without a click command reaching the host.
    EXPECT_FALSE(button->GetState() & WndState_PushDown) << "the dragged row got its button-up";
    EXPECT_EQ(m_host.capture, 0u);
    EXPECT_EQ(m_host.Count(EventCmd::EventID, L"row_1"), 0) << "the drag is no click on the button";
    // The adapter reference and the old tree are let go before the next case builds its own, and
    // the events are cleared so counts start at zero.
    m_adapter = nullptr;
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
    m_host.ClearEvents();
  }
}

TEST_F(SMCListViewExTest, DropOnASelectedRowOrOutsideTheRowsMovesNothing) {
  SMCListViewEx* lv = MakeList(4, "canSwapItem=\"1\"");
  Click(lv, RowY(1));
  Click(lv, RowY(2), MK_LBUTTON | MK_CONTROL);
  ClockedListView::s_now += 1000;
  Press(lv, RowY(1));
  ClockedListView::s_now += 150;
  // y 64 is 2 pixels into row 2. The adapter is told of target 2, but that row is part of the
  // dragged selection {1, 2}, so nothing moves and the selection survives for the second drag.
  MoveTo(lv, kHeader + 2 * kStride + 2);  // upper half of row 2: target 2, itself selected
  Release(lv, kHeader + 2 * kStride + 2);
  ClockedListView::s_now += 1000;
  Press(lv, RowY(2));
  ClockedListView::s_now += 150;
  // y 117 is below the four rows, so the drop reports -1.
  MoveTo(lv, kHeight - 3);
  Release(lv, kHeight - 3);  // below every row
  EXPECT_EQ(m_adapter->drops, std::vector<int>({2, -1}));
  EXPECT_TRUE(m_adapter->moves.empty());
}

TEST_F(SMCListViewExTest, PressOnSelectedRowWithoutDragIsAnOrdinaryClick) {
  SMCListViewEx* lv = MakeList(4, "canSwapItem=\"1\"");
  Click(lv, RowY(1));
  m_host.ClearEvents();
  ClockedListView::s_now += 1000;
  Press(lv, RowY(1), MK_LBUTTON, 120);
  // Time alone does not start a drag. Without a move the release completes the press, and the
  // button gets its one click.
  ClockedListView::s_now += 500;
  Release(lv, RowY(1), 0, 120);
  EXPECT_EQ(m_host.Count(EventCmd::EventID, L"row_1"), 1) << "the row's button was clicked";
  EXPECT_TRUE(m_adapter->drops.empty());
}

TEST_F(SMCListViewExTest, TaskListPressOnSelectedRowStartsABandInsteadOfADrag) {
  // With swapping off, a press on a selected row has no drag to wait for and begins a band at
  // once, even though the delay has long passed by the move.
  SMCListViewEx* lv = MakeList(10, "canSwapItem=\"0\"");
  Click(lv, RowY(1));
  ClockedListView::s_now += 1000;
  Press(lv, RowY(1));
  EXPECT_TRUE(lv->IsBandActive());
  ClockedListView::s_now += 500;
  MoveTo(lv, RowY(3));
  EXPECT_FALSE(lv->IsSwapping());
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({1, 2, 3}));
  EXPECT_FALSE(m_adapter->hovers.empty()) << "a band begun on a row reports the row it is over";
  Release(lv, RowY(3));
  EXPECT_TRUE(m_adapter->drops.empty());
}

TEST_F(SMCListViewExTest, OldShiftPressTimeStartsNoDragOnALaterBand) {
  SMCListViewEx* lv = MakeList(10, "canSwapItem=\"1\"");
  Click(lv, RowY(0));
  // A Shift press keeps its press time through a release with Shift held.
  Click(lv, RowY(1), MK_LBUTTON | MK_SHIFT);
  // By the move below, the Shift press is 1500 ms old. Measured from that time the drag delay
  // would be over, so the band's own state has to rule the drag out.
  ClockedListView::s_now += 1000;
  Press(lv, RowY(3));  // unselected: a band
  ClockedListView::s_now += 500;
  MoveTo(lv, RowY(4));
  EXPECT_TRUE(lv->IsBandActive());
  EXPECT_FALSE(lv->IsSwapping());
  Release(lv, RowY(4));
  EXPECT_TRUE(m_adapter->drops.empty());
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({3, 4}));
}

TEST_F(SMCListViewExTest, LosingTheFocusEndsTheBandAndTheNextBandStartsTheTimerAgain) {
  SMCListViewEx* lv = MakeList(30);
  Press(lv, RowY(0));
  MoveTo(lv, kHeight + 10);
  ASSERT_TRUE(lv->IsAutoScrollRunning());
  // Losing the focus counts as the end of the band and reports the selection once, as a release
  // would.
  const int changed = m_adapter->selectionChanged;
  lv->SSendMessage(WM_KILLFOCUS);
  EXPECT_FALSE(lv->IsBandActive());
  EXPECT_FALSE(lv->IsAutoScrollRunning());
  EXPECT_FALSE(m_host.HasTimer(lv->GetSwnd(), SMCListViewEx::LV_AUTOSCROLL_TIMER));
  EXPECT_EQ(m_adapter->selectionChanged, changed + 1);
  const int pos = lv->GetScrollPos(TRUE);
  // A tick that arrives after the end must not scroll any more.
  lv->SSendMessage(WM_TIMER2, SMCListViewEx::LV_AUTOSCROLL_TIMER);
  EXPECT_EQ(lv->GetScrollPos(TRUE), pos);
  // The button-up still comes after the band has ended and must not disturb the next one, which
  // has to get its timer started afresh.
  Release(lv, kHeight + 10);
  Press(lv, RowY(1));
  MoveTo(lv, RowY(2));
  EXPECT_TRUE(lv->IsAutoScrollRunning());
  Release(lv, RowY(2));
}

TEST_F(SMCListViewExTest, LosingTheFocusDuringADragDropsNothing) {
  SMCListViewEx* lv = MakeList(10, "canSwapItem=\"1\"");
  Click(lv, RowY(1));
  ClockedListView::s_now += 1000;
  Press(lv, RowY(1), MK_LBUTTON, 120);
  ClockedListView::s_now += 150;
  MoveTo(lv, RowY(3));
  ASSERT_TRUE(lv->IsSwapping());
  // The drag is given up, not completed: the button is let go here, and the release that follows
  // must not reach the adapter as a drop.
  lv->SSendMessage(WM_KILLFOCUS);
  EXPECT_FALSE(lv->IsSwapping());
  EXPECT_FALSE(lv->GetItemPanel(1)->FindChildByName(L"row_1")->GetState() & WndState_PushDown);
  Release(lv, RowY(3));
  EXPECT_TRUE(m_adapter->drops.empty());
}

struct BarCase {
  const char* attrs;
  int rows;
  int colWidth;
  bool vertical;
  bool horizontal;
};

// Below the header there are 100 pixels: three rows take 63 and fit, thirty do not. Both "0" and
// "false" switch a bar off, and each switch works on its own direction.
TEST_F(SMCListViewExTest, ScrollBarsShowOnlyWhereContentOverflowsAndTheSwitchAllows) {
  const BarCase cases[] = {
      {"", 3, 90, false, false},
      {"", 30, 90, true, false},
      {"", 3, 150, false, true},
      {"", 30, 150, true, true},
      {"hscrollshow=\"0\"", 30, 150, true, false},
      {"hscrollshow=\"false\"", 3, 150, false, false},
      {"vscrollshow=\"0\"", 30, 90, false, false},
      {"vscrollshow=\"0\" hscrollshow=\"0\"", 30, 150, false, false},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attrs << " rows " << c.rows << " columns of " << c.colWidth);
    SMCListViewEx* lv = MakeList(c.rows, c.attrs, c.colWidth);
    EXPECT_EQ(lv->HasScrollBar(TRUE) != FALSE, c.vertical);
    EXPECT_EQ(lv->HasScrollBar(FALSE) != FALSE, c.horizontal);
    if (!c.vertical) {
      // One wheel notch downwards. A bar switched off also means no scrolling, even with thirty
      // rows to show.
      lv->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(40, 60));
      EXPECT_EQ(lv->GetScrollPos(TRUE), 0) << "nothing scrolls without a bar";
    }
    m_adapter = nullptr;
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
  }
}

TEST_F(SMCListViewExTest, DataSetShrinkingBelowTheCurrentItemClearsItWithoutEvents) {
  SMCListViewEx* lv = MakeList(10);
  lv->SetSel(3);
  EXPECT_EQ(lv->GetSel(), 3);
  m_host.ClearEvents();
  // SetCount alone tells nobody; the view learns of the loss from the notification below. Item 3
  // is the first index past the new end, so it is the smallest shrink that matters.
  m_adapter->SetCount(3);
  m_adapter->notifyDataSetChanged();
  EXPECT_EQ(lv->GetSel(), -1);
  EXPECT_EQ(m_host.Count(EventLVSelChanging::EventID), 0);
  EXPECT_EQ(m_host.Count(EventLVSelChanged::EventID), 0);
  EXPECT_EQ(lv->GetVisibleRowCount(), 3);
  EXPECT_FALSE(lv->HasScrollBar(TRUE));
}

TEST_F(SMCListViewExTest, CancelledSelChangingKeepsTheCurrentItemAndSelection) {
  SMCListViewEx* lv = MakeList(10);
  // Selected before the handler is subscribed, since afterwards every change would be refused.
  lv->SetSel(2);
  lv->GetEventSet()->subscribeEvent(EventLVSelChanging::EventID, Subscriber(&CancelSelChanging, nullptr));
  lv->SetSel(5);
  EXPECT_EQ(lv->GetSel(), 2);
  // The refusal must come before the adapter is told, or its selection would differ from the
  // view's current item.
  EXPECT_EQ(m_adapter->Selection(), std::vector<int>({2}));
}

TEST_F(SMCListViewExTest, RecycledRowsKeepNoStateOfTheRowTheyShowedBefore) {
  SMCListViewEx* lv = MakeList(30);
  Click(lv, RowY(0));
  Mouse(lv, WM_MOUSEMOVE, 40, RowY(0));  // row 0 hovered
  Repaint();
  // The panel's address is kept to recognise it later, when it shows another item.
  SItemPanel* first = lv->GetItemPanel(0);
  ASSERT_TRUE(first->GetState() & WndState_Check);
  ASSERT_TRUE(first->GetState() & WndState_Hover);
  const int fillsBefore = m_adapter->fills;
  // Row 0 scrolls out into its bin, then serves one of the rows further down.
  lv->OnScroll(TRUE, SB_THUMBPOSITION, kStride);
  EXPECT_EQ(lv->GetItemPanel(0), nullptr);
  // Ten strides of 21 bring item 10 to the top. The adapter still has only item 0 selected, so a
  // check state on any of these rows could only be a leftover.
  lv->OnScroll(TRUE, SB_THUMBPOSITION, 10 * kStride);
  Repaint();
  EXPECT_EQ(lv->GetFirstVisibleIndex(), 10);
  EXPECT_GT(m_adapter->fills, fillsBefore);
  bool reused = false;
  for (int i = 10; i < 10 + lv->GetVisibleRowCount(); ++i) {
    SItemPanel* row = lv->GetItemPanel(i);
    ASSERT_NE(row, nullptr) << i;
    // Without at least one reuse of the first panel the state checks here would prove nothing, so
    // it is tracked and expected after the loop.
    reused |= row == first;
    EXPECT_EQ(row->GetState() & (WndState_Check | WndState_Hover | WndState_PushDown), 0u) << i;
    EXPECT_EQ(m_adapter->filled[row], i) << "row " << i << " was filled for its own item";
    EXPECT_TRUE(row->IsVisible());
  }
  EXPECT_TRUE(reused) << "the row scrolled out serves another item";
  EXPECT_EQ(lv->GetItemPanel(0), nullptr);
  // Scrolling back shows row 0 selected again, from the adapter.
  lv->OnScroll(TRUE, SB_TOP, 0);
  Repaint();
  EXPECT_TRUE(lv->GetItemPanel(0)->GetState() & WndState_Check);
}

TEST_F(SMCListViewExTest, ColumnsPlaceEachRowCellUnderItsHeaderItem) {
  SMCListViewEx* lv = MakeList(3);
  SItemPanel* row = lv->GetItemPanel(1);
  ASSERT_NE(row, nullptr);
  // Cell rectangles are relative to their row, while GetItemRect gives the row's place in the
  // view: row 1 starts at 20 + 21 = 41.
  EXPECT_EQ(row->FindChildByName(L"row_0")->GetWindowRect(), CRect(0, 0, 90, 20));
  EXPECT_EQ(row->FindChildByName(L"row_1")->GetWindowRect(), CRect(90, 0, 180, 20));
  CRect rc;
  EXPECT_EQ(row->GetItemRect(), CRect(0, kHeader + kStride, 180, kHeader + kStride + 20));
  (void)rc;
  // Narrowing the first column moves the second cell from 90 to 60 but keeps its width of 90.
  lv->GetHeaderCtrl()->SetItemWidth(0, 60);
  EXPECT_EQ(row->FindChildByName(L"row_1")->GetWindowRect(), CRect(60, 0, 150, 20));
}

TEST_F(SMCListViewExTest, SetAdapterBeforeTheChildrenFailsAndDestroyingUnregisters) {
  SAutoRefPtr<SMCListViewEx> bare;
  bare.Attach(new SMCListViewEx);
  SAutoRefPtr<FakeAdapter> adapter;
  adapter.Attach(new FakeAdapter(3));
  // Refused because a bare view has no header or row template yet.
  EXPECT_FALSE(bare->SetAdapter(adapter));

  MakeList(5);
  EXPECT_EQ(m_adapter->filled.empty(), false);
  EXPECT_EQ(m_adapter->ObserverCount(), 1u);
  m_root->SSendMessage(WM_DESTROY);
  // The observer is gone right after WM_DESTROY, although m_root still holds a reference to the
  // tree.
  EXPECT_EQ(m_adapter->ObserverCount(), 0u);
  m_root = nullptr;
  // The adapter outlives the view: telling it must reach nobody.
  m_adapter->notifyDataSetChanged();
  m_adapter->notifyDataSetInvalidated();

  // A view released without WM_DESTROY lets go of its adapter too.
  SAutoRefPtr<FakeAdapter> kept = m_adapter;
  MakeList(5);
  EXPECT_EQ(m_adapter->ObserverCount(), 1u);
  m_root = nullptr;
  EXPECT_EQ(m_adapter->ObserverCount(), 0u);
  m_adapter->notifyDataSetChanged();
}

TEST_F(SMCListViewExTest, HeaderClickSortsOnlyWhenTheAdapterSays) {
  SMCListViewEx* lv = MakeList(5);
  SHeaderCtrl* header = lv->GetHeaderCtrl();
  // Fires the header's event directly, so neither the mouse nor the header's own hit test takes
  // part.
  auto click = [&](int item) {
    EventHeaderClick evt(header);
    evt.iItem = item;
    header->FireEvent(evt);
  };
  auto flagOf = [&](int item) {
    SHDITEM hi;
    // Only the sort flag is requested, so it is the only member read back.
    hi.mask = SHDI_SORTFLAG;
    header->GetItem(item, &hi);
    return hi.stFlag;
  };
  const int fills = m_adapter->fills;
  click(1);
  EXPECT_EQ(m_adapter->sortedColumns, std::vector<int>({1}));
  EXPECT_EQ(flagOf(1), ST_NULL);
  // The fill count shows that a refused sort costs no refill, while an accepted one must fetch the
  // rows again in their new order.
  EXPECT_EQ(m_adapter->fills, fills) << "nothing sorted, nothing refilled";
  m_adapter->sorts = true;
  click(1);
  EXPECT_EQ(flagOf(1), ST_UP);
  EXPECT_EQ(flagOf(0), ST_NULL);
  EXPECT_GT(m_adapter->fills, fills);
}

TEST_F(SMCListViewExTest, CurrentRowGetsItsFocusedChildBackWithTheViewsFocus) {
  SMCListViewEx* lv = MakeList(5);
  lv->SetSel(2);
  SItemPanel* row = lv->GetItemPanel(2);
  SWindow* button = row->FindChildByName(L"row_1");
  // The focus is set within the row panel, which keeps track of its own focused child.
  row->OnSetSwndFocus(button->GetSwnd());
  lv->SSendMessage(WM_KILLFOCUS);
  // The row gives its focus up with the view's, and the view has to remember the child to restore
  // it.
  EXPECT_EQ(row->GetFocus(), 0u);
  lv->SSendMessage(WM_SETFOCUS);
  EXPECT_EQ(row->GetFocus(), button->GetSwnd());
  // A row recycled for another item in between does not get the old child's focus.
  lv->SSendMessage(WM_KILLFOCUS);
  lv->SetSel(3);
  lv->SSendMessage(WM_SETFOCUS);
  EXPECT_EQ(lv->GetItemPanel(3)->GetFocus(), 0u);
}

TEST_F(SMCListViewExTest, KeysMoveTheCurrentItem) {
  SMCListViewEx* lv = MakeList(30);
  lv->SetSel(0);
  lv->SSendMessage(WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(lv->GetSel(), 1);
  lv->SSendMessage(WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(lv->GetSel(), 29);
  // Moving to the last item scrolls as far as the range goes.
  EXPECT_EQ(lv->GetScrollPos(TRUE), lv->GetScrollMaxPos(TRUE));
  lv->SSendMessage(WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(lv->GetSel(), 0);
  // At the first item the Up key has nowhere to go: the index stays 0 and does not become -1.
  lv->SSendMessage(WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(lv->GetSel(), 0);
}

struct BandFillCase {
  const char* attrs;
  uint32_t inside;  // premultiplied ARGB of a pixel inside the band, over a selected row
};

// The fill's alpha is the colour's alpha scaled by dropBkAlpha: 255 with 255 covers the row
// completely, and a zero in either leaves the selected row's colour untouched.
TEST_F(SMCListViewExTest, BandFillAlphaIsScaledByDropBkAlpha) {
  const BandFillCase cases[] = {
      {"colorDropBk=\"rgba(255,0,0,255)\" dropBkAlpha=\"255\"", 0xFFFF0000u},
      {"colorDropBk=\"rgba(255,0,0,255)\" dropBkAlpha=\"0\"", 0xFFD6E4FFu},
      {"", 0xFFD6E4FFu},  // the default colour has alpha 0: the band is invisible
  };
  for (const BandFillCase& c : cases) {
    SCOPED_TRACE(c.attrs);
    SMCListViewEx* lv = MakeList(5, c.attrs);
    Press(lv, RowY(1), MK_LBUTTON, 20);
    MoveTo(lv, RowY(3), 80);
    // Painted before the release, since the band is drawn only while it is active.
    SAutoRefPtr<IRenderTarget> rt = Paint(kWidth, kHeight);
    const auto* px = static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits());
    // The band runs from x 20 to 80 and from row 1 to row 3, so the pixel at x 50, y 72 is inside
    // it. The bitmap is kWidth pixels wide, which gives the index y * kWidth + x.
    EXPECT_EQ(px[RowY(2) * kWidth + 50], c.inside);
    Release(lv, RowY(3), 0, 80);
    m_adapter = nullptr;
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
  }
}

TEST_F(SMCListViewExTest, WithoutHeaderHeightTheRowsStartAtTheTop) {
  Build("<root><mclistviewex name=\"lv\" pos=\"0,0,-0,-0\"><header><items><item width=\"50\">A</item></items>"
        "</header><template itemHeight=\"20\"><text name=\"row_0\"/></template></mclistviewex></root>",
        kWidth, kHeight);
  SMCListViewEx* lv = Find<SMCListViewEx>(L"lv");
  m_adapter.Attach(new FakeAdapter(3));
  ASSERT_TRUE(lv->SetAdapter(m_adapter));
  // A header element without headerHeight takes no space, so the first row starts at 0 and not at
  // the usual 20.
  EXPECT_EQ(lv->GetHeaderHeight(), 0);
  EXPECT_EQ(lv->GetHeaderCtrl()->GetWindowRect().Height(), 0);
  EXPECT_EQ(lv->GetItemPanel(0)->GetItemRect().top, 0);
}

TEST_F(SMCListViewExTest, HeaderStripKeepsItsPixelHeightWhenTheUnitIsDp) {
  SLayoutSize::setDefUnit(SLayoutSize::dp);
  Build(ListXml("").c_str(), kWidth, kHeight);
  SMCListViewEx* lv = Find<SMCListViewEx>(L"lv");
  lv->SSendMessage(UM_SETSCALE, 150);
  m_root->UpdateChildrenPosition();
  EXPECT_EQ(lv->GetHeaderHeight(), 30);
  // 20 dp at 150 % are 30 pixels. The strip must get that number as pixels; scaled a second time
  // it would be 45.
  EXPECT_EQ(lv->GetHeaderCtrl()->GetWindowRect().Height(), 30);
}

// Through a real host window: its hit test and capture route the pointer, its timers drive the
// band's auto-scroll.
TEST_F(SMCListViewExTest, OnAHostWindowTheBandScrollsOnTimerTicksAndLetsGoOfTheCapture) {
  SHostWnd host(L"LAYOUT:LIST_HOST");
  ASSERT_TRUE(host.Create());
  host.UpdateLayout();
  auto* lv = host.GetRoot()->FindChildByName2<SMCListViewEx>(L"lv");
  ASSERT_NE(lv, nullptr);
  m_adapter.Attach(new FakeAdapter(30));
  ASSERT_TRUE(lv->SetAdapter(m_adapter));
  const HWND hwnd = host.GetHwnd();
  // Sent to the window and not to the view, so the host has to find the view under the point
  // itself and keep routing to it by capture once the pointer is outside.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, RowY(1)));
  EXPECT_TRUE(lv->IsBandActive());
  EXPECT_EQ(lv->GetCapture(), lv->GetSwnd());
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, kHeight + 20));
  // Runs the message loop so that real timer ticks arrive, until three lines of 20 have scrolled
  // or five seconds are over.
  EXPECT_TRUE(uiexttest::PumpUntil([&] { return lv->GetScrollPos(TRUE) >= 3 * 20; }, 5000));
  EXPECT_EQ(m_adapter->Selection().front(), 1);
  EXPECT_EQ(m_adapter->Selection().back(), lv->GetFirstVisibleIndex() + lv->GetVisibleRowCount() - 1);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(40, kHeight + 20));
  EXPECT_FALSE(lv->IsBandActive());
  EXPECT_EQ(lv->GetCapture(), 0u);
  const int pos = lv->GetScrollPos(TRUE);
  // The condition never holds, so messages are pumped for the full 100 ms, time in which a timer
  // left running could still scroll.
  uiexttest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(lv->GetScrollPos(TRUE), pos) << "the timer stopped with the band";
  // The adapter belongs to the fixture and outlives this local host, so the two are separated
  // before the window goes.
  lv->SetAdapter(nullptr);
  host.DestroyWindow();
}

// The conversion page's look: 30 rows, some selected, one hovered, a band being dragged.
TEST_F(SMCListViewExTest, RendersThirtyRowsInSeveralStates) {
  SLayoutSize::setDefUnit(SLayoutSize::dp);  // as the program runs
  for (int scale : {100, 150}) {
    const int w = 520 * scale / 100, h = 360 * scale / 100;
    std::string xml =
        "<root colorBkgnd=\"#FFFFFF\"><mclistviewex name=\"lv\" pos=\"0,0,-0,-0\" headerHeight=\"30\" sbWid=\"8\" "
        "colorDropBk=\"rgba(60,120,240,255)\" dropBkAlpha=\"60\" dividerSkin=\"skin_list_divider\" hscrollshow=\"0\">"
        "<header name=\"hdr\" fixWidth=\"1\" itemSkin=\"skin_header\" colorText=\"#555555\"><items>"
        "<item width=\"330\">文件名称</item><item width=\"170\">操作</item></items></header>"
        "<template itemHeight=\"32\"><text name=\"row_0\" colorText=\"#333333\" padding=\"10,0,0,0\"/>"
        "<window name=\"row_1\"><button name=\"btn\" pos=\"20,6\" size=\"64,20\" skin=\"skin_btn\" colorText=\"#FFFFFF\">打开</button>"
        "</window></template></mclistviewex></root>";
    Build(xml.c_str(), w, h);
    SMCListViewEx* lv = Find<SMCListViewEx>(L"lv");
    // The scale is set before the adapter is attached, so the header height and row stride read
    // below are already the scaled ones.
    lv->SSendMessage(UM_SETSCALE, scale);
    m_root->Move(0, 0, w, h);
    m_root->UpdateChildrenPosition();
    m_adapter.Attach(new FakeAdapter(30));
    ASSERT_TRUE(lv->SetAdapter(m_adapter));
    const int header = lv->GetHeaderHeight();
    // Asked from the locator because the rows grow with the scale; the constant kStride holds for
    // the 100 % layout only.
    const int stride = lv->GetItemLocator()->GetItemHeight(0) + lv->GetItemLocator()->GetDividerSize();
    EXPECT_EQ(header, 30 * scale / 100);
    auto rowY = [&](int i) { return header + i * stride + stride / 2; };
    auto save = [&](const char* what) {
      SAutoRefPtr<IRenderTarget> rt = Paint(w, h);
      IBitmap* bmp = rt->GetBitmap();
      // QImage uses the bitmap's memory without copying it, so rt has to stay alive until the file
      // is written.
      QImage image(static_cast<const uchar*>(bmp->GetPixelBits()), bmp->Width(), bmp->Height(),
                   QImage::Format_ARGB32_Premultiplied);
      const std::string path = "mclistviewex-" + std::string(what) + "-" + std::to_string(scale) + ".png";
      EXPECT_TRUE(image.save(QString::fromStdString(path)));
    };
    // Rows 1 to 2 by a band, row 4 added with Ctrl, row 6 under the pointer.
    Press(lv, rowY(1));
    MoveTo(lv, rowY(2));
    Release(lv, rowY(2));
    Click(lv, rowY(4), MK_LBUTTON | MK_CONTROL);
    Mouse(lv, WM_MOUSEMOVE, 100, rowY(6));
    EXPECT_EQ(m_adapter->Selection(), std::vector<int>({1, 2, 4}));
    save("states");
    // A band being dragged from row 7.
    Press(lv, rowY(7), MK_LBUTTON, 60 * scale / 100);
    // The x positions are scaled along with the window, so the band covers the same part of the
    // picture at both scales.
    MoveTo(lv, rowY(9), 380 * scale / 100);
    save("band");
    // Rounded up, since a row cut off at the bottom counts as visible. In the 200 x 120 view the
    // same sum would be (100 + 20) / 21 = 5, the fifth row being cut.
    EXPECT_EQ(lv->GetVisibleRowCount(), (h - header + stride - 1) / stride);
    Release(lv, rowY(9));
    m_adapter = nullptr;
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
  }
}

}  // namespace
