/*
 * Nests one message loop in another and checks which filters see a posted message, in what order,
 * and how a loop is ended. A filter on both loops drives the scenario from inside the outer Run(),
 * and named filters log each ping they see. A second test covers a quit requested before the loop
 * starts.
 */
#include "soui/SMessageLoop.h"

#include <gtest/gtest.h>

#include "SouiTestEnv.h"
#include "soui/SHostWnd.h"

namespace {

using namespace SOUI;

#define UM_PING (WM_USER + 10)

struct RecordingFilter : IMessageFilter {
  RecordingFilter(std::vector<std::string>* log, std::string name, bool eat = false)
      : log(log), name(std::move(name)), eat(eat) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != UM_PING) return FALSE;
    log->push_back(name);
    // A true result consumes the message, so older filters and the window do not get it.
    return eat;
  }
  std::vector<std::string>* log;
  std::string name;
  bool eat;
};

class MessageLoopTest : public souitest::AppFixture {};

TEST_F(MessageLoopTest, TheInnermostLoopsFiltersSeePostedMessagesNewestFirst) {
  SHostWnd host(L"LAYOUT:HOST_INPUT");
  ASSERT_TRUE(host.Create());
  std::vector<std::string> log;
  RecordingFilter outerFilter(&log, "outer"), first(&log, "first"), second(&log, "second", true);
  SAutoRefPtr<SMessageLoop> outer, inner;
  outer.Attach(new SMessageLoop);
  inner.Attach(new SMessageLoop);
  outer->AddMessageFilter(&outerFilter);
  inner->AddMessageFilter(&first);
  inner->AddMessageFilter(&second);
  // Inside the outer loop: run the inner one, ping, end both.
  struct Step : IMessageFilter {
    SMessageLoop* outer;
    SMessageLoop* inner;
    HWND hwnd;
    bool started = false;
    BOOL PreTranslateMessage(MSG* msg) override {
      // The flag keeps a repeated start message from entering the inner loop a second time.
      if (msg->message == WM_USER + 11 && !started) {
        started = true;
        // Both messages are posted before Run() blocks. The ping goes first so that it is handled
        // before the next one ends the inner loop.
        PostMessageW(hwnd, UM_PING, 0, 0);
        PostMessageW(hwnd, WM_USER + 12, 0, 0);
        inner->Run();
        // Reached after the inner loop has returned, so the loops end from the inside out.
        outer->Quit(0);
        return TRUE;
      }
      if (msg->message == WM_USER + 12) {
        inner->Quit(0);
        return TRUE;
      }
      return FALSE;
    }
  } step;
  step.outer = outer;
  step.inner = inner;
  step.hwnd = host.GetHwnd();
  outer->AddMessageFilter(&step);
  // Now the newest filter of the inner loop, it passes the ping on with FALSE and "second" is
  // asked next.
  inner->AddMessageFilter(&step);
  PostMessageW(host.GetHwnd(), WM_USER + 11, 0, 0);
  outer->Run();
  // "second" ate the ping: neither the older filter nor the outer loop saw it.
  EXPECT_EQ(log, std::vector<std::string>{"second"});
  EXPECT_EQ(SMessageLoop::GetRunningLoop(), nullptr);
}

TEST_F(MessageLoopTest, QuitBeforeRunEndsTheRunAtOnce) {
  SAutoRefPtr<SMessageLoop> loop;
  loop.Attach(new SMessageLoop);
  loop->Quit(9);
  // The early quit is remembered together with its code, and Run() returns 9 without waiting for a
  // message.
  EXPECT_EQ(loop->Run(), 9);
}

}  // namespace
