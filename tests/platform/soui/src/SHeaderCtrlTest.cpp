/*
 * Tests the header control's item layout, edge dragging, sorting, reordering and scaling. Items
 * have a fixed index and a separate display order, and their rectangles follow from the widths of
 * the visible items before them. A slot logs event ids and the widths reported during a drag, so
 * the tests can check the order of events as well as the final layout.
 */
#include "soui/SHeaderCtrl.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SHeaderCtrlTest : public souitest::ControlFixture {
 protected:
  // Builds a header with items of 100, 80 and 60 pixels, 240 in total. The attrs text goes into
  // the element, so a test can switch options on.
  SHeaderCtrl* Header(const char* attrs = "") {
    std::string xml = std::string(R"(<root><header name="h" pos="0,0,400,24" )") + attrs + "/></root>";
    Build(xml.c_str(), 400, 100);
    SHeaderCtrl* h = Find<SHeaderCtrl>(L"h");
    h->InsertItem(-1, L"文件名", 100, ST_NULL, 1);
    h->InsertItem(-1, L"大小", 80, ST_NULL, 2);
    h->InsertItem(-1, L"状态", 60, ST_NULL, 3);
    // Subscribed after the three inserts, so their events are not in the log.
    for (int id : {18000, 18001, 18002, 18003, 18004}) {
      h->SubscribeEvent(id, StdFunctionSlot([this](EventArgs* e) {
        events.push_back(e->GetID());
        // The cast fits this id alone, as the other events are logged by id without a width.
        if (e->GetID() == 18001) widths.push_back(static_cast<EventHeaderItemChanging*>(e)->nWidth);
        return TRUE;
      }, this));
    }
    return h;
  }
  std::vector<int> events;
  std::vector<int> widths;
};

TEST_F(SHeaderCtrlTest, ItemsLieSideBySideInOrder) {
  SHeaderCtrl* h = Header();
  EXPECT_EQ(h->GetItemCount(), 3);
  EXPECT_EQ(h->GetTotalWidth(), 240);
  EXPECT_EQ(h->GetItemRect(1), CRect(100, 0, 180, 24));
  EXPECT_EQ(h->InsertItem(1, L"新", 20, ST_NULL, 9), 1);  // shows where it was inserted
  EXPECT_EQ(h->GetItemRect(1), CRect(100, 0, 120, 24));
  // The new item of 20 pushes the old second one from 100 to 120; that one keeps its width of 80.
  EXPECT_EQ(h->GetItemRect(2), CRect(120, 0, 200, 24));
  EXPECT_EQ(events, std::vector<int>{18004});
  // A hidden item keeps its index but takes no room: the next starts at 0 and the total is 260 -
  // 100 = 160.
  EXPECT_TRUE(h->SetItemVisible(0, FALSE));
  EXPECT_EQ(h->GetItemRect(1), CRect(0, 0, 20, 24));
  EXPECT_EQ(h->GetTotalWidth(), 160);
  EXPECT_TRUE(h->DeleteItem(1));
  // Index 1 is now the 80-pixel item, still at 0 because the item before it is hidden.
  EXPECT_EQ(h->GetItemRect(1), CRect(0, 0, 80, 24));
  // An index out of range and a negative width are refused.
  EXPECT_FALSE(h->DeleteItem(5));
  EXPECT_FALSE(h->SetItemWidth(0, -1));
}

TEST_F(SHeaderCtrlTest, DraggingTheEdgeResizesWithChangingThenChanged) {
  SHeaderCtrl* h = Header();
  Mouse(h, WM_LBUTTONDOWN, 101, 10, MK_LBUTTON);  // the first item's right edge
  Mouse(h, WM_MOUSEMOVE, 131, 10, MK_LBUTTON);
  Mouse(h, WM_MOUSEMOVE, 151, 10, MK_LBUTTON);
  Mouse(h, WM_LBUTTONUP, 151, 10);
  EXPECT_EQ(h->GetItemWidth(0), 150);
  EXPECT_EQ(h->GetItemRect(1).left, 150);
  // The width grows by the distance from the press at 101: 30 pixels give 130, and 50 give 150.
  EXPECT_EQ(widths, (std::vector<int>{130, 150}));
  // Each move logs 18001 and then 18004; the release adds 18002.
  EXPECT_EQ(events, (std::vector<int>{18004, 18001, 18004, 18001, 18002}));
}

TEST_F(SHeaderCtrlTest, FixedWidthsClickAndSortInstead) {
  SHeaderCtrl* h = Header(R"(fixWidth="1" sortHeader="1")");
  Click(h, 101, 10);  // on the edge, but widths are fixed: a click on the second item
  EXPECT_EQ(h->GetItemWidth(0), 100);
  EXPECT_EQ(events, std::vector<int>{18000});
  SHDITEM item;
  // The mask tells GetItem which fields to fill in.
  item.mask = SHDI_SORTFLAG;
  ASSERT_TRUE(h->GetItem(1, &item));
  EXPECT_EQ(item.stFlag, ST_UP);
  Click(h, 120, 10);
  h->GetItem(1, &item);
  // The first click sorts up, and a second click on the same item turns it to down.
  EXPECT_EQ(item.stFlag, ST_DOWN);
}

TEST_F(SHeaderCtrlTest, DroppingOnAnotherItemSwapsOrders) {
  SHeaderCtrl* h = Header(R"(itemSwapEnable="1")");
  Mouse(h, WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  Mouse(h, WM_LBUTTONUP, 200, 10);  // over the third item
  EXPECT_EQ(events, (std::vector<int>{18003, 18004}));
  // Items keep their index, and only the order changes: the first now comes last, after 60 + 80 =
  // 140 pixels.
  EXPECT_EQ(h->GetOrderedItems(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(h->GetItemRect(0), CRect(140, 0, 240, 24));
}

TEST_F(SHeaderCtrlTest, ItemsFromTheLayout) {
  Build(R"(<root><header name="h" pos="0,0,400,24"><items><item width="120"> 名称 </item><item>b</item></items></header></root>)");
  SHeaderCtrl* h = Find<SHeaderCtrl>(L"h");
  ASSERT_EQ(h->GetItemCount(), 2);
  EXPECT_EQ(h->GetItemWidth(0), 120);
  // An item without a width gets 50.
  EXPECT_EQ(h->GetItemWidth(1), 50);
  SHDITEM item;
  item.mask = SHDI_TEXT;
  h->GetItem(0, &item);
  // The spaces around the text in the layout are dropped.
  EXPECT_EQ(item.strText.GetText(), SStringW(L"名称"));
}

TEST_F(SHeaderCtrlTest, DpiAwareWidthsFollowTheScale) {
  SHeaderCtrl* h = Header();
  SLayoutSize::setDefUnit(SLayoutSize::dp);  // as the program sets it
  // The last argument makes the width follow the scale: 40 at 150 percent is 60.
  h->InsertItem(-1, L"dp", 40, ST_NULL, 0, TRUE);
  m_root->SSendMessage(UM_SETSCALE, 150);
  EXPECT_EQ(h->GetItemWidth(0), 100);  // pixels stay pixels
  EXPECT_EQ(h->GetItemWidth(3), 60);
  // Set while the scale is 150, so 90 stands for 60 at scale 100, as the end of the test shows.
  EXPECT_TRUE(h->SetItemWidth(3, 90));
  m_root->SSendMessage(UM_SETSCALE, 100);
  EXPECT_EQ(h->GetItemWidth(3), 60);
}

}  // namespace
