#include "win/windows.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST(Misc, RandSDrawsVaryingValues) {
  std::set<unsigned int> seen;
  for (int i = 0; i < 64; ++i) {
    unsigned int v = 0;
    ASSERT_EQ(rand_s(&v), 0);
    seen.insert(v);
  }
  // 64 draws of 32 bits colliding into few values would mean a broken source.
  EXPECT_GT(seen.size(), 60u);
  EXPECT_EQ(rand_s(nullptr), EINVAL);
}

TEST(Misc, MessageBoxWritesCaptionAndTextToStandardErrorAndReturnsOk) {
  ::testing::internal::CaptureStderr();
  // Off the GUI thread (or without a GUI application) there is no box to show.
  std::thread([] {
    EXPECT_EQ(MessageBoxW(nullptr, L"thread id is same", L"err", MB_OK | MB_SYSTEMMODAL), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "文本", nullptr, MB_YESNO), IDOK);
  }).join();
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "err: thread id is same\nError: 文本\n");
}
