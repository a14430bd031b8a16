/*
 * Runs the single-instance guard inside one process, where two guards built on the same mutex name
 * play the part of two program starts. The results of Check and OpenMutex tell who came first, and
 * the reported handle shows whether a guard still holds the mutex.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "shell/CSingleExe.h"
#include "win/windows.h"

namespace {

// The process id in the name keeps test processes that run at the same time from sharing a mutex.
std::wstring MutexName(const wchar_t* stem) { return std::wstring(L"MUTEX_guard_") + stem + std::to_wstring(getpid()); }

TEST(CSingleExe, FirstCheckKeepsTheMutexAndALaterGuardIsRefused) {
  const std::wstring name = MutexName(L"first");
  CSingleExe first(name, L"", L"");
  EXPECT_TRUE(first.Check());
  EXPECT_NE(first.GetMutexHandle(), nullptr);

  CSingleExe second(name, L"", L"");
  second.SetRaise(false);
  EXPECT_FALSE(second.Check());
  EXPECT_EQ(second.OpenMutex(), CSingleExe::Outcome::OtherRunning);

  // Checking again closes the earlier handle first: the first instance stays the first.
  EXPECT_TRUE(first.Check());
  first.CloseMutex();
  EXPECT_EQ(first.GetMutexHandle(), nullptr);
  // Closing the first guard's handle freed the name, so the guard refused above now becomes the
  // first instance.
  EXPECT_EQ(second.OpenMutex(), CSingleExe::Outcome::FirstInstance);
}

TEST(CSingleExe, AnEmptyMutexNameFails) {
  CSingleExe guard;
  EXPECT_EQ(guard.OpenMutex(), CSingleExe::Outcome::Failed);
  EXPECT_FALSE(guard.Check());
}

TEST(CSingleExe, ResetForgetsNameClassHandleAndRestoresDefaults) {
  CSingleExe guard(MutexName(L"reset"), L"cls", L"title");
  guard.SetRaise(false);
  guard.SetWaitTime(5);
  ASSERT_TRUE(guard.Check());
  HANDLE held = guard.GetMutexHandle();
  guard.Reset();
  EXPECT_EQ(guard.GetMutexHandle(), nullptr);
  EXPECT_EQ(guard.GetWindowClass(), L"");
  EXPECT_EQ(guard.GetWindowTitle(), L"title");
  EXPECT_TRUE(guard.GetRaise());
  EXPECT_EQ(guard.GetWaitTime(), 120000u);
  // Reset does not close: the handle is still ours to close.
  EXPECT_TRUE(CloseHandle(held));
}

}  // namespace
