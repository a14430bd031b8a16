// The fake engine itself: the conversion core's tests rely on it behaving as scripted.

#include "support/FakeImgConvert.h"

#include "conversion/CCMNProgress.h"

#include <gtest/gtest.h>

QPX_FAKE_ENGINE_EXPORTS()

namespace {

using qpxtest::FakeEngineRegistry;
using qpxtest::FakeEngineScope;
using qpxtest::FakeImgConvert;

TEST(FakeImgConvertTest, HandsOutScriptedFakesWhileAScopeLives) {
  FakeImgConvert* made = nullptr;
  {
    FakeEngineScope scope([&] {
      auto fake = std::make_unique<FakeImgConvert>();
      // In order: the result, the error text, no progress reports and no cancel point.
      fake->Script(FakeImgConvert::kSave) = {false, "Err:磁盘已满", {}, false};
      // Ownership goes to the registry with the return, so this pointer is valid only until
      // ReleaseImgConvert below.
      made = fake.get();
      return fake;
    });
    IImgConvert* engine = CrceateImgConvert();
    ASSERT_EQ(engine, made);
    EXPECT_TRUE(engine->LoadImage("/in/a.heic"));
    EXPECT_TRUE(engine->SetOutputFormat("JPG"));
    EXPECT_FALSE(engine->SaveImage("/out/a.jpg"));
    EXPECT_STREQ(engine->GetLastErrorText(), "Err:磁盘已满");
    // Only the save was scripted. The other two calls succeed by default, and all three are
    // recorded in the order they were made.
    const auto slots = made->Slots();
    EXPECT_EQ(slots, (std::vector<FakeImgConvert::Slot> {FakeImgConvert::kLoad, FakeImgConvert::kSetOutputFormat,
                                                         FakeImgConvert::kSave}));
    EXPECT_EQ(made->Calls()[0].text, "/in/a.heic");
    EXPECT_EQ(FakeEngineRegistry::Instance().LiveFakes(), 1u);
    ReleaseImgConvert(engine);
    EXPECT_EQ(FakeEngineRegistry::Instance().LiveFakes(), 0u);
  }
}

TEST(FakeImgConvertTest, SendsScriptedReportsAndRunsTheCancelPoint) {
  FakeImgConvert fake;
  auto progress = std::make_shared<std::atomic<int32_t>>(0);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  CCMNProgress resize(progress, cancel, 2);
  // The stage starts at 20 and spans 20 points, so the scripted report of 1 out of 2 gives 20 + 20
  // * 1 / 2 = 30. The filter lets that report through because its tag begins with "Resiz".
  resize.SetRange(20, 20);
  resize.SetTagFilter("Resiz");
  fake.SetProgressMonitor(2, &resize);
  fake.Script(FakeImgConvert::kResize).reports = {{2, "Resize/Image", 1, 2}, {1, "Save/Image", 1, 1}};
  fake.Script(FakeImgConvert::kResize).cancelHere = true;
  fake.SetCancelPoint([&] { cancel->store(true); });
  // Returns true even though the cancel point ran: the return value comes from the script alone,
  // and the cancel shows only through the monitor.
  EXPECT_TRUE(fake.ResizeImage(2000, 1500));
  EXPECT_EQ(progress->load(), 30);  // the stage-1 report found no observer and went nowhere
  EXPECT_TRUE(resize.IsCancelled());
  EXPECT_EQ(fake.Calls().back().width, 2000u);
  EXPECT_EQ(fake.RegisteredStages(), (std::vector<int32_t> {2}));
}

TEST(FakeImgConvertTest, ProbeReportsTheScriptedOutcome) {
  FakeImgConvert fake;
  ImgInfo info {};
  fake.ProbeImage(&info, "/in/x.png", 0, 0);
  EXPECT_EQ(info.failed, 0);
  EXPECT_EQ(info.width, 4032u);
  fake.Script(FakeImgConvert::kProbe).result = false;
  // Uses the same info object again, so the probe must overwrite the earlier 0 in the failed
  // field.
  fake.ProbeImage(&info, "/in/x.png", 0, 0);
  EXPECT_EQ(info.failed, 1);
}

TEST(FakeImgConvertTest, ForwardsToTheRealEngineWithoutAScope) {
  // No scope is alive here, so the same call has to reach the real engine. The version text tells
  // the two apart.
  IImgConvert* engine = CrceateImgConvert();
  ASSERT_NE(engine, nullptr);
  EXPECT_STRNE(engine->GetEngineVersion(), "fake");
  EXPECT_STREQ(engine->GetLastErrorText(), "");
  ReleaseImgConvert(engine);
}

}  // namespace
