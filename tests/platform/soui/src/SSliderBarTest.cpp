#include "soui/SSliderBar.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class SSliderBarTest : public souitest::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // 210 pixels wide, a 10-pixel thumb: 200 pixels of travel for 1..201.
    Build(R"(<root><sliderbar name="s" pos="0,0,210,10" min="1" max="201" value="1"/></root>)");
    m_slider = Find<SSliderBar>(L"s");
    ASSERT_TRUE(m_slider);
    m_slider->SubscribeEvent(EventSliderPos::EventID, StdFunctionSlot([this](EventArgs* e) {
      positions.push_back(static_cast<EventSliderPos*>(e)->nPos);
      return TRUE;
    }, this));
  }

  SSliderBar* m_slider = nullptr;
  std::vector<int> positions;
};

TEST_F(SSliderBarTest, ClickOnTheTrackMovesThereAndTells) {
  Click(m_slider, 105, 5);  // the middle of the travel
  EXPECT_EQ(m_slider->GetValue(), 101);
  Click(m_slider, 105, 5);  // same place: no change, no event
  Click(m_slider, 300, 5);  // beyond the end: the maximum
  EXPECT_EQ(positions, (std::vector<int>{101, 201}));
}

TEST_F(SSliderBarTest, DraggingTheThumbFollowsThePointer) {
  CRect thumb = m_slider->GetThumbRect();
  EXPECT_EQ(thumb, CRect(0, 0, 10, 10));
  Mouse(m_slider, WM_LBUTTONDOWN, 7, 5, MK_LBUTTON);  // 2 right of the thumb's centre
  EXPECT_TRUE(positions.empty());
  Mouse(m_slider, WM_MOUSEMOVE, 57, 5, MK_LBUTTON);
  EXPECT_EQ(m_slider->GetValue(), 51);
  Mouse(m_slider, WM_LBUTTONUP, 57, 5);
  Mouse(m_slider, WM_MOUSEMOVE, 150, 5);  // not dragging any more
  EXPECT_EQ(positions, std::vector<int>{51});
  EXPECT_EQ(m_slider->GetThumbRect(), CRect(50, 0, 60, 10));
}

TEST_F(SSliderBarTest, KeysStepAndCodeChangesAreSilent) {
  m_slider->SetValue(100);
  EXPECT_TRUE(positions.empty());
  Key(m_slider, VK_RIGHT);
  Key(m_slider, VK_LEFT);
  Key(m_slider, VK_LEFT);
  Key(m_slider, VK_END);
  Key(m_slider, VK_END);
  EXPECT_EQ(positions, (std::vector<int>{101, 100, 99, 201}));
  EXPECT_EQ(m_host.Count(EVT_SLIDER_POS), 4);  // it also bubbles to the host
}

}  // namespace
