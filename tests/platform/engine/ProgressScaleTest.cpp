#include "ProgressScale.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ProgressScaleTest, FitsImageMagickOffsetsIntoObserverRange) {
  struct {
    long long offset;
    unsigned long long extent;
    int32_t done, total;
  } const kCases[] = {
      {0, 0, 0, 0},                                    // a zero total stays zero
      {5, 10, 5, 10},
      {-3, 10, 0, 10},                                 // negative offsets count as nothing done
      {1LL << 33, 1ULL << 34, 1 << 29, 1 << 30},       // halved until the total fits
      {LLONG_MAX, 1ULL << 40, INT32_MAX, 1 << 30},     // done is capped, never wraps
      {7, 1, 7, 1},                                    // done beyond total is passed on
      {0, ULLONG_MAX, 0, INT32_MAX},
  };
  for (const auto& c : kCases) {
    const tkm::ScaledProgress scaled = tkm::ScaleProgress(c.offset, c.extent);
    EXPECT_EQ(scaled.done, c.done) << c.offset << "/" << c.extent;
    EXPECT_EQ(scaled.total, c.total) << c.offset << "/" << c.extent;
    if (c.extent != 0) {
      EXPECT_GT(scaled.total, 0);
    }
  }
}

}  // namespace
