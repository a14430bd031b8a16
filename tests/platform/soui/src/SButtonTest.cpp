/*
 * Drives push buttons and image buttons with mouse and key messages and counts the commands that
 * reach the fake host. Messages go straight to the control, so a release outside its rectangle
 * still arrives at it, as it would under mouse capture.
 */
#include "soui/SButton.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SButtonTest : public souitest::ControlFixture {};

TEST_F(SButtonTest, ClickInsideFiresOneCommandAndOutsideNone) {
  Build(R"(<root><button name="b" pos="10,10,90,40" text="确定"/><imgbtn name="i" pos="100,10,140,40"/></root>)");
  auto* b = Find<SButton>(L"b");
  ASSERT_TRUE(b);
  Click(b, 20, 20);
  EXPECT_EQ(m_host.Count(EVT_CMD), 1);
  // Drops the first click's events, so the count below covers the second press alone.
  m_host.events.clear();
  Mouse(b, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  EXPECT_TRUE(b->GetState() & WndState_PushDown);
  Mouse(b, WM_LBUTTONUP, 200, 150);  // released elsewhere
  EXPECT_FALSE(b->GetState() & WndState_PushDown);
  EXPECT_EQ(m_host.Count(EVT_CMD), 0);
  // The release ends the capture even though no command was fired.
  EXPECT_EQ(m_host.capture, 0u);
}

TEST_F(SButtonTest, KeysPressTheFocusedButton) {
  Build(R"(<root><button name="b" pos="10,10,90,40" text="OK"/></root>)");
  auto* b = Find<SButton>(L"b");
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsFocusable());
  Key(b, VK_SPACE);
  Key(b, VK_RETURN);
  Key(b, 'A');
  // Space and Return give one command apiece, and the letter gives none.
  EXPECT_EQ(m_host.Count(EVT_CMD), 2);
}

TEST_F(SButtonTest, ImageButtonIsAButtonWithoutFocus) {
  Build(R"(<root><imgbtn name="i" pos="0,0" skin="skin_btn4"/></root>)");
  auto* i = Find<SImageButton>(L"i");
  ASSERT_TRUE(i);
  EXPECT_TRUE(i->IsClass(L"button"));
  EXPECT_FALSE(i->IsFocusable());
  // Wrap content: one frame of the 40 x 10 four-state skin.
  EXPECT_EQ(i->GetWindowRect().Size(), CSize(10, 10));
}

}  // namespace
