/*
 * Tests subclassing a window with CqHookWndProc objects and with the callables of WndProcHook. A
 * probe message is sent to a message-only window; the handlers and the window's own procedure each
 * append their name to a shared trace, so a test can compare both the order of calls and the final
 * result. The tests cover ordering, stopping, unhooking, refused hooks and changes made while a
 * message is being dispatched.
 */
#include "uiext/HookWndProc.h"

#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A private message, so the system does not send it by itself and the trace holds only what
// Probe() caused.
const UINT kProbe = WM_USER + 7;
// Shared by all handlers; the fixture clears it before each test, and a test clears it again
// between probes.
std::string g_trace;

// The procedure under the hooks. Its result 42 differs from the handlers' results here, so a 42
// proves that the message got this far.
LRESULT CALLBACK OriginalProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kProbe) {
    g_trace += "orig;";
    return 42;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeWindow() {
  // A class name can be registered only once per process, so the static initialiser does it on the
  // first call and later calls skip it.
  static bool registered = [] {
    WNDCLASSEXW wc {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OriginalProc;
    wc.lpszClassName = L"HookTestWnd";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"HookTestWnd", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

class TraceHook : public CqHookWndProc {
 public:
  TraceHook(std::string name, LRESULT result) : m_name(std::move(name)), m_result(result) {}
  // Runs inside the handler, after the trace entry and before the result is returned, so a test
  // can change the hooks in the middle of a dispatch.
  std::function<void()> during;

 protected:
  LRESULT HookWndProc(HWND, UINT msg, WPARAM, LPARAM) override {
    // 1 passes a message on, so everything except the probe still reaches the window's own
    // procedure.
    if (msg != kProbe) return 1;
    g_trace += m_name + ";";
    if (during) during();
    return m_result;
  }

 private:
  std::string m_name;
  LRESULT m_result;
};

WNDPROC CurrentProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)); }

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtApp();
    g_trace.clear();
    hwnd = MakeWindow();
    ASSERT_TRUE(IsWindow(hwnd));
  }
  void TearDown() override { DestroyWindow(hwnd); }
  LRESULT Probe() { return SendMessageW(hwnd, kProbe, 0, 0); }
  HWND hwnd { nullptr };
};

}  // namespace

TEST_F(Hooks, HandlersRunInPointerOrderThenTheOriginalProcedure) {
  // Two objects in one array: the lower address runs first.
  TraceHook hooks[2] = {TraceHook("first", 1), TraceHook("second", 1)};
  // Hooked in reverse, so the expected trace cannot come from the order of hooking.
  ASSERT_EQ(hooks[1].Hook(hwnd), 0);
  ASSERT_EQ(hooks[0].Hook(hwnd), 0);
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "first;second;orig;");
}

// A handler's result steers the dispatch: 1 lets the message go on to the original procedure,
// whose 42 is returned; 0 or another value ends it there and becomes the result of SendMessage.
TEST_F(Hooks, HandlerResultsDecideTheMessageResult) {
  struct Case {
    LRESULT handlerResult;
    LRESULT expected;
    const char* trace;
  } cases[] = {
      {1, 42, "h;orig;"},  // passed on
      {0, 0, "h;"},        // stopped
      {5, 5, "h;"},        // the last handler's own result
  };
  for (const Case& c : cases) {
    g_trace.clear();
    // Lives for one round; its destructor unhooks, so the next case starts on a window without
    // hooks.
    TraceHook hook("h", c.handlerResult);
    hook.Hook(hwnd);
    EXPECT_EQ(Probe(), c.expected) << c.handlerResult;
    EXPECT_EQ(g_trace, c.trace) << c.handlerResult;
  }
}

// The window procedure is replaced while at least one hook remains. Here a, hooked first, leaves
// first: the procedure must stay replaced for b, and the original may return only when b goes too.
TEST_F(Hooks, UnhookingInAnyOrderRestoresTheOriginalProcedure) {
  WNDPROC original = CurrentProc(hwnd);
  {
    TraceHook a("a", 1), b("b", 1);
    a.Hook(hwnd);
    b.Hook(hwnd);
    EXPECT_NE(CurrentProc(hwnd), original);
    a.Unhook();
    EXPECT_NE(CurrentProc(hwnd), original) << "b still hooks the window";
    g_trace.clear();
    EXPECT_EQ(Probe(), 42);
    EXPECT_EQ(g_trace, "b;orig;");
  }  // b unhooks in its destructor
  EXPECT_EQ(CurrentProc(hwnd), original);
  g_trace.clear();
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "orig;");
}

// One object serves one window at a time. A null window or a second window gives -1 and leaves the
// existing hook alone, until Unhook() frees the object for another window.
TEST_F(Hooks, HookRefusesInvalidWindowsAndSecondWindows) {
  TraceHook hook("h", 1);
  EXPECT_EQ(hook.Hook(nullptr), -1);
  ASSERT_EQ(hook.Hook(hwnd), 0);
  HWND other = MakeWindow();
  EXPECT_EQ(hook.Hook(other), -1);
  hook.Unhook();
  EXPECT_EQ(hook.Hook(other), 0) << "after unhooking the object can hook again";
  hook.Unhook();
  DestroyWindow(other);
}

// The dispatch must check that a hook is still there before calling it: second is removed while
// first runs, so it must not appear in the trace, yet the message still reaches the original.
TEST_F(Hooks, HandlerMayUnhookAnotherHookDuringDispatch) {
  TraceHook hooks[2] = {TraceHook("first", 1), TraceHook("second", 1)};
  hooks[0].Hook(hwnd);
  hooks[1].Hook(hwnd);
  hooks[0].during = [&] { hooks[1].Unhook(); };
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "first;orig;");
}

// The hook removes itself and with it the last reason for the subclassing, while its own handler
// is still running. The dispatch must still know the original procedure to finish the message with
// 42.
TEST_F(Hooks, LastHookUnhookingItselfDuringDispatchStillReachesTheOriginal) {
  WNDPROC original = CurrentProc(hwnd);
  TraceHook hook("h", 1);
  hook.Hook(hwnd);
  hook.during = [&] { hook.Unhook(); };
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "h;orig;");
  EXPECT_EQ(CurrentProc(hwnd), original);
}

TEST_F(Hooks, HookAddedDuringDispatchRunsFromTheNextMessageOn) {
  // Two objects in one array, so the added one sorts after the running one.
  TraceHook hooks[2] = {TraceHook("running", 1), TraceHook("added", 1)};
  hooks[0].Hook(hwnd);
  hooks[0].during = [&] {
    // The handler runs for both probes; the check keeps the second one from hooking again.
    if (!hooks[1].GetHookedWnd()) EXPECT_EQ(hooks[1].Hook(hwnd), 0);
  };
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "running;orig;") << "the message in progress keeps the hooks it started with";
  g_trace.clear();
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "running;added;orig;");
}

TEST_F(Hooks, BeforeAndAfterCallablesAroundTheOriginal) {
  WndProcHook hook;
  // Builds a before-callable that answers the probe with r and passes other messages on with 1.
  auto before = [](LRESULT r) {
    return [r](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == kProbe) g_trace += "before;";
      return msg == kProbe ? r : 1;
    };
  };
  auto after = [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == kProbe) g_trace += "after;";
    return 0;  // stops later after-callables only
  };
  ASSERT_EQ(hook.Hook(hwnd, before(1), after), 0);
  // The after-callable returns 0, yet the result stays 42: its value does not replace the
  // message's result.
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "before;orig;after;");

  hook.Unhook();
  g_trace.clear();
  ASSERT_EQ(hook.Hook(hwnd, before(0), after), 0) << "hooking again subclasses again";
  EXPECT_EQ(Probe(), 0);
  EXPECT_EQ(g_trace, "before;after;") << "a stopping before-callable still lets after-callables run";
  hook.Unhook();
  g_trace.clear();
  EXPECT_EQ(Probe(), 42);
  EXPECT_EQ(g_trace, "orig;");
}
