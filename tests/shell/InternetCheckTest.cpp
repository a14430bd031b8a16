/*
 * Tests the connection check with substitute functions and a time limit. The function runs on
 * another thread, and one that hangs or throws counts as not connected. Only the last test asks
 * the real machine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "shell/InternetCheck.h"

namespace {

using namespace std::chrono_literals;

TEST(InternetCheck, AnswersTheChecksResultAndAsksEveryTime) {
  std::atomic<int> asked { 0 };
  for (bool result : {true, false, true}) {
    EXPECT_EQ(IsInternetConnectedWithin([&] { ++asked; return result; }, 2000ms), result);
  }
  EXPECT_EQ(asked.load(), 3);
}

TEST(InternetCheck, RunsOffTheCallersThread) {
  const auto caller = std::this_thread::get_id();
  std::thread::id worker;
  IsInternetConnectedWithin([&] { worker = std::this_thread::get_id(); return true; }, 2000ms);
  EXPECT_NE(worker, caller);
}

TEST(InternetCheck, HungOrFailingCheckAnswersNotConnectedWithinTheLimit) {
  // The check holds its own share of the flag, because its thread may still read it after this
  // test has ended.
  auto release = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(IsInternetConnectedWithin([release] {
    while (!*release) std::this_thread::sleep_for(5ms);
    return true;
  }, 100ms));
  // The limit is 100 ms; the wider 2 s leaves room for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  *release = true;  // the late answer lands nowhere
  EXPECT_FALSE(IsInternetConnectedWithin([]() -> bool { throw 1; }, 2000ms));
}

TEST(InternetCheck, TheRealCheckAnswersWithinTheLimit) {
  const auto start = std::chrono::steady_clock::now();
  IsInternetConnected();  // either answer: this machine's routes decide
  EXPECT_LT(std::chrono::steady_clock::now() - start, kInternetCheckLimit + 1s);
}

}  // namespace
