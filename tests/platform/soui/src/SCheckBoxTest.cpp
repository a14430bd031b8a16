/*
 * Checks that a check box changes its state and fires a command on a full click or on Space, and
 * how its wrapped width is made up.
 */
#include "soui/SCheckBox.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SCheckBoxTest : public souitest::ControlFixture {};

TEST_F(SCheckBoxTest, ClickAndSpaceToggleAndFireCommands) {
  Build(R"(<root><check name="c" pos="10,10,150,30" text="创建子文件夹" checked="1"/></root>)");
  auto* c = Find<SCheckBox>(L"c");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsChecked());
  Click(c, 15, 15);
  EXPECT_FALSE(c->IsChecked());
  Key(c, VK_SPACE);
  EXPECT_TRUE(c->IsChecked());
  // One command for the click and one for the key: the state went from 1 to 0 and back to 1.
  EXPECT_EQ(m_host.Count(EVT_CMD), 2);
}

TEST_F(SCheckBoxTest, PressReleasedOutsideKeepsTheState) {
  Build(R"(<root><check name="c" pos="10,10,150,30" text="x"/></root>)");
  auto* c = Find<SCheckBox>(L"c");
  ASSERT_TRUE(c);
  Mouse(c, WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
  // The point lies outside the 10,10,150,30 box, so the press is dropped without a toggle or a
  // command.
  Mouse(c, WM_LBUTTONUP, 250, 150);
  EXPECT_FALSE(c->IsChecked());
  EXPECT_EQ(m_host.Count(EVT_CMD), 0);
}

TEST_F(SCheckBoxTest, WrapWidthHoldsTheBoxAndTheText) {
  Build(R"(<root><check name="c" pos="0,0" skin="skin_btn4" text="abc"/><text name="t" pos="0,50" text="abc"/></root>)");
  auto* c = Find<SCheckBox>(L"c");
  ASSERT_TRUE(c);
  CRect text = m_root->FindChildByName(L"t")->GetWindowRect();
  // The text's width, measured by a text control with the same string, plus the 10-pixel box frame
  // and a gap of 4.
  EXPECT_EQ(c->GetWindowRect().Width(), text.Width() + 10 + 4);
  EXPECT_GE(c->GetWindowRect().Height(), 10);
}

}  // namespace
