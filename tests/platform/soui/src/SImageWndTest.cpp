/*
 * Lays out image controls through the shared fixture and checks two picture sources: a numbered
 * frame of a skin, and a bitmap assigned in code, which is rendered off-screen and read back by
 * pixel.
 */
#include "soui/SImageWnd.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SImageWndTest : public souitest::ControlFixture {};

TEST_F(SImageWndTest, WrapSizeIsOneSkinFrameAndAttributesAreRead) {
  Build(R"(<root><img name="i" pos="0,0" skin="skin_btn4" iconIndex="2" tile="1" keepAspect="1"/></root>)");
  auto* i = Find<SImageWnd>(L"i");
  ASSERT_TRUE(i);
  // The position gives only the left-top corner, so the size comes from the content.
  EXPECT_EQ(i->GetWindowRect().Size(), CSize(10, 10));
  EXPECT_EQ(i->GetIcon(), 2);
  EXPECT_TRUE(i->SetIcon(3));
  EXPECT_FALSE(i->SetIcon(4));  // the skin has four frames
  EXPECT_EQ(i->GetIcon(), 3);
}

TEST_F(SImageWndTest, ImageGivenInCodeIsKeptAndDrawn) {
  Build(R"(<root><img name="i" pos="0,0,20,10"/></root>)");
  auto* i = Find<SImageWnd>(L"i");
  ASSERT_TRUE(i);
  SAutoRefPtr<IBitmap> bitmap;
  ASSERT_TRUE(App()->GetRenderFactory()->CreateBitmap(&bitmap));
  std::vector<uint32_t> red(4 * 2, 0xFFFF0000);
  bitmap->Init(4, 2, red.data());
  i->SetImage(bitmap, kHigh_FilterLevel);
  EXPECT_EQ(i->GetImage(), bitmap);

  SAutoRefPtr<IRenderTarget> rt;
  ASSERT_TRUE(App()->GetRenderFactory()->CreateRenderTarget(&rt, 30, 20));
  rt->BeginDraw();
  m_root->RedrawRegion(rt, CRect(0, 0, 30, 20));
  rt->EndDraw();
  const auto* px = static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits());
  // The index is row * 30 + column. Column 18 is painted only if the 4-pixel-wide bitmap is
  // stretched; column 25 lies right of the control and keeps alpha 0.
  EXPECT_EQ(px[5 * 30 + 18], 0xFFFF0000u);  // stretched over 20 x 10
  EXPECT_EQ(px[5 * 30 + 25] >> 24, 0u);
}

}  // namespace
