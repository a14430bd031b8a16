/*
 * Checks the order, blocking and lifetime rules of window messages within one thread and between
 * threads. A typical test makes a window whose handler records what it sees, queues the first
 * message or starts a worker, and then pumps on the test thread until a handler calls
 * PostQuitMessage. Sends from a worker are answered only while the window's thread is pumping, so
 * the loop has to run before the worker is joined. Atomics order the steps between threads, and
 * results are read after a join or through a future.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kStart = WM_USER + 2;
constexpr UINT kNested = WM_USER + 3;

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }

  // Runs the loop until PostQuitMessage, failing the test instead of hanging.
  int RunLoopWithDeadline(int ms = 5000) {
    // The guard window exists only to own the deadline timer. Its handler records the failure and
    // quits with -1, so a test whose own quit never comes still gets out of the loop.
    HWND guard = MakeWindow([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_TIMER) {
        ADD_FAILURE() << "loop did not end in time";
        PostQuitMessage(-1);
        return 0;
      }
      return std::nullopt;
    });
    SetTimer(guard, 1, static_cast<UINT>(ms), nullptr);
    // The exit code is handed back unchanged so that a test can compare it with the one it posted.
    const int code = WinRunMessageLoop();
    DestroyWindow(guard);
    return code;
  }
};

TEST_F(MessageTest, SameThreadSendCallsTheProcedureDirectlyAndReentrantly) {
  int depth = 0, maxDepth = 0;
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg != kPing) return std::nullopt;
    maxDepth = std::max(maxDepth, ++depth);
    // Each level sends to its own window and doubles the answer. Starting at 5, the call with 0
    // returns 1, which is doubled five times to 32, and the six calls from 5 down to 0 give the
    // depth of 6. No loop is running, so the procedure must be called directly.
    LRESULT r = w == 0 ? 1 : SendMessageW(h, kPing, w - 1, 0) * 2;
    --depth;
    return r;
  });
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(SendMessageW(hwnd, kPing, 5, 0), 32);
  EXPECT_EQ(maxDepth, 6);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, CrossThreadSendReturnsTheHandlersResultFromTheWindowsThread) {
  const auto uiThread = std::this_thread::get_id();
  std::thread::id servedOn;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    // Quitting falls through to the next check, which returns without a result because this is not
    // kPing.
    if (msg == kStart) PostQuitMessage(0);
    if (msg != kPing) return std::nullopt;
    servedOn = std::this_thread::get_id();
    return static_cast<LRESULT>(w * 3);
  });
  LRESULT result = 0;
  // The send blocks until the loop below serves it, giving 14 * 3 = 42. Only then does the worker
  // post kStart, so the loop cannot end before the send is answered.
  std::thread worker([&] {
    result = SendMessageW(hwnd, kPing, 14, 0);
    PostMessageW(hwnd, kStart, 0, 0);
  });
  RunLoopWithDeadline();
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(servedOn, uiThread);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, CrossThreadSendIsServedInsideANestedModalLoop) {
  WinModalLoop modal;
  bool servedInsideModal = false;
  std::thread worker;
  LRESULT sendResult = 0;
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kStart) {
      // A dialog's modal run: the worker's send must be served while it lasts.
      worker = std::thread([&, h] {
        sendResult = SendMessageW(h, kPing, 0, 0);
      });
      // Run blocks inside the kStart handler, so only this inner loop can serve the worker's send.
      // That handler calls Exit(7), which ends Run here, and the quit that follows ends the outer
      // loop.
      const int code = modal.Run();
      EXPECT_EQ(code, 7);
      PostQuitMessage(0);
      return 0;
    }
    if (msg == kPing) {
      servedInsideModal = modal.IsRunning();
      // Exit only asks the loop to end; the handler still finishes, so 99 gets back to the worker.
      modal.Exit(7);
      return 99;
    }
    return std::nullopt;
  });
  PostMessageW(hwnd, kStart, 0, 0);
  RunLoopWithDeadline();
  worker.join();
  EXPECT_TRUE(servedInsideModal);
  EXPECT_EQ(sendResult, 99);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, SendToAWindowDestroyedWhileTheCallerWaitsReturnsZero) {
  std::atomic<bool> sending{false};
  std::atomic<bool> started{false};
  std::atomic<bool> handlerRan{false};
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kPing) {
      handlerRan = true;
      return 5;
    }
    if (msg == kStart) {
      // Busy until the worker's send is queued, then the window goes away unserved.
      started = true;
      while (!sending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The flag is set just before the send is made, so this pause gives both senders time to get
      // their messages queued.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      DestroyWindow(h);
      // The quit belongs to the thread and not to the window, so it still works after the window
      // is destroyed.
      PostQuitMessage(0);
      return 0;
    }
    return std::nullopt;
  });
  PostMessageW(hwnd, kStart, 0, 0);
  auto result = std::async(std::launch::async, [&] {
    // Sent messages are served before posted ones: send only once the window is busy with
    // kStart, or the send would be served first.
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sending = true;
    return SendMessageW(hwnd, kPing, 0, 0);
  });
  // The timed form must report the send as not delivered, so a sender can free what it sent.
  auto timed = std::async(std::launch::async, [&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Starts at 1 so that the 0 checked later proves the call cleared it.
    DWORD_PTR r = 1;
    // The 60 second limit is far beyond the 5 seconds allowed below, so a timely return can only
    // be due to the window's end.
    LRESULT delivered = SendMessageTimeoutW(hwnd, kPing, 0, 0, SMTO_BLOCK, 60000, &r);
    return std::make_pair(delivered, r);
  });
  RunLoopWithDeadline();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "send hangs";
  ASSERT_EQ(timed.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "timed send hangs";
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(timed.get(), std::make_pair(LRESULT{0}, DWORD_PTR{0}));
  EXPECT_FALSE(handlerRan);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MessageTest, SendAndPostToADeadHandleFail) {
  HWND hwnd = MakeWindow(nullptr);
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(SendMessageW(hwnd, kPing, 0, 0), 0);
  // Clears the thread's last error so that the code read below must come from PostMessageW.
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(hwnd, kPing, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DWORD_PTR r = 1;
  EXPECT_EQ(SendMessageTimeoutW(hwnd, kPing, 0, 0, SMTO_NORMAL, 100, &r), 0);
  EXPECT_EQ(r, 0u);
}

TEST_F(MessageTest, PostsFromSeveralThreadsKeepEachPostersOrderAndPublishTheirWrites) {
  constexpr int kPerThread = 300;
  struct Payload {
    int thread;
    int seq;
  };
  // One slot per poster, starting at -1 so that the first expected number is 0.
  std::vector<int> lastSeq(3, -1);
  bool inOrder = true, payloadsIntact = true;
  int received = 0;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg != kPing) return std::nullopt;
    auto* p = reinterpret_cast<Payload*>(l);
    // The poster wrote the record before posting; the handler must see those writes.
    if (p->thread != static_cast<int>(w)) payloadsIntact = false;
    if (p->seq != lastSeq[p->thread] + 1) inOrder = false;
    lastSeq[p->thread] = p->seq;
    // Each record is allocated by its poster and handed over with the message, so the handler
    // frees it once it has been checked.
    delete p;
    if (++received == 3 * kPerThread) PostQuitMessage(0);
    return 0;
  });
  std::vector<std::thread> posters;
  // Two threads take numbers 1 and 2, and the test thread itself posts as number 0. That makes 3 *
  // 300 = 900 messages.
  for (int t = 1; t < 3; ++t) {
    posters.emplace_back([hwnd, t] {
      for (int i = 0; i < kPerThread; ++i) PostMessageW(hwnd, kPing, t, reinterpret_cast<LPARAM>(new Payload{t, i}));
    });
  }
  for (int i = 0; i < kPerThread; ++i) PostMessageW(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new Payload{0, i}));
  // The posters finish before the loop starts, so the queue has to hold all 900 messages without
  // anyone taking them out.
  for (auto& t : posters) t.join();
  RunLoopWithDeadline();
  EXPECT_EQ(received, 3 * kPerThread);
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(payloadsIntact);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, MessagesPostedToAWindowThatDiesBeforeDeliveryAreDropped) {
  int seen = 0;
  HWND victim = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kPing) ++seen;
    return std::nullopt;
  });
  HWND other = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kStart) PostQuitMessage(0);
    return std::nullopt;
  });
  EXPECT_TRUE(PostMessageW(victim, kPing, 0, 0));
  EXPECT_TRUE(PostMessageW(victim, kPing, 0, 0));
  DestroyWindow(victim);
  // Posted after the two pings, so by the time this one ends the loop the pings would already have
  // been delivered if they had survived.
  PostMessageW(other, kStart, 0, 0);
  RunLoopWithDeadline();
  EXPECT_EQ(seen, 0);
  DestroyWindow(other);
}

TEST_F(MessageTest, SendMessageTimeoutGivesUpOnABusyWindowAndTheMessageNeverRuns) {
  std::atomic<bool> busy{false};
  std::atomic<int> pings{0};
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kPing) {
      ++pings;
      return 1;
    }
    if (msg == kStart) {
      busy = true;
      // Sleeping 300 ms without pumping outlasts the sender's 50 ms limit, so the send expires
      // before the window can serve it.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return 0;
    }
    if (msg == kNested) {
      PostQuitMessage(0);
      return 0;
    }
    return std::nullopt;
  });
  PostMessageW(hwnd, kStart, 0, 0);
  auto done = std::async(std::launch::async, [&] {
    while (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DWORD_PTR r = 77;
    SetLastError(0);
    LRESULT ok = SendMessageTimeoutW(hwnd, kPing, 0, 0, SMTO_ABORTIFHUNG, 50, &r);
    // The error code is kept per thread and later calls may change it, so it is read on the
    // sending thread before the next post.
    const DWORD err = GetLastError();
    PostMessageW(hwnd, kNested, 0, 0);
    return std::make_tuple(ok, r, err);
  });
  RunLoopWithDeadline();
  auto [ok, r, err] = done.get();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_TIMEOUT));
  // Sent messages are served before posted ones, so an expired ping still in the queue would have
  // run before kNested ended the loop. Zero means it was withdrawn.
  EXPECT_EQ(pings.load(), 0);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, ASendWhoseHandlerRunsIsAwaitedPastItsTimeoutOrItsWindowsEnd) {
  // The handler writes through lParam after the sender's time-out, or after destroying its
  // own window: the sender's buffer must still be there, and the send counts as delivered.
  struct Case {
    const char* name;
    bool destroyFirst;
    UINT timeoutMs;
  } cases[] = {{"slower than the time-out", false, 30}, {"window destroyed by its handler", true, 60000}};
  for (const Case& c : cases) {
    HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (msg == kNested) {
        PostQuitMessage(0);
        return 0;
      }
      if (msg != kPing) return std::nullopt;
      if (c.destroyFirst) {
        DestroyWindow(h);
        // The destroyed window can no longer receive kNested, so in this case the handler has to
        // end the loop itself.
        PostQuitMessage(0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      *reinterpret_cast<int*>(l) = 9;
      return 7;
    });
    int written = 0;  // outlives the sender, so a fault shows as a failure, not a crash
    auto done = std::async(std::launch::async, [&] {
      DWORD_PTR r = 0;
      // The limit covers only the wait for the handler to start. In the first case the loop must
      // pick up the message within 30 ms, but the 150 ms the handler then sleeps do not count
      // against it.
      LRESULT ok = SendMessageTimeoutW(hwnd, kPing, 0, reinterpret_cast<LPARAM>(&written), SMTO_NORMAL,
                                       c.timeoutMs, &r);
      if (!c.destroyFirst) PostMessageW(hwnd, kNested, 0, 0);
      // Reads written as soon as the send returns; a value of 9 shows that the handler had
      // finished by then.
      return std::make_tuple(ok, r, written);
    });
    RunLoopWithDeadline();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.name;
    auto [ok, r, seen] = done.get();
    EXPECT_EQ(ok, 1) << c.name;
    EXPECT_EQ(r, 7u) << c.name;
    EXPECT_EQ(seen, 9) << c.name << ": the sender returned before the handler was done";
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
}

TEST_F(MessageTest, PostQuitMessageEndsTheNestedLoopsAndGivesTheOuterOneItsCode) {
  int innerCode = 0;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kStart) {
      PostMessageW(nullptr, 0, 0, 0);
      PostQuitMessage(23);
      // The quit is already pending when this inner loop starts. It must end at once with 23 and
      // still leave the quit for the outer loop, or that one would run on to its deadline.
      innerCode = WinRunMessageLoop();
      return 0;
    }
    return std::nullopt;
  });
  PostMessageW(hwnd, kStart, 0, 0);
  EXPECT_EQ(RunLoopWithDeadline(), 23);
  EXPECT_EQ(innerCode, 23);
  // Once the outermost loop has ended, the quit must be used up, or the next loop on this thread
  // would stop immediately.
  EXPECT_FALSE(WinQuitPending());
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, TimersFireThroughTheWindowProcedureAndStopWhenKilled) {
  std::vector<WPARAM> ticks;
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_TIMER) return std::nullopt;
    ticks.push_back(w);
    // On its third tick timer 5 stops itself. Timer 6 then waits 100 ms, five periods of 20 ms, so
    // a timer 5 that was still alive would show up as extra ticks.
    if (w == 5 && std::count(ticks.begin(), ticks.end(), 5) == 3) {
      KillTimer(h, 5);
      SetTimer(h, 6, 100, nullptr);  // a later tick to see that 5 stays quiet
    }
    if (w == 6) PostQuitMessage(0);
    return 0;
  });
  ASSERT_EQ(SetTimer(hwnd, 5, 20, nullptr), 5u);
  RunLoopWithDeadline();
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 5), 3);
  EXPECT_EQ(ticks.back(), 6u);
  // Killing it again reports failure because the timer no longer exists.
  EXPECT_FALSE(KillTimer(hwnd, 5));
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, SettingATimerAgainRestartsItsPeriod) {
  QElapsedTimer clock;
  qint64 firstTick = -1;
  int restarts = 0;
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_TIMER) return std::nullopt;
    if (w == 2 && restarts < 6) {
      // Restarting timer 1 every 40 ms keeps its 150 ms period from ever running out.
      SetTimer(h, 1, 150, nullptr);
      ++restarts;
    } else if (w == 2) {
      // The seventh tick of timer 2 stops the restarts, which lets timer 1 run out at last.
      KillTimer(h, 2);
    } else if (w == 1) {
      firstTick = clock.elapsed();
      PostQuitMessage(0);
    }
    return 0;
  });
  clock.start();
  SetTimer(hwnd, 1, 150, nullptr);
  SetTimer(hwnd, 2, 40, nullptr);
  RunLoopWithDeadline();
  EXPECT_EQ(restarts, 6);
  // The sixth restart comes after about 6 * 40 = 240 ms and a full 150 ms period follows, so the
  // first tick is due near 390 ms. The 20 ms taken off allow for timer inaccuracy.
  EXPECT_GE(firstTick, 6 * 40 + 150 - 20);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, MessageFiltersSeePostedMessagesAndMayEatThem) {
  int reached = 0;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == kPing) reached += static_cast<int>(w);
    if (msg == kStart) PostQuitMessage(0);
    return std::nullopt;
  });
  int seen = 0;
  struct Ctx {
    int* seen;
  } ctx{&seen};
  // The filter captures nothing and gets its counter through the context pointer. Returning true
  // removes the message before it reaches the window.
  auto filter = [](MSG* m, void* c) {
    if (m->message != kPing) return false;
    ++*static_cast<Ctx*>(c)->seen;
    return m->wParam == 100;  // eaten
  };
  WinAddMessageFilter(filter, &ctx);
  PostMessageW(hwnd, kPing, 1, 0);
  PostMessageW(hwnd, kPing, 100, 0);
  PostMessageW(hwnd, kPing, 2, 0);
  PostMessageW(hwnd, kStart, 0, 0);
  RunLoopWithDeadline();
  WinRemoveMessageFilter(filter, &ctx);
  EXPECT_EQ(seen, 3);
  // This 3 is a sum, not a count: the values 1 and 2 arrived, while 100 was eaten by the filter.
  EXPECT_EQ(reached, 3);
  // A send bypasses the filters.
  WinAddMessageFilter(filter, &ctx);
  SendMessageW(hwnd, kPing, 100, 0);
  WinRemoveMessageFilter(filter, &ctx);
  // The sent 100 arrives on top of the earlier 3, and the filter's own count stays the same.
  EXPECT_EQ(reached, 103);
  EXPECT_EQ(seen, 3);
  DestroyWindow(hwnd);
}

TEST_F(MessageTest, MutualSendsBetweenTwoThreadsDoNotDeadlock) {
  // A worker thread with a window of its own sends to the UI thread, whose handler sends back.
  std::atomic<bool> stop{false};
  HWND uiWin = MakeWindow([&](HWND, UINT msg, WPARAM v, LPARAM) -> std::optional<LRESULT> {
    if (msg == kNested) {
      // The worker is blocked in its send to us; it still serves this one.
      return SendMessageW(reinterpret_cast<HWND>(v), kPing, 10, 0);
    }
    // The worker only sets a flag, so the timer has to keep waking the loop for it to be noticed.
    if (msg == WM_TIMER && stop) PostQuitMessage(0);
    return std::nullopt;
  });
  std::thread worker([&] {
    // Made on the worker thread, so the messages sent to this window are handled there.
    HWND w = MakeWindow([](HWND, UINT msg, WPARAM v, LPARAM) -> std::optional<LRESULT> {
      if (msg == kPing) return static_cast<LRESULT>(v + 1);
      return std::nullopt;
    });
    LRESULT r = SendMessageW(uiWin, kNested, reinterpret_cast<WPARAM>(w), 0);
    // The UI handler sends 10 back, this window adds 1, and the sum returns as the result of the
    // first send. Without serving sends while waiting, each thread would block on the other.
    EXPECT_EQ(r, 11);
    DestroyWindow(w);
    stop = true;
  });
  SetTimer(uiWin, 3, 10, nullptr);
  RunLoopWithDeadline();
  worker.join();
  DestroyWindow(uiWin);
}

}  // namespace
