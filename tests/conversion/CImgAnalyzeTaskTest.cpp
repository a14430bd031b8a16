/*
 * Checks the task that reads a picture's file size and dimensions into a CImgTaskResult. A
 * FakeEngineScope supplies a scripted engine, Analyze probes the path stored in the result, and
 * the test inspects both the return value and the fields.
 */
#include "conversion/CImgAnalyzeTask.h"

#include "conversion/support/FakeImgConvert.h"

#include <gtest/gtest.h>

using qpxtest::FakeEngineScope;
using qpxtest::FakeImgConvert;

TEST(ImgAnalyzeTask, ReportsSizeTextAndDimensionsOfAReadableFile) {
  // Sizes are divided by 1024 per unit: 1536 / 1024 gives 1.50KB. The largest case is just under
  // 4GB and must read 3.99GB, so the text is cut to two decimals and not rounded.
  struct Case {
    uint32_t bytes;
    const wchar_t* text;
  } cases[] = {
      {1536, L"1.50KB"}, {500, L"500.00B"}, {0, L"0.00B"}, {1048576, L"1.00MB"}, {4294967295u, L"3.99GB"},
  };
  for (const Case& c : cases) {
    FakeEngineScope scope([&] {
      auto fake = std::make_unique<FakeImgConvert>();
      fake->probeInfo.fileSize = c.bytes;
      return fake;
    });
    CImgTaskResult result;
    result.path = L"/photos/a.heic";
    CImgAnalyzeTask task;
    EXPECT_EQ(task.Analyze(&result), 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.sizeText, c.text) << c.bytes;
    EXPECT_EQ(result.width, 4032);
    EXPECT_EQ(result.height, 3024);
    EXPECT_EQ(result.dimensionText, L"4032*3024");
  }
}

TEST(ImgAnalyzeTask, AnUnreadableFileFailsAndKeepsThePreviousValues) {
  FakeEngineScope scope([] {
    auto fake = std::make_unique<FakeImgConvert>();
    fake->Script(FakeImgConvert::kProbe).result = false;
    return fake;
  });
  CImgTaskResult result;
  result.path = L"/photos/broken.heic";
  // Values from before the call show that a failed probe writes nothing but the status. The return
  // value 2 and the status 1 are separate codes.
  result.width = 7;
  result.sizeText = L"earlier";
  CImgAnalyzeTask task;
  EXPECT_EQ(task.Analyze(&result), 2);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.width, 7);
  EXPECT_EQ(result.sizeText, L"earlier");
}

TEST(ImgAnalyzeTask, AnEmptyPathCallsNoEngineAndLeavesTheStatus) {
  FakeEngineScope scope([] { return std::make_unique<FakeImgConvert>(); });
  // Taken after the scope is set up, so any engine created by Analyze would raise the count.
  size_t before = qpxtest::FakeEngineRegistry::Instance().CreatedFakes();
  CImgTaskResult result;
  result.status = 42;
  CImgAnalyzeTask task;
  EXPECT_EQ(task.Analyze(&result), 2);
  EXPECT_EQ(result.status, 42);
  EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().CreatedFakes(), before);
}
