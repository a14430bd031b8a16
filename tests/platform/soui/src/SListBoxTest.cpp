/*
 * Exercises a list box of 20-pixel items through layout text, simulated mouse and keys, and direct
 * calls. The helper builds the list and subscribes to the changing and changed events, which
 * append to one shared log so that tests can compare both order and content. A test sets the
 * refuse member to veto one new selection. The other tests cover index upkeep, scrolling and the
 * life of an item's icon.
 */
#include "soui/SListBox.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ControlFixture.h"
#include "win/gdi.h"

namespace {

using namespace SOUI;

class SListBoxTest : public souitest::ControlFixture {
 protected:
  // A 100-pixel-high list of 20-pixel items.
  SListBox* List(const char* extra = "") {
    // The extra text lands inside the listbox start tag, so a test can add attributes such as
    // curSel. The handlers are attached after the build and do not log a selection made by the
    // layout.
    std::string xml = std::string(R"(<root><listbox name="l" pos="0,0,150,100" itemHeight="20" sbWid="10" )") + extra +
                      R"(><items><item text="甲" data="1"/><item text="乙" data="2"/><item text="丙"/></items></listbox></root>)";
    Build(xml.c_str());
    SListBox* l = Find<SListBox>(L"l");
    l->SubscribeEvent(EventLBSelChanging::EventID, StdFunctionSlot([this](EventArgs* e) {
      auto* c = static_cast<EventLBSelChanging*>(e);
      log.push_back({12000, c->nOldSel, c->nNewSel});
      // With the initial refuse value of -2 no selection is vetoed, since it equals neither an
      // item index nor the -1 for none.
      c->bCancel = c->nNewSel == refuse;
      return TRUE;
    }, this));
    l->SubscribeEvent(EventLBSelChanged::EventID, StdFunctionSlot([this](EventArgs* e) {
      auto* c = static_cast<EventLBSelChanged*>(e);
      log.push_back({12001, c->nOldSel, c->nNewSel});
      return TRUE;
    }, this));
    return l;
  }

  struct Entry {
    int id, oldSel, newSel;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> log;
  int refuse = -2;
};

TEST_F(SListBoxTest, ItemsFromTheLayoutWithTextAndData) {
  SListBox* l = List(R"(curSel="1")");
  ASSERT_EQ(l->GetCount(), 3);
  EXPECT_EQ(l->GetText(1), SStringW(L"乙"));
  EXPECT_EQ(l->GetItemData(1), 2);
  EXPECT_EQ(l->GetCurSel(), 1);
  EXPECT_EQ(l->FindString(-1, L"丙"), 2);
}

TEST_F(SListBoxTest, ClickSelectsWithChangingThenChangedAndCanBeRefused) {
  SListBox* l = List();
  // 25 / 20 puts the click in item 1.
  Click(l, 10, 25);
  EXPECT_EQ(l->GetCurSel(), 1);
  EXPECT_EQ(log, (std::vector<Entry>{{12000, -1, 1}, {12001, -1, 1}}));
  log.clear();
  refuse = 2;
  Click(l, 10, 45);
  EXPECT_EQ(l->GetCurSel(), 1);
  // A refused change logs the changing entry alone; the changed event must not follow.
  EXPECT_EQ(log, (std::vector<Entry>{{12000, 1, 2}}));
  Click(l, 10, 90);  // below the last item
  EXPECT_EQ(l->GetCurSel(), 1);
  l->SetCurSel(0);  // from code: no events
  // The one entry is still the refused change, so neither the click on empty space nor the call
  // from code added any.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(SListBoxTest, HotTrackSelectsOnButtonUpAndFiresTheCommand) {
  SListBox* l = List(R"(hotTrack="1")");
  Mouse(l, WM_MOUSEMOVE, 10, 45);
  Mouse(l, WM_LBUTTONDOWN, 10, 45, MK_LBUTTON);
  // With hot tracking the press alone selects nothing; the release at 45 / 20 picks item 2.
  EXPECT_EQ(l->GetCurSel(), -1);
  Mouse(l, WM_LBUTTONUP, 10, 45);
  EXPECT_EQ(l->GetCurSel(), 2);
  EXPECT_EQ(m_host.Count(EVT_CMD), 1);
}

TEST_F(SListBoxTest, InsertAndDeleteKeepTheSelectionOnItsItem) {
  SListBox* l = List(R"(curSel="1")");
  EXPECT_EQ(l->InsertString(0, L"new"), 0);
  // The new item at 0 pushes the selected one from 1 to 2; the selection follows the item, not the
  // index.
  EXPECT_EQ(l->GetCurSel(), 2);
  // An index past the end appends: four items are present, so the new one gets index 4.
  EXPECT_EQ(l->InsertString(99, L"end"), 4);
  EXPECT_TRUE(l->DeleteString(0));
  EXPECT_EQ(l->GetCurSel(), 1);
  // Item 1 is the selected one here, and deleting it leaves no selection instead of moving to a
  // neighbour.
  EXPECT_TRUE(l->DeleteString(1));
  EXPECT_EQ(l->GetCurSel(), -1);
  EXPECT_FALSE(l->DeleteString(7));
  l->DeleteAll();
  EXPECT_EQ(l->GetCount(), 0);
}

TEST_F(SListBoxTest, ScrollRangeFollowsTheItemsAndKeysKeepTheSelectionInView) {
  SListBox* l = List();
  EXPECT_FALSE(l->HasScrollBar(TRUE));  // 60 pixels of items in 100
  for (int i = 0; i < 7; ++i) l->AddString(L"more");
  EXPECT_TRUE(l->HasScrollBar(TRUE));
  EXPECT_EQ(l->GetScrollMaxPos(TRUE), 100);  // 200 pixels of items, 100 seen
  // The 10-pixel scroll bar comes out of the 150-pixel width.
  EXPECT_EQ(l->GetClientRect().Width(), 140);
  l->SetCurSel(0);
  Key(l, VK_END);
  EXPECT_EQ(l->GetCurSel(), 9);
  EXPECT_EQ(l->GetScrollPos(TRUE), 100);
  // The hit test adds the scroll position: (90 + 100) / 20 is item 9, while the same point
  // unscrolled is item 4.
  EXPECT_EQ(l->HitTest(CPoint(10, 90)), 9);
  Key(l, VK_HOME);
  EXPECT_EQ(l->GetScrollPos(TRUE), 0);
  EXPECT_EQ(l->HitTest(CPoint(10, 90)), 4);
}

TEST_F(SListBoxTest, AnItemsIconIsDestroyedWithIt) {
  SListBox* l = List();
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  auto* item = new LBITEM(l);
  item->hIcon = WinIconFromImage(image);
  // The handle is copied out first, because the item belongs to the list after the insert and is
  // gone after the delete.
  HICON icon = item->hIcon;
  l->InsertItem(0, item);
  SIZE size{};
  EXPECT_TRUE(WinGetIconSize(icon, &size));
  l->DeleteString(0);
  EXPECT_FALSE(WinGetIconSize(icon, &size));
}

}  // namespace
