/*
 * Compares the clock, tick, sleep and id calls with the C library or with their own guarantees. As
 * time passes between two readings, the checks allow small differences or test ranges.
 */
#include "win/windows.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <thread>

TEST(Time, LocalTimeMatchesTheCLibraryWithMilliseconds) {
  SYSTEMTIME local{};
  time_t before = time(nullptr);
  GetLocalTime(&local);
  struct tm tm {};
  localtime_r(&before, &tm);
  EXPECT_EQ(local.wYear, tm.tm_year + 1900);
  EXPECT_EQ(local.wMonth, tm.tm_mon + 1);
  EXPECT_GE(local.wDay, 1);
  EXPECT_LE(local.wDay, 31);
  EXPECT_LE(local.wDayOfWeek, 6);
  EXPECT_LE(local.wMilliseconds, 999);
  EXPECT_LE(local.wHour, 23);

  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  struct tm utcTm {};
  gmtime_r(&before, &utcTm);
  // Allow the minute to have turned over between the two readings.
  int minutesApart = (utc.wHour * 60 + utc.wMinute) - (utcTm.tm_hour * 60 + utcTm.tm_min);
  // Across midnight the readings can be 23:59 and 00:00, which gives 0 - 1439 = -1439.
  EXPECT_TRUE(minutesApart == 0 || minutesApart == 1 || minutesApart == -1439) << minutesApart;
}

TEST(Time, TickCountIsMonotonicAndSleepWaitsAtLeastTheTime) {
  ULONGLONG start = GetTickCount64();
  Sleep(30);
  ULONGLONG elapsed = GetTickCount64() - start;
  EXPECT_GE(elapsed, 30u);
  DWORD ticks = GetTickCount();
  auto ticks64 = static_cast<DWORD>(GetTickCount64());  // read second: never behind
  // The unsigned 32-bit difference stays right even if the counter wraps between the readings.
  EXPECT_LE(ticks64 - ticks, 5u);
  Sleep(0);  // yields, returns
}

// Each thread is joined before the set is used again, so it needs no lock.
TEST(Time, ThreadIdsAreNonZeroAndDistinct) {
  std::set<DWORD> ids{GetCurrentThreadId()};
  std::thread a([&] { ids.insert(GetCurrentThreadId()); });
  a.join();
  std::thread b([&] { ids.insert(GetCurrentThreadId()); });  // starts after a ended, may reuse
  b.join();
  // The main thread and a overlap, which guarantees two ids.
  EXPECT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.count(0), 0u);
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  EXPECT_NE(GetCurrentProcessId(), 0u);
}
