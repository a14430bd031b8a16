/*
 * Checks the star control through injected mouse messages, its laid-out size and its painted
 * pixels. Most tests build one control with Make, which lets it size itself at x = 10, and then
 * read the chosen count or the window rectangle. Stars are 16 pixels wide for the normal skin, so
 * the expected numbers follow from star width, gap and margin.
 */
#include "uiext/SStarsRating.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

// Records where the stars go.
class ProbeStars : public SStarsRating {
 public:
  std::vector<CRect> fore, chosen;
  void PaintAll() {
    fore.clear();
    chosen.clear();
    SAutoRefPtr<IRenderTarget> rt;
    SApplication::getSingleton().GetRenderFactory()->CreateRenderTarget(&rt, 300, 60);
    SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  }
};

class SStarsRatingTest : public uiexttest::CtrlFixture {
 protected:
  // The size of -1,-1 leaves width and height to the control. Its left edge is at x = 10, so
  // pointer tests add 10 to an offset.
  SStarsRating* Make(const char* attrs) {
    std::string xml = std::string("<starsrating name=\"st\" pos=\"10,5\" size=\"-1,-1\" starfore=\"skin_star_empty\" ") + attrs + "/>";
    SWindow* root = Build(xml.c_str(), 300, 60);
    auto* st = root->FindChildByName2<SStarsRating>(L"st");
    EXPECT_TRUE(st);
    return st;
  }
};

TEST_F(SStarsRatingTest, PointerOffsetsChooseTheStarUnderIt) {
  SStarsRating* st = Make("starnums=\"5\" starchoosenums=\"5\" stargap=\"4\"");
  ASSERT_EQ(st->GetWindowRect().left, 10);
  struct Case {
    int offset;
    int chosen;
  };
  // Five 16-pixel stars with gap 4: a pitch of 20.
  const Case cases[] = {{0, 1}, {19, 1}, {20, 2}, {39, 2}, {55, 3}, {80, 5}, {99, 5}, {-5, 1}};
  // With integer steps of 20, offset 19 is still in the first step and 20 opens the second; 55
  // lies in 40 to 59, so star 3. The gap counts with the star on its left, and a position left of
  // the control still gives 1.
  for (const Case& c : cases) {
    Mouse(st, WM_MOUSEMOVE, 10 + c.offset, 10);
    EXPECT_EQ(st->GetChosenCount(), c.chosen) << "offset " << c.offset;
  }
  // Offset 40 sets the count to 3 first, so that an unchanged count can be told from a clamp to 5.
  // Offset 100 = 5 * 20 is the first position past the last step.
  Mouse(st, WM_MOUSEMOVE, 10 + 40, 10);
  Mouse(st, WM_MOUSEMOVE, 10 + 100, 10);  // beyond every star: unchanged
  EXPECT_EQ(st->GetChosenCount(), 3);
  Mouse(st, WM_MOUSEMOVE, 10 + 500, 10);
  EXPECT_EQ(st->GetChosenCount(), 3);
}

TEST_F(SStarsRatingTest, NoStarsNeverChange) {
  for (const char* n : {"0", "-2"}) {
    SStarsRating* st = Make((std::string("starnums=\"") + n + "\" starchoosenums=\"2\"").c_str());
    Mouse(st, WM_MOUSEMOVE, 12, 10);
    // The count of 2 from the attribute survives, although there are 0 or -2 stars to choose from.
    EXPECT_EQ(st->GetChosenCount(), 2) << n;
  }
}

TEST_F(SStarsRatingTest, DesiredSizeCountsStarsGapsAndMargins) {
  SStarsRating* st = Make("starnums=\"5\" stargap=\"4\" margin=\"1,2,3,4\"");
  // Five stars have four gaps: 80 + 16 + 4 = 100 wide. The margin reads left, top, right, bottom,
  // so 1 and 3 add to the width, 2 and 4 to the height of 22.
  EXPECT_EQ(st->GetWindowRect().Width(), 5 * 16 + 4 * 4 + 1 + 3);
  EXPECT_EQ(st->GetWindowRect().Height(), 16 + 2 + 4);
}

TEST_F(SStarsRatingTest, ClickIsTheWindowsCommand) {
  SWindow* root = Build(
      "<starsrating name=\"st\" id=\"1\" pos=\"0,0\" size=\"-1,-1\" starfore=\"skin_star_empty\" starnums=\"5\"/>", 300, 60);
  auto* st = root->FindChildByName2<SStarsRating>(L"st");
  ASSERT_TRUE(st);
  int commands = 0;
  st->SubscribeEvent(EVT_CMD, StdFunctionSlot([&commands](EventArgs*) {
    ++commands;
    return TRUE;
  }, &commands));
  Mouse(st, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Mouse(st, WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(commands, 1);
}

TEST_F(SStarsRatingTest, ChosenStarsOfAnotherSizeUseTheirOwn) {
  // Drawing places each row by its own skin; count the pixels of the big star's colour.
  SWindow* root = Build(
      "<starsrating name=\"st\" pos=\"0,0\" size=\"-1,-1\" starfore=\"skin_star_empty\" starchoose=\"skin_star_big\""
      " starnums=\"2\" starchoosenums=\"3\" stargap=\"4\"/>",
      300, 60);
  auto* st = root->FindChildByName2<SStarsRating>(L"st");
  ASSERT_TRUE(st);
  SAutoRefPtr<IRenderTarget> rt;
  App()->GetRenderFactory()->CreateRenderTarget(&rt, 300, 60);
  st->SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  const auto* bits = static_cast<const DWORD*>(rt->GetBitmap()->GetPixelBits());
  // Three chosen stars at a pitch of 24 even though only two stars exist; the third centre is x 58.
  auto alphaAt = [&](int x, int y) { return bits[y * 300 + x] >> 24; };
  // A pitch of 24 less the gap of 4 makes each big star 20 wide: the third spans 48 to 67. At x =
  // 80 nothing may be painted.
  EXPECT_GT(alphaAt(10, 10), 0u);
  EXPECT_GT(alphaAt(34, 10), 0u);
  EXPECT_GT(alphaAt(58, 10), 0u);
  EXPECT_EQ(alphaAt(80, 10), 0u);
}

}  // namespace
