/*
 * Tests the critical section, semaphore and handle calls, including their behaviour across
 * threads. The fixture gives each critical-section test a fresh section, whose owner and counters
 * are read directly to check the bookkeeping. The remaining tests create semaphores as sample
 * kernel objects and follow their count, error codes and lifetime. Threads are joined before
 * shared results are checked, so the checks themselves do not race.
 */
#include "win/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&section_); }
  void TearDown() override { DeleteCriticalSection(&section_); }

  // The field holds a thread id in a pointer-sized slot, and 0 means no owner. The atomic load
  // allows reading it while another thread may change it.
  DWORD Owner() { return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(__atomic_load_n(&section_.OwningThread, __ATOMIC_RELAXED))); }

  CRITICAL_SECTION section_;
};

}  // namespace

// Three entries raise the recursion count to 3. Two leaves bring it to 1, so the thread still owns
// the section, and the third one frees it. A free section shows a LockCount of -1.
TEST_F(CriticalSectionTest, IsRecursiveAndRecordsTheOwningThread) {
  EXPECT_EQ(Owner(), 0u);
  EnterCriticalSection(&section_);
  EXPECT_TRUE(TryEnterCriticalSection(&section_));
  EnterCriticalSection(&section_);
  EXPECT_EQ(Owner(), GetCurrentThreadId());
  EXPECT_EQ(section_.RecursionCount, 3);
  LeaveCriticalSection(&section_);
  LeaveCriticalSection(&section_);
  EXPECT_EQ(Owner(), GetCurrentThreadId());
  LeaveCriticalSection(&section_);
  EXPECT_EQ(Owner(), 0u);
  EXPECT_EQ(section_.RecursionCount, 0);
  EXPECT_EQ(section_.LockCount, -1);
}

TEST_F(CriticalSectionTest, OtherThreadsCannotEnterOrLeaveWhileHeld) {
  EnterCriticalSection(&section_);
  // A second thread is needed because the owner's own attempt would succeed by recursion.
  std::thread([&] {
    EXPECT_FALSE(TryEnterCriticalSection(&section_));
    LeaveCriticalSection(&section_);  // not the owner: must change nothing
  }).join();
  EXPECT_EQ(Owner(), GetCurrentThreadId());
  EXPECT_EQ(section_.RecursionCount, 1);
  LeaveCriticalSection(&section_);
  // Once the owner has left, another thread must be able to enter; a stray leave that had damaged
  // the counters would show here.
  std::thread([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&section_));
    LeaveCriticalSection(&section_);
  }).join();
}

// counter is a plain long, so without exclusion updates could get lost and the total fall short of
// 3 * 20000 = 60000. The nested entry checks that the inner leave does not release the section
// early.
TEST_F(CriticalSectionTest, SerialisesWritersOnSeveralThreads) {
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&section_);
      EnterCriticalSection(&section_);
      ++counter;
      LeaveCriticalSection(&section_);
      LeaveCriticalSection(&section_);
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

// The count starts at 1 of 2. One release makes it 2 and reports 1 as the previous value, and the
// next one fails. Two waits take it to 0, the third times out, and releasing 2 reports 0.
TEST(Semaphore, CountsReleasesUpToItsMaximum) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  ASSERT_NE(s, nullptr);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 1);
  // Reset so that a write by the failing call would be visible.
  previous = -1;
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, -1);
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(s, 30), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(ReleaseSemaphore(s, 3, nullptr));  // more than the maximum at once
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(CloseHandle(s));
}

// The result does not depend on who comes first: a release before the wait is remembered in the
// count. The join precedes CloseHandle so that the releaser still has a valid handle.
TEST(Semaphore, WaitReturnsWhenAnotherThreadReleases) {
  HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  std::thread releaser([s] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ReleaseSemaphore(s, 1, nullptr);
  });
  EXPECT_EQ(WaitForSingleObject(s, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  releaser.join();
  CloseHandle(s);
}

// The rows are a zero maximum, a negative start, a start above the maximum, and a name, which is
// unsupported instead of invalid.
TEST(Semaphore, RejectsBadArguments) {
  struct Case {
    LONG initial, maximum;
    LPCWSTR name;
    DWORD error;
  } cases[] = {
      {0, 0, nullptr, ERROR_INVALID_PARAMETER},
      {-1, 1, nullptr, ERROR_INVALID_PARAMETER},
      {2, 1, nullptr, ERROR_INVALID_PARAMETER},
      {0, 1, L"Global\\x", ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  // Releasing nothing is an error too, not a harmless success.
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(s);
}

// A new object is created right after the close, when reuse of the value would be most likely.
// Distinct values keep a stale handle from reaching somebody else's object.
TEST(Handles, ClosedHandlesAreInvalidAndNeverReused) {
  HANDLE first = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE second = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  EXPECT_NE(first, second);
  EXPECT_FALSE(CloseHandle(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReleaseSemaphore(first, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  CloseHandle(second);
}

// The waiter asks for 100 ms and the handle is closed after about 20, normally in the middle of
// the wait.
TEST(Handles, WaitInProgressSurvivesClose) {
  HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  // The starting value matches neither accepted result, so it would reveal a waiter that stored
  // nothing.
  std::atomic<DWORD> result{1234};
  std::thread waiter([&] { result = WaitForSingleObject(s, 100); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(CloseHandle(s));
  waiter.join();
  // A waiter that was slow to start finds the handle gone; one already waiting times out on
  // the object it holds. Neither may touch freed memory.
  EXPECT_TRUE(result.load() == static_cast<DWORD>(WAIT_TIMEOUT) || result.load() == WAIT_FAILED);
}
