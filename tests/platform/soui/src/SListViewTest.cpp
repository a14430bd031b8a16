/*
 * Runs a list view over a 50-row adapter in a 200 x 100 window. The view asks the adapter to fill
 * a panel for each row in sight, reuses panels as it scrolls and finds rows through its locator.
 * The adapter counts its fill calls and remembers distinct panels, which lets the tests tell reuse
 * from creation and a single refresh from a full one. Selection, measured heights and the link
 * between a row and its view are covered too.
 */
#include "soui/SListView.h"

#include <gtest/gtest.h>

#include <set>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

// Rows of a text child; odd items are 40 pixels high when rows are measured.
class TextAdapter : public SAdapterBase {
 public:
  explicit TextAdapter(int count) : m_count(count) {}
  int getCount() override { return m_count; }
  void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) override {
    // A recycled panel already has its children, so the template is built once per panel, while
    // size and text must be set on every call because they still hold another row's values.
    if (pItem->GetChildrenCount() == 0) pItem->CreateChildren(xmlTemplate);
    // A width of -2 fills the parent. The height counts only when rows are measured; a fixed
    // itemHeight overrides it.
    pItem->SetAttribute(L"size", (position & 1) ? L"-2,40" : L"-2,20");
    SStringW text;
    text.Format(L"第 %d 行", position);
    pItem->FindChildByName(L"txt")->SetWindowText(text.c_str());
    ++views;
    panels.insert(pItem);
  }
  int m_count;
  int views = 0;
  std::set<SWindow*> panels;
};

class SListViewTest : public souitest::ControlFixture {
 protected:
  SListView* View(const char* tmplAttrs) {
    // The caller picks the mode here: itemHeight gives fixed rows, defHeight gives rows measured
    // one by one.
    std::string xml = std::string(R"(<root><listview name="lv" pos="0,0,200,100" sbWid="10"><template )") + tmplAttrs +
                      R"(><text name="txt" pos="0,0,-0,-0"/></template></listview></root>)";
    Build(xml.c_str());
    SListView* lv = Find<SListView>(L"lv");
    m_adapter.Attach(new TextAdapter(50));
    EXPECT_TRUE(lv->SetAdapter(m_adapter));
    return lv;
  }
  void TearDown() override {
    // Releasing the root takes the view down before the test lets go of its adapter.
    m_root = nullptr;
    m_adapter = nullptr;
    ControlFixture::TearDown();
  }
  SAutoRefPtr<TextAdapter> m_adapter;
};

TEST_F(SListViewTest, OnlyVisibleRowsExistAndAreRecycled) {
  SListView* lv = View(R"(itemHeight="20")");
  EXPECT_EQ(lv->GetVisibleRowCount(), 5);
  EXPECT_EQ(lv->GetScrollMaxPos(TRUE), 900);  // 1000 pixels of rows, 100 seen
  ASSERT_TRUE(lv->GetItemPanel(4));
  EXPECT_FALSE(lv->GetItemPanel(5));
  // 410 is 20 rows of 20 plus 10, so pixels 410 to 509 touch rows 20 to 25. That is six rows, the
  // most that can show at once and hence the limit on panels below.
  lv->OnScroll(TRUE, SB_THUMBTRACK, 410);  // item 20 half out at the top
  EXPECT_TRUE(lv->GetItemPanel(20));
  EXPECT_TRUE(lv->GetItemPanel(25));
  EXPECT_FALSE(lv->GetItemPanel(19));
  EXPECT_EQ(lv->GetItemPanel(25)->FindChildByName(L"txt")->GetWindowText(), SStringW(L"第 25 行"));
  EXPECT_LE(m_adapter->panels.size(), 6u);  // rows were reused, not made per item
}

TEST_F(SListViewTest, PressOnARowSelectsWithEventsThatCanRefuse) {
  SListView* lv = View(R"(itemHeight="20")");
  std::vector<std::pair<int, int>> changed;
  bool refuse = false;
  lv->SubscribeEvent(EventLVSelChanging::EventID, StdFunctionSlot([&](EventArgs* e) {
    static_cast<EventLVSelChanging*>(e)->bCancel = refuse;
    return TRUE;
  }, &refuse));
  lv->SubscribeEvent(EventLVSelChanged::EventID, StdFunctionSlot([&](EventArgs* e) {
    auto* c = static_cast<EventLVSelChanged*>(e);
    changed.push_back({c->iOldSel, c->iNewSel});
    return TRUE;
  }, &changed));
  Click(lv, 50, 45);  // row 2
  EXPECT_EQ(lv->GetSel(), 2);
  EXPECT_TRUE(lv->GetItemPanel(2)->GetState() & WndState_Check);
  refuse = true;
  // Row 3 is refused here, then reached by the Down key from row 2. The changed list therefore
  // holds {2, 3} once, from the key.
  Click(lv, 50, 65);
  EXPECT_EQ(lv->GetSel(), 2);
  refuse = false;
  Key(lv, VK_DOWN);
  EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{-1, 2}, {2, 3}}));
  EXPECT_FALSE(lv->GetItemPanel(2)->GetState() & WndState_Check);
}

TEST_F(SListViewTest, MeasuredRowsTakeTheirOwnHeights) {
  SListView* lv = View(R"(defHeight="20")");
  CRect rc;
  // Row 2 must be on screen, which means the rows above it have been measured as well.
  ASSERT_TRUE(lv->GetItemPanel(2));
  EXPECT_EQ(lv->GetItemLocator()->GetItemHeight(1), 40);
  // Row 0 is 20 high and row 1 is 40, so row 2 starts at 60.
  EXPECT_EQ(lv->GetItemLocator()->Item2Position(2), 60);
  CPoint pt(20, 70);
  SItemPanel* hit = lv->HitTest(pt);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->GetItemIndex(), 2);
  // HitTest rewrites the point it is given into row coordinates: 70 - 60 = 10.
  EXPECT_EQ(pt, CPoint(20, 10));
}

TEST_F(SListViewTest, AdapterChangesRefreshTheRows) {
  SListView* lv = View(R"(itemHeight="20")");
  m_adapter->m_count = 3;
  m_adapter->notifyDataSetChanged();
  EXPECT_EQ(lv->GetVisibleRowCount(), 3);
  EXPECT_FALSE(lv->HasScrollBar(TRUE));
  const int before = m_adapter->views;
  m_adapter->notifyItemDataChanged(1);
  // A change to one visible item must fill that row alone, not the other two.
  EXPECT_EQ(m_adapter->views, before + 1);
  m_adapter->notifyItemDataChanged(30);  // not shown: nothing to fill
  EXPECT_EQ(m_adapter->views, before + 1);
}

TEST_F(SListViewTest, ARowThatOutlivesItsViewNoLongerReachesIt) {
  SListView* lv = View(R"(itemHeight="20")");
  // This extra reference keeps the panel alive after the view has gone.
  SAutoRefPtr<SItemPanel> row = lv->GetItemPanel(1);
  ASSERT_TRUE(row);
  // The width is 200 less the 10-pixel scroll bar.
  EXPECT_EQ(row->GetItemRect(), CRect(0, 20, 190, 40));
  m_root = nullptr;  // takes the view down
  // The row must have lost its container by now. An empty rectangle and a null host window are its
  // answers without one, and Invalidate must not call into the destroyed view.
  EXPECT_TRUE(row->GetItemRect().IsRectEmpty());
  row->Invalidate();
  EXPECT_EQ(row->GetHostHwnd(), nullptr);
  row = nullptr;
}

}  // namespace

