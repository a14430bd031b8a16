/*
 * Checks CTaskPool, which runs keyed tasks on a limited number of workers and posts UM_POOL_IDLE
 * and UM_POOL_EMPTY to a window as work runs out. Tests hold tasks at a Gate or in a loop to fix
 * who is running and who is waiting, then stop, pause or add and read the counters in FnTask. Most
 * of them finish by pumping messages until the pool is empty, which needs the recorder's window
 * set on the pool first. Several guard against races, so the order of waiting, opening and joining
 * matters.
 */
#include "conversion/CTaskPool.h"

#include "support/MessageRecorder.h"
#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using qpxtest::MessageRecorder;
using qpxtest::PumpUntil;

namespace {

// A gate that blocks tasks until the test opens it.
class Gate {
 public:
  // Nothing closes the gate again, so tasks that arrive later pass straight through, and a test
  // that needs a closed gate makes a new one.
  void Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
    m_cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait(lock, [this] { return m_open; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_open { false };
};

// A task built from two optional functions. Both counters go up before the function is called, so
// runs == 1 means that the task is inside Run, possibly still blocked there; several tests wait
// for exactly that. They are atomic because workers write them while the test thread reads.
class FnTask : public ITask {
 public:
  explicit FnTask(std::function<void()> run = {}, std::function<void()> stop = {})
      : m_run(std::move(run)), m_stop(std::move(stop)) {}
  bool Run() override {
    ++runs;
    if (m_run) m_run();
    return true;
  }
  bool Stop() override {
    ++stops;
    if (m_stop) m_stop();
    return true;
  }
  std::atomic<int> runs { 0 };
  std::atomic<int> stops { 0 };

 private:
  std::function<void()> m_run;
  std::function<void()> m_stop;
};

std::wstring Key(int i) { return L"task-" + std::to_wstring(i); }

class TaskPool : public ::testing::Test {
 protected:
  // The message alone is not enough, as the worker count is checked too. Messages add up until the
  // recorder is cleared, so a test that waits twice must clear it in between.
  bool WaitForEmpty(CTaskPool& pool) {
    return PumpUntil([&] { return recorder.Count(UM_POOL_EMPTY) > 0 && !pool.HasWorkers(); });
  }
  // The application must exist before the recorder's window is made.
  bool m_app { qpxtest::EnsureQtCoreApp() != nullptr };
  MessageRecorder recorder;
};

}  // namespace

TEST_F(TaskPool, EveryTaskRunsExactlyOnceAndNothingIsStranded) {
  // One worker with a long queue, four workers with more tasks than workers, and four with fewer.
  // The many repeats give a worker that is leaving the chance to collide with a task being added.
  struct Case {
    int max;
    int tasks;
    int repeats;
  } cases[] = {{1, 20, 150}, {4, 40, 150}, {4, 3, 300}};
  for (const Case& c : cases) {
    for (int rep = 0; rep < c.repeats; ++rep) {
      // Otherwise the previous round's empty message would end the wait at once.
      recorder.Clear();
      CTaskPool pool(c.max);
      pool.SetNotifyWindow(recorder.Hwnd());
      std::vector<std::shared_ptr<FnTask>> tasks;
      for (int i = 0; i < c.tasks; ++i) {
        tasks.push_back(std::make_shared<FnTask>());
        ASSERT_TRUE(pool.AddTask(Key(i), tasks.back()));
      }
      ASSERT_TRUE(WaitForEmpty(pool)) << "max " << c.max << " rep " << rep;
      // A leaving worker posts after it counted itself out: join them, then take every post.
      pool.StopAll(true);
      WinPumpMessages();
      for (auto& t : tasks) ASSERT_EQ(t->runs.load(), 1);
      EXPECT_EQ(pool.GetTaskCount(), 0u);
      ASSERT_FALSE(recorder.Received().empty());
      // Fast tasks can drain the pool while the loop above is still adding, so a round may see
      // several idle and empty messages. Only their equal number and the final empty one are
      // certain.
      EXPECT_EQ(recorder.Received().back().message, static_cast<UINT>(UM_POOL_EMPTY));
      EXPECT_EQ(recorder.Count(UM_POOL_EMPTY), recorder.Count(UM_POOL_IDLE))
          << "each time the last worker left, the pool was idle too";
    }
  }
}

TEST_F(TaskPool, IdleThenEmptyComeOnceAfterTheLastTaskOfABatch) {
  struct Case {
    int max;
    int tasks;
  } cases[] = {{1, 6}, {4, 12}};
  for (const Case& c : cases) {
    recorder.Clear();
    Gate gate;
    CTaskPool pool(c.max);
    pool.SetNotifyWindow(recorder.Hwnd());
    std::atomic<int> finished { 0 };
    // Holds the number of finished tasks at each idle message; an entry below c.tasks would mean
    // that idle was announced too early.
    std::vector<int> idleSeenAt;
    recorder.onMessage = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
      if (msg == UM_POOL_IDLE) {
        idleSeenAt.push_back(finished.load());
        EXPECT_EQ(lp, reinterpret_cast<LPARAM>(&pool));
      }
      return 0;
    };
    for (int i = 0; i < c.tasks; ++i) {
      // With every task held at the gate, the pool cannot run dry before the last add, which is
      // why exactly one idle message can be demanded below.
      pool.AddTask(Key(i), std::make_shared<FnTask>([&] {
        gate.Wait();
        ++finished;
      }));
      ASSERT_TRUE(pool.HasWorkers()) << "a worker is counted as soon as AddTask returns";
    }
    gate.Open();
    ASSERT_TRUE(WaitForEmpty(pool));
    ASSERT_EQ(recorder.Count(UM_POOL_IDLE), 1) << "max " << c.max;
    EXPECT_EQ(recorder.Count(UM_POOL_EMPTY), 1);
    EXPECT_EQ(idleSeenAt[0], c.tasks);
    EXPECT_EQ(recorder.Received().front().message, static_cast<UINT>(UM_POOL_IDLE));
    // The handler refers to locals of this loop round, so it must be gone before they are.
    recorder.onMessage = nullptr;
  }
}

TEST_F(TaskPool, AddingAPresentKeyChangesNothing) {
  Gate gate;
  CTaskPool pool(1);
  auto first = std::make_shared<FnTask>([&] { gate.Wait(); });
  auto second = std::make_shared<FnTask>();
  ASSERT_TRUE(pool.AddTask(L"same", first));
  // The first task is held at the gate, so its key is still in the pool when the second add comes.
  EXPECT_FALSE(pool.AddTask(L"same", second));
  EXPECT_EQ(pool.GetTaskCount(), 1u);
  EXPECT_EQ(pool.GetTask(L"same"), first);
  // Must come before the joining stop, which would otherwise wait for a task that nothing lets go.
  gate.Open();
  pool.StopAll(true);
  EXPECT_EQ(second->runs.load(), 0);
}

TEST_F(TaskPool, StoppingAWaitingTaskDropsItAndItNeverRuns) {
  Gate gate;
  CTaskPool pool(1);
  pool.SetNotifyWindow(recorder.Hwnd());
  auto running = std::make_shared<FnTask>([&] { gate.Wait(); });
  auto waiting = std::make_shared<FnTask>();
  pool.AddTask(L"a", running);
  pool.AddTask(L"b", waiting);
  // Once the first task is inside Run, the only worker is taken, so the second is certain to be
  // waiting.
  ASSERT_TRUE(PumpUntil([&] { return running->runs.load() == 1; }));

  EXPECT_FALSE(pool.StopTask(L"absent"));
  EXPECT_TRUE(pool.StopTask(L"b"));
  EXPECT_FALSE(pool.HasTask(L"b"));
  // A waiting task gets its Stop call too, although it has not run.
  EXPECT_EQ(waiting->stops.load(), 1);
  EXPECT_TRUE(waiting->HasState(TASK_STOPPED));

  gate.Open();
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_EQ(waiting->runs.load(), 0);
}

TEST_F(TaskPool, StoppingARunningTaskDeliversStopAndKeepsItUntilRunReturns) {
  Gate gate;
  CTaskPool pool(1);
  pool.SetNotifyWindow(recorder.Hwnd());
  // Only Stop opens the gate, so Run can return only if the stop reached the running task.
  auto task = std::make_shared<FnTask>([&] { gate.Wait(); }, [&] { gate.Open(); });
  pool.AddTask(L"a", task);
  ASSERT_TRUE(PumpUntil([&] { return task->runs.load() == 1; }));
  EXPECT_TRUE(pool.StopTask(L"a"));
  EXPECT_EQ(task->stops.load(), 1);
  EXPECT_TRUE(task->HasState(TASK_RUNNING | TASK_STOPPED));
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_FALSE(pool.HasTask(L"a"));
}

TEST_F(TaskPool, StopAllWithoutJoinDropsWaitingTasksAndReturnsAtOnce) {
  Gate gate;
  CTaskPool pool(1);
  pool.SetNotifyWindow(recorder.Hwnd());
  auto running = std::make_shared<FnTask>([&] { gate.Wait(); });
  std::vector<std::shared_ptr<FnTask>> waiting;
  pool.AddTask(L"r", running);
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::make_shared<FnTask>());
    pool.AddTask(Key(i), waiting.back());
  }
  ASSERT_TRUE(PumpUntil([&] { return running->runs.load() == 1; }));

  EXPECT_TRUE(pool.StopAll(false));  // returns while the running task still blocks
  // The three waiting tasks have left the list; the running one stays until its Run returns.
  EXPECT_EQ(pool.GetTaskCount(), 1u);
  EXPECT_GE(running->stops.load(), 1);
  for (auto& t : waiting) EXPECT_EQ(t->stops.load(), 1);
  EXPECT_TRUE(pool.HasWorkers());

  gate.Open();
  ASSERT_TRUE(WaitForEmpty(pool));
  for (auto& t : waiting) EXPECT_EQ(t->runs.load(), 0);
}

TEST_F(TaskPool, StopAllStopsAWaitingTaskEvenWhenTheRunningOneLeavesTheListFirst) {
  CTaskPool pool(1);
  pool.SetNotifyWindow(recorder.Hwnd());
  std::atomic<bool> release { false };
  // The running task's Stop returns only once its worker has dropped it, which moves the
  // waiting task to the front of the list while StopAll is still going.
  auto running = std::make_shared<FnTask>(
      [&] {
        while (!release.load()) Sleep(1);
      },
      [&] {
        // This loop ends only when the worker can remove the task while StopAll is inside this
        // call, so StopAll must not block that removal.
        release.store(true);
        while (pool.HasTask(L"r")) Sleep(1);
      });
  auto waiting = std::make_shared<FnTask>();
  pool.AddTask(L"r", running);
  pool.AddTask(L"w", waiting);
  ASSERT_TRUE(PumpUntil([&] { return running->runs.load() == 1; }));
  EXPECT_TRUE(pool.StopAll(false));
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_EQ(waiting->runs.load(), 0);
  // A walk by index would go from 0 to 1 and miss the waiting task, which has moved to 0 by then.
  EXPECT_EQ(waiting->stops.load(), 1);
}

TEST_F(TaskPool, StopAllWithJoinFromInsideATaskLeavesItsOwnWorkerForALaterJoin) {
  // Held by pointer so that the pool's destructor, with its join, runs at a chosen point of the
  // test.
  auto pool = std::make_unique<CTaskPool>(2);
  pool->SetNotifyWindow(recorder.Hwnd());
  auto other = std::make_shared<FnTask>([] { Sleep(20); });
  // Runs on one of the pool's own workers, and a thread cannot join itself, so StopAll has to skip
  // that worker.
  auto stopper = std::make_shared<FnTask>([&] { pool->StopAll(true); });
  pool->AddTask(L"other", other);
  pool->AddTask(L"stopper", stopper);
  ASSERT_TRUE(WaitForEmpty(*pool));
  EXPECT_EQ(stopper->runs.load(), 1);
  pool.reset();  // joins the stopper's worker; under a sanitizer a freed worker record shows here
}

TEST_F(TaskPool, StopAllWithJoinReturnsAfterEveryWorkerEnded) {
  CTaskPool pool(4);
  std::vector<std::shared_ptr<FnTask>> tasks;
  // Shared by all eight tasks: the first Stop that is delivered releases every running one.
  std::atomic<bool> stop { false };
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(std::make_shared<FnTask>(
        [&] {
          while (!stop.load()) Sleep(1);
        },
        [&] { stop.store(true); }));
    pool.AddTask(Key(i), tasks.back());
  }
  ASSERT_TRUE(PumpUntil([&] { return tasks[0]->runs.load() == 1; }));
  EXPECT_TRUE(pool.StopAll(true));
  // Holds without pumping any messages, because the join has already waited for the workers.
  EXPECT_FALSE(pool.HasWorkers());
  EXPECT_EQ(pool.GetTaskCount(), 0u);
}

TEST_F(TaskPool, LoweringTheMaximumLetsSurplusWorkersLeave) {
  Gate gate;
  CTaskPool pool(4);
  pool.SetNotifyWindow(recorder.Hwnd());
  std::atomic<int> started { 0 };
  std::atomic<int> concurrent { 0 };
  std::atomic<int> laterPeak { 0 };
  // These four occupy every worker until the gate opens, so the eight tasks added next have to
  // queue.
  for (int i = 0; i < 4; ++i) {
    pool.AddTask(Key(i), std::make_shared<FnTask>([&] {
      ++started;
      gate.Wait();
    }));
  }
  ASSERT_TRUE(PumpUntil([&] { return started.load() == 4; }));
  for (int i = 4; i < 12; ++i) {
    pool.AddTask(Key(i), std::make_shared<FnTask>([&] {
      int now = ++concurrent;
      int peak = laterPeak.load();
      // Raises the peak to now unless it is already as high. A failed exchange reloads peak, so if
      // now is 2 and another task has just stored 3, the loop ends and the 3 stays.
      while (now > peak && !laterPeak.compare_exchange_weak(peak, now)) {
      }
      // Gives tasks time to overlap if more than one worker is still taking them.
      Sleep(2);
      --concurrent;
    }));
  }
  // Lowered while four workers are busy: three of them must leave after their current task, or the
  // later tasks would overlap and the peak would pass 1.
  pool.Counters().SetMax(1);
  gate.Open();
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_EQ(laterPeak.load(), 1);
}

TEST_F(TaskPool, PausedWaitingTaskWaitsForItsResume) {
  Gate gate;
  CTaskPool pool(1);
  pool.SetNotifyWindow(recorder.Hwnd());
  auto first = std::make_shared<FnTask>([&] { gate.Wait(); });
  auto paused = std::make_shared<FnTask>();
  pool.AddTask(L"a", first);
  pool.AddTask(L"b", paused);
  EXPECT_TRUE(pool.PauseTask(L"b"));
  gate.Open();
  // The pool reports empty although the paused task is still listed: the message is about workers,
  // not about tasks.
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_EQ(paused->runs.load(), 0);
  EXPECT_TRUE(pool.HasTask(L"b"));

  // Without this, the empty message from the first wait would satisfy the second before the task
  // had run.
  recorder.Clear();
  // No worker is left at this point, so resuming has to start one.
  EXPECT_TRUE(pool.ResumeTask(L"b"));
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_EQ(paused->runs.load(), 1);
}

TEST_F(TaskPool, AbsentKeysThrowTheKeyedVectorText) {
  CTaskPool pool;
  // What is thrown is a plain wide string pointer, which a handler for std::exception does not
  // catch. HasTask is the way to ask without a throw, and an index past the end gives null
  // instead.
  EXPECT_THROW(pool.GetTask(L"nope"), const wchar_t*);
  EXPECT_THROW(pool.GetTaskState(L"nope"), const wchar_t*);
  EXPECT_FALSE(pool.HasTask(L"nope"));
  EXPECT_EQ(pool.GetTaskAt(0), nullptr);
}

TEST_F(TaskPool, AnExceptionInATaskDoesNotLoseTheWorker) {
  CTaskPool pool(1);
  pool.SetNotifyWindow(recorder.Hwnd());
  auto after = std::make_shared<FnTask>();
  // With a maximum of one, the second task can run only if the pool gets over the exception; a
  // worker still counted but gone would leave it waiting.
  pool.AddTask(L"throws", std::make_shared<FnTask>([] { throw std::runtime_error("boom"); }));
  pool.AddTask(L"after", after);
  ASSERT_TRUE(WaitForEmpty(pool));
  EXPECT_EQ(after->runs.load(), 1);
}
