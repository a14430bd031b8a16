/*
 * Drives a single row through frame events, with a stub container in place of a list view. Points
 * enter in the container's coordinates, have the row's origin subtracted and reach a recording
 * child in row coordinates, while capture requests travel the other way, from child to row to
 * container. The stub also counts calls that arrive after the row's own destructor has finished,
 * so teardown order is tested as well as input.
 */
#include "soui/SItemPanel.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

// A view of one row at (50, 100), 200 x 40.
class OneRowView : public IItemContainer {
 public:
  void OnItemSetCapture(SItemPanel* row, BOOL capture) override {
    Check(row);
    captured = capture;
  }
  BOOL OnItemGetRect(const SItemPanel* row, CRect& rc) const override {
    Check(row);
    rc = CRect(50, 100, 250, 140);
    return TRUE;
  }
  BOOL IsItemRedrawDelay() const override { return TRUE; }
  void OnItemRequestRelayout(SItemPanel* row) override {
    Check(row);
    ++relayouts;
  }
  BOOL captured = FALSE;
  int relayouts = 0;
  // Mutable because OnItemGetRect is const and still has to count.
  mutable int callsFromAHalfDestroyedRow = 0;

 private:
  // While ~SWindow runs, the row is a plain window: its row parts are gone.
  void Check(const SItemPanel* row) const {
    // The upcast is needed: a dynamic_cast from a type to itself does no runtime check. From
    // SWindow it looks at the current dynamic type, which is no longer SItemPanel once the base
    // destructor is running.
    if (!dynamic_cast<const SItemPanel*>(static_cast<const SWindow*>(row))) ++callsFromAHalfDestroyedRow;
  }
};

class Recorder : public SWindow {
  SOUI_CLASS_NAME(Recorder, SWindow, L"recorder")

 public:
  std::vector<CPoint> downs;

 protected:
  void OnLButtonDown(UINT, CPoint pt) {
    downs.push_back(pt);
    SetCapture();
  }
  SOUI_MSG_MAP_BEGIN()
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
  SOUI_MSG_MAP_END()
};

class SItemPanelTest : public souitest::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // Registered before the panel is created, because creating it builds the recorder element of
    // the template.
    App()->TplRegisterFactory<Recorder>();
    Build(R"(<root/>)", 400, 300);
    pugi::xml_document doc;
    doc.load_string(R"(<template><recorder name="cell" pos="20,5,60,35"/></template>)");
    // Attach takes over the reference that Create returns without adding one, so clearing m_panel
    // later really destroys the row.
    m_panel.Attach(SItemPanel::Create(m_root, doc.first_child(), &m_view));
    m_panel->SetRowSize(200, 40);
    m_panel->SetItemIndex(7);
  }
  void TearDown() override {
    // The row is released while the root window and m_view, which it calls on its way down, still
    // exist.
    m_panel = nullptr;
    ControlFixture::TearDown();
  }
  OneRowView m_view;
  SAutoRefPtr<SItemPanel> m_panel;
};

TEST_F(SItemPanelTest, ChildrenSeePointsRelativeToTheRow) {
  auto* cell = static_cast<Recorder*>(m_panel->FindChildByName(L"cell"));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->GetWindowRect(), CRect(20, 5, 60, 35));
  m_panel->DoFrameEvent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 120));  // row point (30, 20)
  ASSERT_EQ(cell->downs.size(), 1u);
  EXPECT_EQ(cell->downs[0], CPoint(30, 20));
  // The child captured the mouse: the row asks its view, and later presses go to the child.
  EXPECT_TRUE(m_view.captured);
  // (240, 135) minus the row origin (50, 100) is (190, 35), far outside the cell's columns 20 to
  // 60. Only the capture can bring this press to the cell.
  m_panel->DoFrameEvent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, 135));
  EXPECT_EQ(cell->downs.size(), 2u);
  EXPECT_EQ(cell->downs[1], CPoint(190, 35));
}

TEST_F(SItemPanelTest, PressesFireTheClickEventToTheView) {
  std::vector<UINT> msgs;
  std::vector<LPARAM> indexes;
  m_root->GetEventSet()->addEvent(EventItemPanelClick::EventID, EventItemPanelClick::EventName());
  // The handler sits on the root, not on the row, so it runs only if the row's event travels up;
  // the sender is still the row and gives the index.
  m_root->SubscribeEvent(EventItemPanelClick::EventID, StdFunctionSlot([&](EventArgs* e) {
    msgs.push_back(static_cast<EventItemPanelClick*>(e)->uMsg);
    indexes.push_back(static_cast<SItemPanel*>(e->sender)->GetItemIndex());
    return TRUE;
  }, &msgs));
  // Row point (10, 10) is left of the cell, so the row handles the press itself. The later move
  // must add no click.
  m_panel->DoFrameEvent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 110));
  m_panel->DoFrameEvent(WM_LBUTTONUP, 0, MAKELPARAM(60, 110));
  m_panel->DoFrameEvent(WM_MOUSEMOVE, 0, MAKELPARAM(61, 110));
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(indexes, (std::vector<LPARAM>{7, 7}));
}

TEST_F(SItemPanelTest, StateBitsAndHoverInsideTheRow) {
  m_panel->ModifyItemState(WndState_Check, 0);
  EXPECT_TRUE(m_panel->GetState() & WndState_Check);
  // The first argument adds bits and the second removes them, so one call swaps check for hover.
  m_panel->ModifyItemState(WndState_Hover, WndState_Check);
  EXPECT_EQ(m_panel->GetState() & (WndState_Hover | WndState_Check), static_cast<DWORD>(WndState_Hover));
  SWindow* cell = m_panel->FindChildByName(L"cell");
  m_panel->DoFrameEvent(WM_MOUSEMOVE, 0, MAKELPARAM(80, 120));
  EXPECT_EQ(m_panel->GetHover(), cell->GetSwnd());
  EXPECT_TRUE(cell->GetState() & WndState_Hover);
  m_panel->OnFrameMouseLeave();
  EXPECT_FALSE(cell->GetState() & WndState_Hover);
}

TEST_F(SItemPanelTest, ARowBeingDestroyedReachesItsViewOnlyWhileItIsWhole) {
  // The child holds the capture: taking it down releases the view's capture too.
  m_panel->DoFrameEvent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 120));
  ASSERT_TRUE(m_view.captured);
  m_panel = nullptr;  // the last reference
  EXPECT_FALSE(m_view.captured);
  EXPECT_EQ(m_view.callsFromAHalfDestroyedRow, 0);
}

}  // namespace
