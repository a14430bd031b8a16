/*
 * Tests the registry of running modal dialogs, which disables the registered main windows while a
 * dialog is open and closes dialogs in stack order. FakeDialog stands in for a dialog: the
 * registry recalls it, and it answers by removing itself. The registry is a single instance shared
 * by all tests, so each test has to leave it empty, and the fixture checks this at the end. Push,
 * Remove and CloseAll return 101 or 100, which the tests compare directly.
 */
#include "uiext/MgrModalDlg.h"

#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using SOUI::CMgrModalDlg;

namespace {

// Creates a popup window of 100 by 80; a window made with visible false is never shown, which the
// owner test needs.
HWND MakeTopLevel(bool visible) {
  // The initialiser runs once, because a second registration of the same class name would fail.
  static const wchar_t* kClass = [] {
    WNDCLASSEXW wc {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"ModalRegistryTestWnd";
    RegisterClassExW(&wc);
    return L"ModalRegistryTestWnd";
  }();
  HWND hwnd = CreateWindowExW(0, kClass, L"test", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  if (visible) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// A dialog as the registry sees it: recalling it ends it, and ending removes it.
class FakeDialog : public IDlgRecall {
 public:
  // With a shared log, several dialogs record the order in which they were recalled; without one,
  // only the recalls counter is kept.
  explicit FakeDialog(std::vector<FakeDialog*>* recallLog = nullptr, bool visible = true)
      : m_hwnd(MakeTopLevel(visible)), m_log(recallLog) {}
  ~FakeDialog() { DestroyWindow(m_hwnd); }

  int Recall() override {
    ++recalls;
    if (m_log) m_log->push_back(this);
    // Calls back into the registry while it is still recalling, so CloseAll and Remove must cope
    // with a list that changes under them.
    CMgrModalDlg::Instance().Remove(this);
    return DLG_RET_RECALLED;
  }
  HWND GetHwnd() override { return m_hwnd; }

  int recalls { 0 };

 private:
  HWND m_hwnd;
  std::vector<FakeDialog*>* m_log;
};

class ModalRegistry : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }
  // Runs after the test body, when dialogs local to the body are already destroyed. A test must
  // therefore take its dialogs out of the registry itself, or CloseAll would call dead objects.
  // Windows are unregistered before they are destroyed, so no stale handle stays behind.
  void TearDown() override {
    CMgrModalDlg& reg = CMgrModalDlg::Instance();
    reg.CloseAll();
    for (HWND hwnd : m_windows) {
      reg.UnregisterWnd(hwnd);
      DestroyWindow(hwnd);
    }
    ASSERT_TRUE(reg.IsEmpty());
  }
  // Creates a window and registers it; m_windows remembers it for the clean-up in TearDown.
  HWND Registered(bool visible = true) {
    HWND hwnd = MakeTopLevel(visible);
    m_windows.push_back(hwnd);
    CMgrModalDlg::Instance().RegisterWnd(hwnd);
    return hwnd;
  }
  std::vector<HWND> m_windows;
};

}  // namespace

// Push gives 101 and the removal of the last dialog gives 100. The second window is registered
// while the dialog runs, so registration itself has to look at the dialog stack.
TEST_F(ModalRegistry, DisablesRegisteredWindowsExactlyWhileADialogRuns) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  HWND main = Registered();
  EXPECT_TRUE(IsWindowEnabled(main));

  FakeDialog dlg;
  EXPECT_EQ(reg.Push(&dlg), 101);
  EXPECT_FALSE(IsWindowEnabled(main));

  HWND late = Registered();  // registered while the dialog runs: disabled at once
  EXPECT_FALSE(IsWindowEnabled(late));

  EXPECT_EQ(reg.Remove(&dlg), 100);
  EXPECT_TRUE(reg.IsEmpty());
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(late));
}

TEST_F(ModalRegistry, RegisteringTwiceKeepsOneEntryAndUnregisterEnablesAtOnce) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  HWND main = Registered();
  reg.RegisterWnd(main);
  FakeDialog dlg;
  reg.Push(&dlg);
  reg.UnregisterWnd(main);
  EXPECT_TRUE(IsWindowEnabled(main)) << "unregistering enables even while a dialog is open";
  // A duplicate entry left in the list would be disabled here, so the window staying enabled
  // proves there was only one.
  reg.EnableAll(FALSE);
  EXPECT_TRUE(IsWindowEnabled(main)) << "the window was in the list only once";
  reg.Remove(&dlg);
}

// In the default mode 0 a dialog cannot leave from under others. With a, b, c pushed, removing a
// first recalls c, then b, so the log is c, b. The removed dialog itself is not recalled: its
// counter stays 0.
TEST_F(ModalRegistry, RemovingInModeZeroRecallsTheDialogsAboveTopFirst) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  std::vector<FakeDialog*> log;
  FakeDialog a(&log), b(&log), c(&log);
  reg.Push(&a);
  reg.Push(&b);
  reg.Push(&c);
  reg.Remove(&a);
  EXPECT_TRUE(reg.IsEmpty());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], &c);
  EXPECT_EQ(log[1], &b);
  EXPECT_EQ(a.recalls, 0);
}

// Mode 1 takes out a alone and leaves b running, so the count drops from 2 to 1. The mode applies
// to this one call and reads 0 again afterwards, and the main window stays disabled until b has
// gone.
TEST_F(ModalRegistry, RemoveWithModeOneKeepsTheDialogsAboveAndRestoresTheMode) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  HWND main = Registered();
  FakeDialog a, b;
  reg.Push(&a);
  reg.Push(&b);
  EXPECT_EQ(reg.RemoveWithMode(&a, 1), 100);
  EXPECT_EQ(reg.Count(), 1);
  EXPECT_EQ(b.recalls, 0);
  EXPECT_EQ(reg.GetCloseMode(), 0);
  EXPECT_FALSE(IsWindowEnabled(main)) << "b still runs";
  reg.Remove(&b);
  EXPECT_TRUE(IsWindowEnabled(main));
}

// An unknown or null dialog must not count as a position in the stack; otherwise a would be
// recalled or dropped and the count would not stay 1.
TEST_F(ModalRegistry, RemovingAnUnknownDialogChangesNothing) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  FakeDialog a, stranger;
  reg.Push(&a);
  EXPECT_EQ(reg.Remove(&stranger), 100);
  EXPECT_EQ(reg.Remove(nullptr), 100);
  EXPECT_EQ(reg.Count(), 1);
  reg.Remove(&a);
}

TEST_F(ModalRegistry, CloseAllRecallsFromTheTopAndSurvivesDialogsRemovingThemselves) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  // With no dialog open there is nothing to close, which gives 100 instead of 101.
  EXPECT_EQ(reg.CloseAll(), 100);
  std::vector<FakeDialog*> log;
  FakeDialog a(&log), b(&log), c(&log);
  reg.Push(&a);
  reg.Push(&b);
  reg.Push(&c);
  EXPECT_EQ(reg.CloseAll(), 101);
  EXPECT_TRUE(reg.IsEmpty());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], &c);
  EXPECT_EQ(log[1], &b);
  EXPECT_EQ(log[2], &a);
  // Each dialog removes itself from within its recall, and the walk must still neither skip one
  // nor call one twice.
  for (FakeDialog* d : log) EXPECT_EQ(d->recalls, 1);
}

TEST_F(ModalRegistry, CloseAllSkipsDialogsThatAnEarlierRecallAlreadyClosed) {
  // Recalling the top dialog here ends the bottom one too, whose removal recalls the middle.
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  // Takes itself out first, then bottom; at that moment only middle lies above bottom, so only
  // middle is recalled by that removal.
  struct ClosesBottom : FakeDialog {
    IDlgRecall* bottom { nullptr };
    int Recall() override {
      ++recalls;
      CMgrModalDlg::Instance().Remove(this);
      CMgrModalDlg::Instance().Remove(bottom);
      return DLG_RET_RECALLED;
    }
  };
  FakeDialog bottom, middle;
  ClosesBottom top;
  top.bottom = &bottom;
  reg.Push(&bottom);
  reg.Push(&middle);
  reg.Push(&top);
  // The list shrinks from three to none inside the first recall. The walk still has middle and
  // bottom ahead of it and must find both gone, which gives the counts 1, 1 and 0 below.
  EXPECT_EQ(reg.CloseAll(), 101);
  EXPECT_TRUE(reg.IsEmpty());
  EXPECT_EQ(top.recalls, 1);
  EXPECT_EQ(middle.recalls, 1) << "recalled once, by the removal of the bottom dialog";
  EXPECT_EQ(bottom.recalls, 0) << "already gone when the walk reached it";
}

// Walks down the order of preference: the desktop when nothing is registered, then the registered
// window, then the topmost visible dialog, and finally the desktop again.
TEST_F(ModalRegistry, TopOwnerPrefersVisibleDialogThenRegisteredWindowThenDesktop) {
  CMgrModalDlg& reg = CMgrModalDlg::Instance();
  EXPECT_EQ(reg.GetTopOwner(), GetDesktopWindow());

  HWND main = Registered();
  EXPECT_EQ(reg.GetTopOwner(), main);

  FakeDialog a;
  FakeDialog hiddenB(nullptr, /*visible=*/false);
  reg.Push(&a);
  reg.Push(&hiddenB);
  EXPECT_EQ(reg.GetTopOwner(), a.GetHwnd()) << "the hidden top dialog is passed over";
  // hiddenB lies above a, so this removal recalls it as well and the registry is empty for the
  // last check.
  reg.Remove(&a);

  ShowWindow(main, SW_MINIMIZE);
  EXPECT_EQ(reg.GetTopOwner(), GetDesktopWindow()) << "a minimised window is no owner";
}
