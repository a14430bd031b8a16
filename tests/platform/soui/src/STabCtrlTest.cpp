/*
 * Checks that a tab control shows one page at a time, gives it the area below the title row, and
 * changes pages by index, by name or by a click on a title. Each test builds its control from XML,
 * reads the selection and then the visibility or rectangles of the pages.
 */
#include "soui/STabCtrl.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class STabCtrlTest : public souitest::ControlFixture {};

TEST_F(STabCtrlTest, OnePageShowsAndFillsTheArea) {
  Build(R"(<root><tabctrl name="tab" pos="0,0,-0,-0" curSel="1" tabHeight="0">
             <page name="home" title="首页"><window name="inner" pos="0,0,-0,-0"/></page>
             <page name="convert" title="转换"/>
           </tabctrl></root>)",
        400, 300);
  auto* tab = Find<STabCtrl>(L"tab");
  ASSERT_TRUE(tab);
  ASSERT_EQ(tab->GetItemCount(), 2);
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_FALSE(tab->GetItem(0)->IsVisible());
  EXPECT_TRUE(tab->GetItem(1)->IsVisible());
  // With a tabHeight of 0 there is no title row and the page gets the full 400 x 300.
  EXPECT_EQ(tab->GetItem(1)->GetWindowRect(), CRect(0, 0, 400, 300));

  EXPECT_TRUE(tab->SetCurSel(0));
  EXPECT_TRUE(tab->GetItem(0)->IsVisible());
  EXPECT_FALSE(tab->GetItem(1)->IsVisible());
  // This child sat on a hidden page at first; it must have its full size once the page is shown.
  EXPECT_EQ(m_root->FindChildByName(L"inner")->GetWindowRect(), CRect(0, 0, 400, 300));
  // An index outside 0..1 is refused and the current page stays.
  EXPECT_FALSE(tab->SetCurSel(2));
  EXPECT_FALSE(tab->SetCurSel(-1));
  EXPECT_EQ(tab->GetCurSel(), 0);
  // The string is matched with the page's name, not with its title.
  EXPECT_TRUE(tab->SetCurSel(L"convert"));
  EXPECT_EQ(tab->GetCurSel(), 1);
}

TEST_F(STabCtrlTest, HeaderRowTakesItsHeightAndClicksSelect) {
  Build(R"(<root><tabctrl name="tab" pos="0,0,-0,-0" tabHeight="30" tabWidth="60">
             <page title="a"/><page title="b"/><page title="c"/>
           </tabctrl></root>)",
        400, 300);
  auto* tab = Find<STabCtrl>(L"tab");
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_EQ(tab->GetItem(0)->GetWindowRect(), CRect(0, 30, 400, 300));
  // Tab 2 begins after two tabs of 60, at 120, which is why a press at x = 130 selects it.
  EXPECT_EQ(tab->GetTitleRect(2), CRect(120, 0, 180, 30));
  Mouse(tab, WM_LBUTTONDOWN, 130, 10, MK_LBUTTON);
  EXPECT_EQ(tab->GetCurSel(), 2);
  // Three tabs end at 180; the rest of the row selects nothing.
  Mouse(tab, WM_LBUTTONDOWN, 300, 10, MK_LBUTTON);  // no tab there
  EXPECT_EQ(tab->GetCurSel(), 2);
}

TEST_F(STabCtrlTest, OutOfRangeCurSelFallsBackToTheFirstPage) {
  Build(R"(<root><tabctrl name="tab" pos="0,0,100,100" curSel="7"><page/><page/></tabctrl></root>)");
  auto* tab = Find<STabCtrl>(L"tab");
  ASSERT_TRUE(tab);
  // 7 is out of range for two pages, and without the fallback no page would be visible.
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_TRUE(tab->GetItem(0)->IsVisible());
  EXPECT_FALSE(tab->GetItem(1)->IsVisible());
}

}  // namespace
