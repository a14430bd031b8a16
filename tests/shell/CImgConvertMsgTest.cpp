/*
 * Runs the conversion page inside a real main window and checks that the stored settings, the
 * controls and the texts shown agree with each other. The fixture puts two paths on the list and
 * selects the page, so a test begins with an initialised page. From there a test either writes
 * into the shared settings and refreshes the page, or fires control events and reads the settings
 * back. The clamping rule for the step buttons is checked by itself from a table, without a
 * window.
 */
#include "shell/CImgConvertMsg.h"

#include <gtest/gtest.h>

#include "ConvertWindowFixture.h"
#include "conversion/ImgParam.h"
#include "shell/ShellMessages.h"
#include "soui/SButton.h"
#include "soui/SEvents.h"
#include "soui/SProgress.h"
#include "soui/SSliderBar.h"
#include "uiext/SComboBoxEx.h"
#include "uiext/SComboSearch.h"
#include "uiext/SCtrlEditEx.h"

namespace {

using namespace SOUI;
using shelltest::ConvertWindowFixture;

TEST(ClampStepperTest, TheValueIsClampedAndTheButtonsStopAtTheEnds) {
  struct Case {
    int value, min, max;
    // The expected state reads value, upEnabled, downEnabled: 250 in 1..200 becomes 200 with up
    // off and down on, and -5 in 1..100 becomes 1 with the two reversed.
    StepperState want;
  } cases[] = {
      {250, 1, 200, {200, false, true}}, {200, 1, 200, {200, false, true}}, {0, 1, 200, {1, true, false}},
      {-5, 1, 100, {1, true, false}},    {1, 1, 100, {1, true, false}},     {57, 1, 100, {57, true, true}},
      {101, 1, 100, {100, false, true}},
  };
  for (const Case& c : cases) {
    const StepperState s = ClampStepper(c.value, c.min, c.max);
    EXPECT_EQ(s.value, c.want.value) << c.value;
    EXPECT_EQ(s.upEnabled, c.want.upEnabled) << c.value;
    EXPECT_EQ(s.downEnabled, c.want.downEnabled) << c.value;
  }
}

class CImgConvertMsgTest : public ConvertWindowFixture {
 protected:
  void SetUp() override {
    ConvertWindowFixture::SetUp();
    // The paths go straight into the list adapter, without the folder scan or the analysis, so the
    // files need not exist.
    List({L"/tmp/nowhere/a.heic", L"/tmp/nowhere/b.png"});
    // A fatal failure in SetUp keeps the test body from running, so the tests use Page() without a
    // null check.
    ASSERT_TRUE(Page());
    ASSERT_TRUE(Page()->IsInitialised());
  }
  // This refers to the controller's live settings. The tests call RefreshView() after writing to
  // it, so that the controls show the new value.
  ImgParam& Param() { return *Bll()->GetParam(); }
};

TEST_F(CImgConvertMsgTest, RefreshStoresTheClampedValuesAndShowsThem) {
  // One value lies above its range and one below, so a single refresh has to clamp at both ends
  // and also write the results back into the settings.
  Param().resolution = 250;
  Param().quality = 0;
  Page()->RefreshView();
  EXPECT_EQ(Param().resolution, 200);
  EXPECT_EQ(Param().quality, 1);
  EXPECT_EQ(Ctrl<SSliderBar>(L"sbar_resolution")->GetValue(), 200);
  EXPECT_EQ(Ctrl(L"edit_resolution")->GetWindowText(), SStringW(L"200"));
  EXPECT_TRUE(Ctrl(L"btn_resolution_up")->IsDisabled());
  EXPECT_FALSE(Ctrl(L"btn_resolution_down")->IsDisabled());
  EXPECT_EQ(Ctrl(L"edit_quality")->GetWindowText(), SStringW(L"1"));
  EXPECT_TRUE(Ctrl(L"btn_quality_down")->IsDisabled());
  EXPECT_EQ(Ctrl(L"text_file_num")->GetWindowText(), SStringW(L"源图片文件（2个）"));

  // The step buttons write into the settings through the page's handlers.
  Ctrl(L"btn_quality_up")->FireCommand();
  // The steps start from the clamped values, not from the 0 and 250 set above: 1 goes up to 2, and
  // 200 goes down to 199.
  EXPECT_EQ(Param().quality, 2);
  Ctrl(L"btn_resolution_down")->FireCommand();
  EXPECT_EQ(Param().resolution, 199);
}

TEST_F(CImgConvertMsgTest, ATypedValueCountsWhenTheEditLosesTheFocus) {
  Param().quality = 80;
  Page()->RefreshView();
  auto* edit = Ctrl<SCtrlEditEx>(L"edit_quality");
  edit->SetWindowText(L"");
  // An edit in progress must leave the setting alone, or clearing the field to type a new number
  // would already store 1.
  SEvtEditStateChanged typing(edit);
  typing.bEditing = 1;
  edit->FireEvent(typing);
  EXPECT_EQ(Param().quality, 80);
  SEvtEditStateChanged left(edit);
  left.bEditing = 0;
  edit->FireEvent(left);
  EXPECT_EQ(Param().quality, 1);  // no number is 0, shown and stored as 1
  EXPECT_EQ(edit->GetWindowText(), SStringW(L"1"));

  auto* slider = Ctrl<SSliderBar>(L"sbar_resolution");
  // The event is fired by hand without moving the slider first; the new position is in nPos.
  EventSliderPos moved(slider);
  moved.nPos = 150;
  slider->FireEvent(moved);
  EXPECT_EQ(Param().resolution, 150);
  EXPECT_EQ(Ctrl(L"edit_resolution")->GetWindowText(), SStringW(L"150"));
}

TEST_F(CImgConvertMsgTest, TheOutputFolderChoiceShowsTheModeAndKeepsTwoFixedItems) {
  struct Case {
    int mode;
    bool productSubfolder;
    const wchar_t* shown;
    bool openVisible;
  } cases[] = {
      {1, false, L"与源文件目录相同", false},
      {1, true, L"与源文件目录相同", false},
      {2, false, L"/data/out", true},
      {2, true, L"/data/out/Qorvapix", true},
      // Any other stored number writes beside the sources, and the page says so.
      {0, false, L"与源文件目录相同", false},
      {3, true, L"与源文件目录相同", false},
  };
  auto* choice = Ctrl<SComboBoxEx>(L"cbx_s_outdir");
  ASSERT_TRUE(choice);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " product folder " << c.productSubfolder);
    Param().outputMode = c.mode;
    Param().outputDir = L"/data/out";
    Param().productSubfolder = c.productSubfolder;
    Page()->RefreshView();
    Page()->RefreshView();  // a second refresh replaces the folder item, adds none
    EXPECT_EQ(choice->GetCurSel(), 0);
    EXPECT_EQ(choice->GetLBText(0), SStringW(c.shown));
    EXPECT_EQ(choice->GetToolTipText(), SStringW(c.shown));
    // The two fixed items are counted from the end because a folder item may stand before them.
    // With three entries the folder is at 0 and the fixed ones at 1 and 2; with two, index 0 is
    // itself the fixed "same folder" item.
    EXPECT_EQ(choice->GetLBText(choice->GetCount() - 2), SStringW(L"与源文件目录相同"));
    EXPECT_EQ(choice->GetLBText(choice->GetCount() - 1), SStringW(L"自定义目录"));
    EXPECT_LE(choice->GetCount(), 3);
    EXPECT_EQ(Ctrl(L"btn_oepn_dir")->IsVisible(), c.openVisible);
  }
}

TEST_F(CImgConvertMsgTest, EventsOutOfRangeChangeNothing) {
  const SStringW format = Param().format;
  const int dpi = Param().dpi;
  auto* fmt = Ctrl<SComboSearch>(L"cbx_s_format");
  EventCBSeSelChange bad(fmt);
  // One index past the end and one negative index cover both sides of the range check; the stored
  // format must survive both.
  bad.nIndex = 9999;
  fmt->FireEvent(bad);
  bad.nIndex = -3;
  fmt->FireEvent(bad);
  EXPECT_EQ(Param().format, format);
  auto* dpiChoice = Ctrl<SComboBoxEx>(L"cbx_s_Dpi");
  EventCBSelChange badDpi(dpiChoice);
  badDpi.nCurSel = 500;
  dpiChoice->FireEvent(badDpi);
  EXPECT_EQ(Param().dpi, dpi);

  EventCBSeSelChange good(fmt);
  good.nIndex = 1;
  fmt->FireEvent(good);
  EXPECT_NE(Param().format, SStringW());
}

TEST_F(CImgConvertMsgTest, TheStartButtonAndTheOverallProgress) {
  Page()->SetConverting(true);
  // The trailing space is part of the name being looked up, so trimming it would ask for a
  // different control.
  EXPECT_EQ(Ctrl(L"btn_batch_start ")->GetWindowText(), SStringW(L"停止转换"));
  Page()->SetConverting(false);
  EXPECT_EQ(Ctrl(L"btn_batch_start ")->GetWindowText(), SStringW(L"开始转换"));

  Page()->RefreshProgress();
  EXPECT_FALSE(Ctrl(L"tx_convert_all_file")->IsVisible());
  auto a = Bll()->List().GetListAdapter()->GetAt(0);
  auto b = Bll()->List().GetListAdapter()->GetAt(1);
  // The list is handed the items' own shared progress counters, so the values stored afterwards
  // count without registering again.
  Bll()->List().AppendProgress(a->progress);
  Bll()->List().AppendProgress(b->progress);
  a->progress->store(100);
  b->progress->store(-1);  // an item that went: no percentage
  Bll()->SetRunCounts(2, 1);
  ::SendMessageW(Bll()->MainHwnd(), UM_REFRESH_TASKS, 0, 0);
  // SendMessageW returns once the message has been handled, so the controls can be read at once.
  // The bar counts hundredths of a percent: 100 and -1 give (100 + 0) * 100 / 2 = 5000, shown as
  // 50%.
  EXPECT_EQ(Ctrl<SProgress>(L"pgrs_convert_all")->GetValue(), 5000);
  EXPECT_EQ(Ctrl(L"pgrs_convert_all_num")->GetWindowText(), SStringW(L"50%"));
  EXPECT_EQ(Ctrl(L"tx_convert_all_file")->GetWindowText(), SStringW(L"1/2"));
  EXPECT_TRUE(Ctrl(L"tx_convert_all_file")->IsVisible());
}

}  // namespace
