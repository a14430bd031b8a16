/*
 * Sends one search edit a background-erase message with an offscreen target and reads back a
 * single pixel. The plain colour is sampled first as the reference, then the control goes through
 * results without text, text with results, and text without results. Only the state with both may
 * differ from the reference.
 */
#include "uiext/SSearchEdit.h"

#include <gtest/gtest.h>

#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

class SSearchEditTest : public uiexttest::CtrlFixture {
 protected:
  // The colour the background leaves in the middle of the edit's left padding.
  COLORREF Background(SSearchEdit* ed) {
    SAutoRefPtr<IRenderTarget> rt;
    App()->GetRenderFactory()->CreateRenderTarget(&rt, 100, 26);
    ed->SSendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(rt.get()));
    const auto* bits = static_cast<const DWORD*>(rt->GetBitmap()->GetPixelBits());
    // Row 13, column 3 of a 100-pixel-wide image is index 13 * 100 + 3 = 1303; the mask drops
    // alpha.
    return bits[13 * 100 + 3] & 0x00FFFFFF;
  }
};

TEST_F(SSearchEditTest, ResultSkinOnlyWithTextAndResults) {
  SWindow* root = Build(
      "<SearchEdit name=\"se\" pos=\"0,0\" size=\"100,26\" colorBkgnd=\"#102030\" HasSearchBkgSkin=\"skin_found\"/>", 100, 26);
  auto* ed = root->FindChildByName2<SSearchEdit>(L"se");
  ASSERT_TRUE(ed);
  const COLORREF plain = Background(ed);
  EXPECT_EQ(plain, 0x102030u);  // #102030 in the ARGB image
  ed->SetHasResults(TRUE);
  EXPECT_EQ(Background(ed), plain);  // no text yet
  ed->SetWindowText(L"png");
  EXPECT_NE(Background(ed), plain);
  ed->SetHasResults(FALSE);
  EXPECT_EQ(Background(ed), plain);
  EXPECT_TRUE(ed->IsClass(L"edit2"));
}

}  // namespace
