/*
 * Builds icon controls from layout text and checks who owns an icon handle set from code and what
 * a source name that cannot be found leaves behind.
 */
#include "soui/SIconWnd.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ControlFixture.h"
#include "win/gdi.h"

namespace {

using namespace SOUI;

class SIconWndTest : public souitest::ControlFixture {};

TEST_F(SIconWndTest, IconHandedInStaysTheCallers) {
  Build(R"(<root><icon name="ic" pos="0,0"/></root>)");
  auto* ic = Find<SIconWnd>(L"ic");
  ASSERT_TRUE(ic);
  QImage image(16, 12, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  HICON icon = WinIconFromImage(image);
  ic->SetIcon(icon);
  EXPECT_EQ(ic->GetDesiredSize(300, 200), CSize(16, 12));
  // Destroying the control must leave the handle valid, so the size query still succeeds and the
  // test frees the icon itself.
  m_root->DestroyChild(ic);
  SIZE size{};
  EXPECT_TRUE(WinGetIconSize(icon, &size));
  DestroyIcon(icon);
}

TEST_F(SIconWndTest, MissingSourceLeavesNoIcon) {
  Build(R"(<root><icon name="ic" pos="0,0,20,20" src="NO_SUCH_ICON:16"/></root>)");
  auto* ic = Find<SIconWnd>(L"ic");
  ASSERT_TRUE(ic);
  EXPECT_EQ(ic->GetIcon(), nullptr);
}

}  // namespace
