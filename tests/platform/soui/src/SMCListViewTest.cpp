/*
 * Checks that a multi-column list lays its cells out under the header's columns, and that header
 * changes, title clicks and sideways scrolling carry through. View() builds the list from XML and
 * gives it a ten-row adapter, and the tests read rectangles back from the row panels. Cells meet
 * their columns by name, so the names from the adapter and those in the row template have to
 * agree.
 */
#include "soui/SMCListView.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class TwoColumnAdapter : public SMcAdapterBase {
 public:
  int getCount() override { return 10; }
  void getView(int, SWindow* pItem, pugi::xml_node xmlTemplate) override {
    // A panel may come in already filled; expanding the template again would double its cells.
    if (pItem->GetChildrenCount() == 0) pItem->CreateChildren(xmlTemplate);
  }
  SStringW GetColumnName(int iCol) const override { return iCol == 0 ? L"col_name" : L"col_size"; }
  bool OnSort(int iCol, UINT*, int nCols) override {
    sorted.push_back({iCol, nCols});
    return true;
  }
  std::vector<std::pair<int, int>> sorted;
};

class SMCListViewTest : public souitest::ControlFixture {
 protected:
  SMCListView* View() {
    Build(R"(<root><mclistview name="mc" pos="0,0,300,124" headerHeight="24" sbWid="10">
               <header fixWidth="0"><items><item width="120">名称</item><item width="80">大小</item></items></header>
               <template itemHeight="20"><text name="col_name" pos="0,0,10,10"/><text name="col_size" pos="0,0,10,10"/></template>
             </mclistview></root>)");
    SMCListView* mc = Find<SMCListView>(L"mc");
    m_adapter.Attach(new TwoColumnAdapter);
    EXPECT_TRUE(mc->SetAdapter(m_adapter));
    return mc;
  }
  void TearDown() override {
    // The tree goes first, so the list is released while the fixture still holds its adapter.
    m_root = nullptr;
    m_adapter = nullptr;
    ControlFixture::TearDown();
  }
  SAutoRefPtr<TwoColumnAdapter> m_adapter;
};

TEST_F(SMCListViewTest, RowsSitBelowTheHeaderWithCellsUnderTheirColumns) {
  SMCListView* mc = View();
  ASSERT_TRUE(mc->GetHeaderCtrl());
  EXPECT_EQ(mc->GetColumnCount(), 2);
  EXPECT_EQ(mc->GetListRect().top, 24);
  // 124 less the 24 of the header leaves 100 pixels, five rows of 20.
  EXPECT_EQ(mc->GetVisibleRowCount(), 5);
  SItemPanel* row = mc->GetItemPanel(1);
  ASSERT_TRUE(row);
  CPoint pt(130, 24 + 25);  // row 1, second column
  SItemPanel* hit = mc->HitTest(pt);
  EXPECT_EQ(hit, row);
  // Cell rectangles count from the row's own corner: top is 0 although row 1 starts at 24 + 20 =
  // 44 in the list.
  EXPECT_EQ(row->FindChildByName(L"col_name")->GetWindowRect(), CRect(0, 0, 120, 20));
  EXPECT_EQ(row->FindChildByName(L"col_size")->GetWindowRect(), CRect(120, 0, 200, 20));
}

TEST_F(SMCListViewTest, HeaderChangesMoveTheCellsAndClicksSort) {
  SMCListView* mc = View();
  SHeaderCtrl* header = mc->GetHeaderCtrl();
  header->SetItemWidth(0, 150);
  SItemPanel* row = mc->GetItemPanel(0);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->FindChildByName(L"col_size")->GetWindowRect(), CRect(150, 0, 230, 20));
  CRect title = header->GetItemRect(1);
  Click(header, title.CenterPoint().x, title.CenterPoint().y);
  // Column 1 was clicked while there were two columns; the third is inserted later.
  EXPECT_EQ(m_adapter->sorted, (std::vector<std::pair<int, int>>{{1, 2}}));
  // Columns wider than the view scroll sideways together with the header.
  mc->InsertColumn(-1, L"宽", 300, 0);
  // 150 + 80 + 300 = 530 pixels of columns in a view of 300.
  EXPECT_TRUE(mc->HasScrollBar(FALSE));
  mc->OnScroll(FALSE, SB_THUMBTRACK, 100);
  EXPECT_EQ(header->GetWindowRect().left, -100);
}

}  // namespace
