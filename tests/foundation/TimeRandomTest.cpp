/*
 * Pins down the text forms of durations and time stamps, the conversion between local calendar
 * time and 64-bit time values, and the random helpers. Fixed inputs are compared with exact
 * results, while results that depend on the clock or on chance are checked for shape, range or
 * spread. Narrow variants are sampled with a single value.
 */
#include "foundation/TimeRandom.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>

namespace {

TEST(DurationTextTest, PrintsHoursMinutesSecondsAndMilliseconds) {
  // 3723004 ms is 3600000 + 120000 + 3000 + 4. Hours are not folded into days and may take more
  // than two digits; the last row is the largest 32-bit value.
  struct Case { uint32_t ms; std::wstring expected; } cases[] = {
      {3723004, L"01-02-03.004"},
      {0, L"00-00-00.000"},
      {360000000, L"100-00-00.000"},
      {4294967295u, L"1193-02-47.295"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.ms), c.expected) << c.ms;
  EXPECT_EQ(DurationTextNarrow(3723004), "01-02-03.004");
}

TEST(DurationTextTest, ElapsedIsTheSameInEitherOrder) {
  // 62500 - 1000 = 61500 ms; swapped arguments must not wrap round to a huge unsigned value.
  EXPECT_EQ(ElapsedText(1000, 62500), L"00-01-01.500");
  EXPECT_EQ(ElapsedText(62500, 1000), L"00-01-01.500");
  EXPECT_EQ(ElapsedTextNarrow(5, 5), "00-00-00.000");
}

TEST(TimeStampTest, StampsHaveTheirFixedShapes) {
  std::wstring compact = NowStampCompact();
  // Eight date digits, the # and eight characters of time make 17.
  ASSERT_EQ(compact.size(), 17u) << compact;
  EXPECT_EQ(compact[8], L'#');
  EXPECT_EQ(compact[11], L'-');
  EXPECT_EQ(compact[14], L'-');

  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so month 1 is February.
  time.tm_year = 2024 - 1900;
  time.tm_mon = 1;
  time.tm_mday = 29;
  time.tm_hour = 7;
  time.tm_min = 5;
  time.tm_sec = 9;
  EXPECT_EQ(StampOfTm(time), L"2024-02-29#07-05-09");
}

TEST(TimeStampTest, LocalTimeRoundTrips) {
  int64_t value = MakeLocalTime(2023, 1, 15, 10, 20, 30);
  // Month 0 is taken as January, just like month 1.
  EXPECT_EQ(MakeLocalTime(2023, 0, 15, 10, 20, 30), value);
  std::tm local{};
  ASSERT_TRUE(LocalTimeOf(value, local));
  EXPECT_EQ(local.tm_year, 123);
  EXPECT_EQ(local.tm_mday, 15);
  EXPECT_EQ(StampOfTime(value), L"2023-01-15#10-20-30");
  ASSERT_NE(LocalTime64(&value), nullptr);
  EXPECT_EQ(LocalTime64(&value)->tm_min, 20);
}

TEST(TimeStampTest, NowValueAndFormattedNow) {
  int64_t now = 0;
  ASSERT_TRUE(GetLocalTimeValue(now, false));
  int64_t again = Time64(nullptr);
  EXPECT_LE(again - now, 5);
  std::wstring text = FormatLocalNow(L"%.4d%.2d%.2d %.2d-%.2d-%.2d.%.3d");
  // 8 date digits, a space, 8 characters of time, a dot and 3 digits make 21.
  EXPECT_EQ(text.size(), 21u) << text;
  EXPECT_EQ(text[8], L' ');
}

TEST(RandomTest, RandomBelowStaysInRange) {
  EXPECT_EQ(RandomBelow(0), 0u);
  EXPECT_EQ(RandomBelow(1), 0u);
  std::set<uint32_t> seen;
  // An even generator misses one of four values in 500 draws with a chance of about 4 * 0.75^500,
  // which is practically zero.
  for (int i = 0; i < 500; ++i) {
    uint32_t value = RandomBelow(4);
    ASSERT_LT(value, 4u);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(RandomTest, AlnumStringsHoldOnlyLettersAndDigits) {
  EXPECT_EQ(RandomAlnumString(0), L"");
  std::wstring text = RandomAlnumString(16);
  ASSERT_EQ(text.size(), 16u);
  for (wchar_t c : text)
    EXPECT_TRUE((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')) << int(c);
  EXPECT_NE(RandomAlnumString(32), RandomAlnumString(32));
  EXPECT_EQ(RandomAlnumStringNarrow(8).size(), 8u);
}

}  // namespace
