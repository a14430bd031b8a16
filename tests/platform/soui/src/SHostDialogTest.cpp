/*
 * Tests modal dialogs: which code DoModal returns for each way to close, how the parent window is
 * disabled and enabled, nesting, and sends from another thread. DoModal blocks until the dialog
 * ends, so a test hands its steps to the dialog as an action. The dialog posts itself a message
 * during initialisation and runs the action when the modal loop delivers it.
 */
#include "soui/SHostDialog.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "SouiTestEnv.h"

namespace {

using namespace SOUI;

// Private messages of the test dialog: the first runs its action, the second is sent to it by a
// worker thread.
#define UM_ACT (WM_USER + 1)
#define UM_FROM_THREAD (WM_USER + 2)

// Runs its action from the loop once it is up.
class TestDialog : public SHostDialog {
 public:
  explicit TestDialog(std::function<void(TestDialog&)> action, const wchar_t* layout = L"LAYOUT:DLG_TEST")
      : SHostDialog(layout), m_action(std::move(action)) {}
  // Read just before the action runs. It starts as TRUE, so a check for a disabled parent fails if
  // it was not read at all.
  BOOL parentEnabledDuringRun = TRUE;
  // Set by a test that wants the parent's state read; null skips that.
  HWND parent = nullptr;
  bool initDialogSeen = false;
  // While this is empty, the thread message goes to the base class like any other.
  std::function<LRESULT()> onThreadMessage;

  // Sees messages before the dialog does. WM_INITDIALOG is only noted and still reaches the base
  // class; the two private messages end here.
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    if (uMsg == WM_INITDIALOG) {
      initDialogSeen = true;
      // Posted, so the action runs once the loop is up and not in the middle of the creation.
      PostMessage(UM_ACT);
    }
    if (uMsg == UM_ACT) {
      if (parent) parentEnabledDuringRun = IsWindowEnabled(parent);
      m_action(*this);
      lResult = 0;
      return TRUE;
    }
    if (uMsg == UM_FROM_THREAD && onThreadMessage) {
      lResult = onThreadMessage();
      return TRUE;
    }
    return SHostDialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }

 private:
  std::function<void(TestDialog&)> m_action;
};

class DialogTest : public souitest::AppFixture {};

TEST_F(DialogTest, EndCodesOfEveryWayToClose) {
  // EndDialog gives its own code, WM_CLOSE and Esc both give 2, and the commands with ids 1, 2 and
  // 8 end the dialog with their id.
  const struct {
    const char* what;
    std::function<void(TestDialog&)> action;
    INT_PTR code;
  } cases[] = {
      {"EndDialog", [](TestDialog& d) { d.EndDialog(42); }, 42},
      {"WM_CLOSE", [](TestDialog& d) { d.SendMessage(WM_CLOSE); }, 2},
      {"Esc", [](TestDialog& d) { d.SendMessage(WM_KEYDOWN, VK_ESCAPE); }, 2},
      {"id 1", [](TestDialog& d) { d.FindChildByName(L"ok")->FireCommand(); }, 1},
      {"id 2", [](TestDialog& d) { d.FindChildByName(L"cancel")->FireCommand(); }, 2},
      {"id 8", [](TestDialog& d) { d.FindChildByName(L"close")->FireCommand(); }, 8},
      {"id 5 does not end", [](TestDialog& d) {
         d.FindChildByName(L"other")->FireCommand();
         // The 77 shows that the dialog was still modal after the command of id 5; had it ended,
         // -1 would be passed.
         d.EndDialog(d.IsModal() ? 77 : -1);
       }, 77},
  };
  for (const auto& c : cases) {
    TestDialog dialog(c.action);
    EXPECT_EQ(dialog.DoModal(), c.code) << c.what;
    EXPECT_TRUE(dialog.initDialogSeen) << c.what;
    EXPECT_FALSE(dialog.GetHwnd()) << c.what << ": destroyed before DoModal returns";
  }
}

TEST_F(DialogTest, DisablesAnEnabledParentAndEnablesOnlyThatOne) {
  SHostWnd owner(L"LAYOUT:HOST_INPUT");
  ASSERT_TRUE(owner.Create());
  TestDialog dialog([](TestDialog& d) { d.EndDialog(1); });
  dialog.parent = owner.GetHwnd();
  EXPECT_EQ(dialog.DoModal(owner.GetHwnd()), 1);
  EXPECT_FALSE(dialog.parentEnabledDuringRun);
  EXPECT_TRUE(IsWindowEnabled(owner.GetHwnd()));

  // A parent that was disabled before stays disabled.
  EnableWindow(owner.GetHwnd(), FALSE);
  TestDialog second([](TestDialog& d) { d.EndDialog(1); });
  // DoModal enables again only a parent that it disabled itself.
  second.DoModal(owner.GetHwnd());
  EXPECT_FALSE(IsWindowEnabled(owner.GetHwnd()));
}

TEST_F(DialogTest, NestedDialogsEndInnermostFirst) {
  std::vector<std::string> ends;
  TestDialog outer([&](TestDialog& d) {
    TestDialog inner([&](TestDialog& i) { i.EndDialog(1); });
    // The inner loop runs inside the outer dialog's action, so the outer one can end only after
    // this call has returned.
    INT_PTR code = inner.DoModal(d.GetHwnd());
    ends.push_back("inner:" + std::to_string(code));
    d.EndDialog(2);
  });
  EXPECT_EQ(outer.DoModal(), 2);
  ends.push_back("outer");
  EXPECT_EQ(ends, (std::vector<std::string>{"inner:1", "outer"}));
}

TEST_F(DialogTest, ServesASendFromAnotherThreadWhileRunning) {
  std::thread worker;
  LRESULT answer = 0;
  TestDialog dialog([&](TestDialog& d) {
    HWND hwnd = d.GetHwnd();
    // The thread sends and waits for the answer. Joining it here would hang, because the loop that
    // must serve the send runs again only after the action returns.
    worker = std::thread([hwnd, &answer] { answer = SendMessageW(hwnd, UM_FROM_THREAD, 0, 0); });
  });
  dialog.onThreadMessage = [&]() -> LRESULT {
    // Ends the dialog while the sender still waits; the 42 has to reach it all the same.
    dialog.EndDialog(3);
    return 42;
  };
  EXPECT_EQ(dialog.DoModal(), 3);
  // Joined before the answer is read, as the thread writes to that local.
  worker.join();
  EXPECT_EQ(answer, 42);
}

TEST_F(DialogTest, ReturnsZeroWhenTheWindowCannotBeMade) {
  TestDialog dialog([](TestDialog& d) { d.EndDialog(1); }, L"LAYOUT:NO_SUCH_LAYOUT");
  // Without a layout there is no window and no loop, so the action does not run and the result is
  // 0.
  EXPECT_EQ(dialog.DoModal(), 0);
}

}  // namespace
