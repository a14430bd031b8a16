/*
 * Steps a gifplayer control through a small three-frame skin by sending WM_TIMER2 by hand, so no
 * frame delay has to pass in real time. The fixture registers the player and its skin class, and
 * Spin() loads the skin that the tests hand to the control. Results are read from the current
 * frame, the playing state and the pixels of an off-screen render target.
 */
#include "soui/SGifPlayer.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SGifPlayerTest : public souitest::ControlFixture {
 protected:
  // As the program does at start-up: neither is a default object.
  void SetUp() override {
    ControlFixture::SetUp();
    App()->TplRegisterFactory<SGifPlayer>();
    App()->TplRegisterFactory<SSkinGif>();
  }
  // Three 8 x 8 frames (red, green, blue) of 50, 100 and 150 ms.
  SAutoRefPtr<SSkinGif> Spin() {
    SAutoRefPtr<SSkinGif> skin;
    // Attach takes over the reference that new already holds; a plain assignment would add a
    // second one that nobody releases.
    skin.Attach(new SSkinGif);
    EXPECT_EQ(skin->SetAttribute(L"src", L"GIF:spin3"), S_OK);
    return skin;
  }
};

TEST_F(SGifPlayerTest, SkinHoldsEveryFrameWithItsDelay) {
  SAutoRefPtr<SSkinGif> skin = Spin();
  ASSERT_EQ(skin->GetStates(), 3);
  EXPECT_EQ(skin->GetSkinSize().cx, 8);
  EXPECT_EQ(skin->GetFrameDelay(0), 50);
  EXPECT_EQ(skin->GetFrameDelay(2), 150);
  SAutoRefPtr<ISkinObj> big;
  // The scale is a percentage, so 8 pixels at 200 become 16. The scaled skin is a new object owned
  // by the caller, hence Attach.
  big.Attach(skin->Scale(200));
  EXPECT_EQ(big->GetSkinSize().cx, 16);
  SSkinGif missing;
  EXPECT_NE(missing.SetAttribute(L"src", L"GIF:nothing"), S_OK);
  EXPECT_EQ(missing.GetStates(), 0);
}

TEST_F(SGifPlayerTest, TimerStepsThroughTheFramesAndPaintsThem) {
  Build(R"(<root><gifplayer name="g" pos="0,0,8,8"/></root>)");
  auto* g = Find<SGifPlayer>(L"g");
  ASSERT_TRUE(g);
  SAutoRefPtr<SSkinGif> skin = Spin();
  g->SetGifSkin(skin);
  EXPECT_EQ(g->GetCurFrame(), 0);
  struct Case {
    int frame;
    uint32_t pixel;
  };
  // The skin starts on frame 0, so the first tick shows frame 1 and the third wraps round to 0.
  const Case cases[] = {{1, 0xFF00FF00u}, {2, 0xFF0000FFu}, {0, 0xFFFF0000u}};
  for (const Case& c : cases) {
    g->SSendMessage(WM_TIMER2, 1);
    EXPECT_EQ(g->GetCurFrame(), c.frame);
    SAutoRefPtr<IRenderTarget> rt;
    ASSERT_TRUE(App()->GetRenderFactory()->CreateRenderTarget(&rt, 8, 8));
    rt->BeginDraw();
    m_root->RedrawRegion(rt, CRect(0, 0, 8, 8));
    rt->EndDraw();
    // Index 4 * 8 + 4 = 36 is the pixel in column 4 of row 4, well inside the frame.
    EXPECT_EQ(static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits())[4 * 8 + 4], c.pixel) << c.frame;
  }
}

TEST_F(SGifPlayerTest, OnlyAGifSkinIsTaken) {
  Build(R"(<root><gifplayer name="g" pos="0,0,8,8"/></root>)");
  auto* g = Find<SGifPlayer>(L"g");
  ASSERT_TRUE(g);
  EXPECT_NE(g->SetAttribute(L"skin", L"skin_btn4"), S_OK);
  EXPECT_EQ(g->GetGifSkin(), nullptr);
}

// "autoStart" 0 waits for Start(); "repeat" N ends on the last frame of the N-th round.
TEST_F(SGifPlayerTest, AutoStartAndRepeatDecideWhenItPlays) {
  Build(R"(<root><gifplayer name="once" pos="0,0,8,8" repeat="1"/>)"
        R"(<gifplayer name="wait" pos="0,8,8,16" autoStart="0"/></root>)");
  auto* once = Find<SGifPlayer>(L"once");
  auto* wait = Find<SGifPlayer>(L"wait");
  ASSERT_TRUE(once && wait);
  SAutoRefPtr<SSkinGif> skin = Spin();
  once->SetGifSkin(skin);
  wait->SetGifSkin(skin);
  EXPECT_TRUE(once->IsPlaying());
  EXPECT_FALSE(wait->IsPlaying());
  std::vector<int> frames;
  for (int i = 0; i < 4; ++i) {
    once->SSendMessage(WM_TIMER2, 1);
    wait->SSendMessage(WM_TIMER2, 1);
    frames.push_back(once->GetCurFrame());
  }
  // One round ends on frame 2: the third tick stops the player instead of wrapping to 0, and the
  // fourth changes nothing. Both players share one skin, yet "wait" stays on 0, so the position
  // belongs to the player.
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 2}));
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_EQ(wait->GetCurFrame(), 0);
  wait->Start();
  EXPECT_TRUE(wait->IsPlaying());
  wait->SSendMessage(WM_TIMER2, 1);
  EXPECT_EQ(wait->GetCurFrame(), 1);
}

}  // namespace
