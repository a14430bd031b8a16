/*
 * Checks how work posted from any thread ends up running on the UI thread, a part played here by
 * the thread that runs the tests. A CMgrMainThreadTask owns its tasks. The singleton dispatcher
 * holds them while it has no target window and sends them to the target as messages once it has
 * one. The recorder window passes its messages back to the dispatcher, so posted tasks run when
 * this thread pumps. The dispatcher is shared by the whole process, so each test starts and ends
 * without a target.
 */
#include "conversion/MainThreadDispatcher.h"

#include "support/MessageRecorder.h"
#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using qpxtest::MessageRecorder;
using qpxtest::PumpUntil;

namespace {

class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    // The window's procedure hands the dispatcher its messages, as the window base does.
    target.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      return MainThreadDispatcher::Instance().OnMessage(target.Hwnd(), msg, wp, lp);
    };
  }
  void SetUp() override { MainThreadDispatcher::Instance().SetTarget(nullptr); }
  void TearDown() override {
    MainThreadDispatcher::Instance().SetTarget(nullptr);
    // Drains what the test left in the queue while the target window still exists; the fixture's
    // members are destroyed only after this.
    WinPumpMessages();
  }
  // The target is set before the flush: held tasks need a window to go to, and a task posted
  // between the two calls already finds it.
  void BecomeTarget() {
    MainThreadDispatcher::Instance().SetTarget(target.Hwnd());
    MainThreadDispatcher::Instance().FlushPending();
  }

  // Declared before `target`, since members are built in declaration order and the Qt application
  // has to be there before the window.
  bool m_app { qpxtest::EnsureQtCoreApp() != nullptr };
  MessageRecorder target;
  std::string trace;
  // The returned function uses this fixture and appends to `trace` without a lock, so it has to
  // run on the test's thread while the fixture lives.
  MainThreadFunction Log(const std::string& name) {
    return [this, name](int32_t a, int64_t, int64_t) -> int64_t {
      trace += name + ";";
      return a;
    };
  }
};

}  // namespace

TEST_F(Dispatcher, HeldTasksRunAfterTheTargetAppearsInOwnerThenTaskOrder) {
  CMgrMainThreadTask first;
  CMgrMainThreadTask second;
  // The owner created later posts first, so posting order (s1, f1, f2) differs from the expected
  // owner order (f1, f2, s1).
  second.PostFunction(Log("s1"), 0, 0, 0, false);
  first.PostFunction(Log("f1"), 0, 0, 0, false);
  first.PostFunction(Log("f2"), 0, 0, 0, false);
  WinPumpMessages();
  EXPECT_EQ(trace, "") << "no target yet";
  EXPECT_EQ(MainThreadDispatcher::Instance().GetHeldCount(), 3u);

  BecomeTarget();
  ASSERT_TRUE(PumpUntil([&] { return first.GetPendingCount() + second.GetPendingCount() == 0; }));
  EXPECT_EQ(trace, "f1;f2;s1;");
}

TEST_F(Dispatcher, TasksPostedWhileTheTargetAppearsAreNeverLeftHeld) {
  // A worker posts while the UI thread sets the target and flushes: each task is either held
  // and flushed, or sent to the target; none may stay held.
  for (int round = 0; round < 100; ++round) {
    MainThreadDispatcher::Instance().SetTarget(nullptr);
    CMgrMainThreadTask owner;
    int ran = 0;
    std::atomic<int> posted { 0 };
    std::thread worker([&] {
      for (int i = 0; i < 20; ++i) {
        owner.PostFunction([&ran](int32_t, int64_t, int64_t) -> int64_t { return ++ran; }, 0, 0, 0, false);
        ++posted;
      }
    });
    while (posted.load() < round % 20) std::this_thread::yield();
    // The wait above lets the worker get at least round % 20 posts ahead, which moves the flush
    // about: round 7 has 7 or more tasks posted by now, round 20 may have none.
    BecomeTarget();
    // Joining before pumping is fine because these posts do not wait for their task, and
    // afterwards a pending count of 0 is final.
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return owner.GetPendingCount() == 0; }, std::chrono::seconds(2)))
        << "round " << round << ": " << MainThreadDispatcher::Instance().GetHeldCount() << " held";
    EXPECT_EQ(ran, 20);
  }
}

TEST_F(Dispatcher, SynchronousTaskOnTheUiThreadWithoutTargetRunsAtOnceAndOnlyOnce) {
  int32_t id = 0;
  {
    CMgrMainThreadTask owner;
    // The last argument asks to return only after the task ran. Waiting for a message here would
    // block the very thread that has to pump it, so the task runs in place.
    id = owner.PostFunction(Log("now"), 0, 0, 0, true);
    EXPECT_EQ(trace, "now;");
    EXPECT_FALSE(owner.IsTaskPending(id));
  }
  EXPECT_EQ(trace, "now;") << "the destroyed owner does not run it again";
}

TEST_F(Dispatcher, SynchronousTaskFromAWorkerWaitsForTheTargetAndRunsOnTheUiThread) {
  CMgrMainThreadTask owner;
  std::atomic<bool> returned { false };
  DWORD ranOn = 0;
  std::thread worker([&] {
    owner.PostFunction(
        [&](int32_t, int64_t, int64_t) -> int64_t {
          ranOn = GetCurrentThreadId();
          return 0;
        },
        0, 0, 0, true);
    returned.store(true);
  });
  Sleep(250);  // the worker polls for the target meanwhile
  EXPECT_FALSE(returned.load());
  BecomeTarget();
  // Pumping has to come before the join: the worker is blocked until this thread runs its task, so
  // joining first would deadlock.
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(Dispatcher, ACancelledTaskWhoseMessageArrivesLaterDoesNotRun) {
  BecomeTarget();
  CMgrMainThreadTask owner;
  int32_t id = owner.PostFunction(Log("cancelled"), 0, 0, 0, false);
  // Nothing has pumped yet, so the message for this id is still queued and later finds no task to
  // run.
  owner.CancelTask(id);
  owner.PostFunction(Log("kept"), 0, 0, 0, false);
  ASSERT_TRUE(PumpUntil([&] { return owner.GetPendingCount() == 0; }));
  EXPECT_EQ(trace, "kept;");
}

TEST_F(Dispatcher, AMessageForAnOwnerThatIsGoneRunsNothing) {
  BecomeTarget();
  auto owner = std::make_unique<CMgrMainThreadTask>();
  // Both ids are saved now because the message sent at the end needs them after the owner is gone.
  int32_t ownerId = owner->GetId();
  int32_t taskId = owner->PostFunction(Log("ran-by-destructor"), 0, 0, 0, false);
  owner.reset();  // runs it; the posted message arrives afterwards
  EXPECT_EQ(trace, "ran-by-destructor;");
  WinPumpMessages();
  EXPECT_EQ(trace, "ran-by-destructor;");
  // A forged message naming the dead owner and its task id is ignored too.
  SendMessageW(target.Hwnd(), UM_MAIN_THREAD_TASK, static_cast<WPARAM>(ownerId), taskId);
  EXPECT_EQ(trace, "ran-by-destructor;");
}

TEST_F(Dispatcher, DestroyingAnOwnerRunsItsLiveTasksInIdOrderOnThisThread) {
  std::vector<DWORD> threads;
  {
    CMgrMainThreadTask owner;
    auto record = [&](const std::string& name) {
      return [&, name](int32_t, int64_t, int64_t) -> int64_t {
        trace += name + ";";
        threads.push_back(GetCurrentThreadId());
        return 0;
      };
    };
    // There is no target, so both tasks stay held until the block ends and the owner's destructor
    // runs them.
    owner.PostFunction(record("one"), 0, 0, 0, false);
    owner.PostFunction(record("two"), 0, 0, 0, false);
  }
  EXPECT_EQ(trace, "one;two;");
  for (DWORD t : threads) EXPECT_EQ(t, GetCurrentThreadId());
  EXPECT_EQ(MainThreadDispatcher::Instance().GetHeldCount(), 0u) << "held entries leave with their owner";
}

TEST_F(Dispatcher, MessagesToOtherWindowsAreIgnored) {
  BecomeTarget();
  MessageRecorder other;
  CMgrMainThreadTask owner;
  MainThreadDispatcher::Instance().SetTarget(other.Hwnd());
  // The message goes to the window that is the target at the time of posting; switching back
  // before the pump does not redirect it.
  int32_t id = owner.PostFunction(Log("x"), 0, 0, 0, false);
  MainThreadDispatcher::Instance().SetTarget(target.Hwnd());
  WinPumpMessages();  // the message reached `other`, whose procedure does not run tasks
  // Owner and task ids are right and only the window differs, which is enough for the dispatcher
  // to return 0 and leave the task pending.
  EXPECT_EQ(MainThreadDispatcher::Instance().OnMessage(other.Hwnd(), UM_MAIN_THREAD_TASK,
                                                       static_cast<WPARAM>(owner.GetId()), id),
            0);
  EXPECT_TRUE(owner.IsTaskPending(id));
  EXPECT_EQ(trace, "");
}

TEST_F(Dispatcher, CallObjectsReceiveTheirValuesAndSynchronousSendsReturnAfterRunning) {
  BecomeTarget();
  struct Adder : IMainThreadCall {
    int64_t sum { 0 };
    int64_t OnMainThreadCall(int32_t a, int64_t b, int64_t c) override {
      // 1 + 20 + 300 gives 321, so an argument that is lost or passed twice changes the total.
      sum = a + b + c;
      return sum;
    }
  };
  auto adder = std::make_shared<Adder>();
  CMgrMainThreadTask owner;
  std::thread worker([&] { owner.PostCall(adder, 1, 20, 300, true); });
  ASSERT_TRUE(PumpUntil([&] { return adder->sum != 0; }));
  worker.join();
  EXPECT_EQ(adder->sum, 321);
}

TEST_F(Dispatcher, AWorkerWaitingForATargetGivesUpAtShutdownAndTheOwnerRunsTheTask) {
  {
    CMgrMainThreadTask owner;
    std::atomic<bool> returned { false };
    std::thread worker([&] {
      owner.PostFunction(Log("late"), 0, 0, 0, true);
      returned.store(true);
    });
    Sleep(150);
    MainThreadDispatcher::Instance().SetShuttingDown();
    // Nothing pumps here: the worker can be joined only because shutdown ends its wait.
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(trace, "");
    // Giving up does not lose the task; it stays with its owner, whose destructor runs it at the
    // end of the block.
    EXPECT_EQ(owner.GetPendingCount(), 1u);
  }
  // The flag lives in the shared dispatcher and would otherwise still be set for the tests that
  // follow.
  MainThreadDispatcher::Instance().SetShuttingDown(false);
  EXPECT_EQ(trace, "late;");
}
