/*
 * Exercises the critical-section helpers, the retrying semaphore release and the threadtask
 * wrapper with real threads. The critical-section tests probe from a second thread, because the
 * thread that owns a section may enter it again and would see no conflict. Several threadtask
 * tests drive a Gate, whose two flags decide when the worker ends, and follow the wrapper through
 * start, finish, stop, replacement and destruction.
 */
#include "foundation/ThreadTask.h"

#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

class CritSecTest : public ::testing::Test {
 protected:
  void SetUp() override { CritSecInit(&section); }
  void TearDown() override { CritSecDelete(&section); }
  CRITICAL_SECTION section;
};

TEST_F(CritSecTest, LeaveFromAnotherThreadKeepsTheSectionHeld) {
  CritSecEnter(&section);
  // This thread does not own the section, so its leave must do nothing; the failed try that
  // follows shows the section is still held.
  std::thread other([this] {
    CritSecLeaveIfOwner(&section);
    EXPECT_FALSE(CritSecTryEnter(&section));
  });
  other.join();
  CritSecLeaveIfOwner(&section);
  // After the owner's leave another thread can get in. It has to leave again before TearDown
  // deletes the section.
  std::thread after([this] {
    EXPECT_TRUE(CritSecTryEnter(&section));
    CritSecLeaveIfOwner(&section);
  });
  after.join();
}

TEST_F(CritSecTest, ScopedGuardHoldsForItsScopeOnly) {
  {
    ScopedCritSec guard(&section);
    std::thread other([this] { EXPECT_FALSE(CritSecTryEnter(&section)); });
    other.join();
  }
  std::thread other([this] {
    EXPECT_TRUE(CritSecTryEnter(&section));
    CritSecLeaveIfOwner(&section);
  });
  other.join();
}

TEST_F(CritSecTest, SwitchedOffGuardNeitherEntersNorLeaves) {
  // Entered once by hand: if the disabled guard left the section on destruction, the other
  // thread's try would succeed.
  CritSecEnter(&section);
  { ScopedCritSec guard(&section, false); }
  std::thread other([this] { EXPECT_FALSE(CritSecTryEnter(&section)); });
  other.join();
  CritSecLeaveIfOwner(&section);
}

TEST(ReleaseSemaphoreRetryTest, WaitsUntilACountIsTaken) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  std::atomic<bool> taken{false};
  std::thread taker([&] {
    // The semaphore starts full at 1 of 1, so the release cannot succeed until this thread takes
    // the count after about 100 ms. The flag is raised before the wait, so it is already true when
    // the release gets through.
    Sleep(100);
    taken = true;
    WaitForSingleObject(semaphore, INFINITE);
  });
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphoreRetry(semaphore, 1, &previous));
  EXPECT_TRUE(taken.load());
  // The taker brought the count from 1 to 0, and previous holds the count as it was before the
  // release added one.
  EXPECT_EQ(previous, 0);
  taker.join();
  CloseHandle(semaphore);
}

TEST(ReleaseSemaphoreRetryTest, FailsForNullOrUnknownHandles) {
  EXPECT_FALSE(ReleaseSemaphoreRetry(nullptr, 1));
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  CloseHandle(semaphore);
  EXPECT_FALSE(ReleaseSemaphoreRetry(semaphore, 1));
}

// A task that runs until its stop flag is raised or it is released.
struct Gate {
  std::atomic<bool> stop{false};
  std::atomic<bool> release{false};
  // The task captures this, so the Gate must outlive the worker; the tests declare it before the
  // threadtask, which is therefore destroyed first. The task yields true when released and false
  // when stopped, and stop wins if both flags are up.
  std::packaged_task<bool()> Task() {
    return std::packaged_task<bool()>([this] {
      while (!stop.load() && !release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return !stop.load();
    });
  }
};

// Gives up after 5000 sleeps of at least 1 ms and returns either way, so the caller has to check
// is_finished itself.
void WaitFinished(const threadtask<bool>& task) {
  for (int i = 0; i < 5000 && !task.is_finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ThreadTaskTest, SecondStartFailsWhileRunningAndSucceedsOnceFinished) {
  Gate gate;
  threadtask<bool> task(gate.Task());
  task.set_stop_flag(&gate.stop);
  gate.stop = true;  // start lowers the flag
  ASSERT_TRUE(task.start());
  EXPECT_FALSE(gate.stop.load());
  EXPECT_NE(task.get_thread_id(), 0u);
  EXPECT_FALSE(task.is_finished());
  EXPECT_FALSE(task.start());
  gate.release = true;
  WaitFinished(task);
  EXPECT_TRUE(task.is_finished());
  // release is still true, so nothing in the gate can hold up the join below.
  EXPECT_TRUE(task.start());
  task.join();
}

TEST(ThreadTaskTest, StopRaisesTheFlagAndForgetsEverything) {
  Gate gate;
  threadtask<bool> task(gate.Task());
  task.set_stop_flag(&gate.stop);
  ASSERT_TRUE(task.start());
  task.stop();
  EXPECT_TRUE(gate.stop.load());
  EXPECT_EQ(task.get_thread_id(), 0u);
  EXPECT_FALSE(task.is_finished());
  EXPECT_FALSE(task.start());  // the task went to the worker; a new one is needed
}

TEST(ThreadTaskTest, StopBeforeStartRaisesTheFlagAndJoinsNothing) {
  Gate gate;
  threadtask<bool> task(gate.Task());
  task.set_stop_flag(&gate.stop);
  task.stop();
  EXPECT_TRUE(gate.stop.load());
  EXPECT_EQ(task.get_thread_id(), 0u);
  EXPECT_FALSE(task.is_finished());
}

TEST(ThreadTaskTest, SetTaskAllowsARestartWithoutRaisingTheFlag) {
  Gate gate;
  threadtask<bool> task(gate.Task());
  task.set_stop_flag(&gate.stop);
  gate.release = true;
  ASSERT_TRUE(task.start());
  // The first worker can end by itself because release is already true, so replacing the task does
  // not need the stop flag.
  task.set_task(std::packaged_task<bool()>([] { return true; }));
  EXPECT_FALSE(gate.stop.load());
  EXPECT_EQ(task.get_thread_id(), 0u);
  ASSERT_TRUE(task.start());
  WaitFinished(task);
  EXPECT_TRUE(task.is_finished());
}

TEST(ThreadTaskTest, WithoutATaskNothingStarts) {
  threadtask<bool> task;
  EXPECT_FALSE(task.start());
  EXPECT_EQ(task.get_thread_id(), 0u);
  task.join();
  task.reset();
}

TEST(ThreadTaskTest, JoinFromInsideTheTaskReturnsWithoutJoining) {
  threadtask<bool>* self = nullptr;
  std::promise<void> ready;
  // Holds the worker back until start has returned, so the join inside the task cannot overlap
  // with start.
  std::shared_future<void> go = ready.get_future().share();
  threadtask<bool> task(std::packaged_task<bool()>([&] {
    go.wait();
    self->join();  // would deadlock if it joined
    return true;
  }));
  self = &task;
  // Capturing begins before the worker can write its message and is read after the outer join.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(task.start());
  ready.set_value();
  WaitFinished(task);
  task.join();
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(task.is_finished());
  EXPECT_NE(shown.find("thread id is same"), std::string::npos) << shown;
}

TEST(ThreadTaskTest, DestructionStopsAndJoinsTheWorker) {
  Gate gate;
  {
    threadtask<bool> task(gate.Task());
    task.set_stop_flag(&gate.stop);
    // release is never raised here, so the worker can end only through the stop flag that the
    // destructor raises; a join without it would hang.
    ASSERT_TRUE(task.start());
  }
  EXPECT_TRUE(gate.stop.load());
}

}  // namespace
