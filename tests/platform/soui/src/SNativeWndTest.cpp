/*
 * Checks when a native window's object gets its final message, depending on who destroys the
 * window. SelfClosing writes to a log owned by the test, because the object deletes itself in
 * OnFinalMessage. Destruction from within its own handler must delay that call until the handler
 * has returned; destruction from outside delivers it before DestroyWindow returns.
 */
#include "soui/SNativeWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SouiTestEnv.h"

namespace {

using namespace SOUI;

#define UM_CLOSE_YOURSELF (WM_USER + 31)

// Destroys its own window from inside a handler, as a drop-down or a dialog does on a click.
// The log outlives the object, which deletes itself on its final message.
class SelfClosing : public SNativeWnd {
 public:
  explicit SelfClosing(std::vector<std::string>* log) : m_log(log) {}
  BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& result, DWORD) override {
    if (msg != UM_CLOSE_YOURSELF) return FALSE;
    m_inHandler = true;
    ::DestroyWindow(hwnd);
    // Members are still used after the window is gone. Were the final message delivered inside
    // DestroyWindow, this would touch a deleted object.
    m_log->push_back(m_hWnd ? "handler sees a window" : "handler sees no window");
    m_inHandler = false;
    result = 7;
    return TRUE;
  }
  void OnFinalMessage(HWND) override {
    // The log entry is written before the delete, since no member may be used afterwards.
    m_log->push_back(m_inHandler ? "final inside the handler" : "final after the handler");
    delete this;
  }

 private:
  std::vector<std::string>* m_log;
  bool m_inHandler = false;
};

class NativeWndTest : public souitest::AppFixture {};

TEST_F(NativeWndTest, AWindowDestroyedByItsOwnHandlerIsFinishedAfterTheHandlerReturns) {
  std::vector<std::string> log;
  auto* wnd = new SelfClosing(&log);
  HWND hwnd = wnd->CreateNative(L"self closing", WS_POPUP, 0, 0, 0, 20, 20, nullptr);
  ASSERT_TRUE(hwnd);
  // The 7 set after the destruction still reaches the sender.
  EXPECT_EQ(::SendMessageW(hwnd, UM_CLOSE_YOURSELF, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"handler sees no window", "final after the handler"}));
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(SNativeWnd::FromHwnd(hwnd), nullptr);
}

TEST_F(NativeWndTest, AWindowDestroyedFromOutsideIsFinishedAtOnce) {
  std::vector<std::string> log;
  auto* wnd = new SelfClosing(&log);
  HWND hwnd = wnd->CreateNative(L"closed from outside", WS_POPUP, 0, 0, 0, 20, 20, nullptr);
  ASSERT_TRUE(hwnd);
  ::DestroyWindow(hwnd);
  // No handler ran, so the flag kept its initial false and the same text is logged as for a
  // delayed finish.
  EXPECT_EQ(log, std::vector<std::string>{"final after the handler"});
}

}  // namespace
