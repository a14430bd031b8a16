/*
 * Runs real modal dialogs and looks at the registry, the mask and message routing from inside
 * their loops. A test hands TestDialog a lambda; the dialog posts itself UM_ACT while it is being
 * initialised, so the lambda runs inside DoModal, stores what it sees in captured locals and
 * normally ends the dialog, after which the test compares those locals. OwnerWnd plays the window
 * beneath and can answer the mask query with values the test chooses. The modal registry is one
 * shared instance, so the fixture takes its windows out again and checks that no dialog stayed
 * behind.
 */
#include "uiext/SDlgBase.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "soui/SLayoutSize.h"
#include "uiext/SMgrTooltip.h"

namespace {

using namespace SOUI;

// Must differ from the WM_USER + 5 and + 6 that the receiver test sends, since TestDialog swallows
// this number.
#define UM_ACT (WM_USER + 700)

// Runs its action once its modal loop is up.
class TestDialog : public SDlgBase {
 public:
  // A null action is accepted and skipped, but then nothing inside the dialog ends it; that suits
  // the test whose window cannot be created.
  explicit TestDialog(std::function<void(TestDialog&)> action, const wchar_t* layout = L"LAYOUT:TEST_DLG")
      : SDlgBase(layout), m_action(std::move(action)) {}

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    // Posted, not sent: WM_INITDIALOG still falls through to SDlgBase below, and the action starts
    // later, when the modal loop fetches the message.
    if (uMsg == WM_INITDIALOG) PostMessage(UM_ACT);
    if (uMsg == UM_ACT) {
      // The action may open another TestDialog, so a whole nested modal loop can run before this
      // call returns.
      if (m_action) m_action(*this);
      lResult = 0;
      // Returning before SDlgBase sees UM_ACT keeps it away from the receivers, whose recorded
      // message lists are compared exactly.
      return TRUE;
    }
    return SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }

 private:
  std::function<void(TestDialog&)> m_action;
};

// An owner window that may answer the mask query.
class OwnerWnd : public SHostWnd {
 public:
  explicit OwnerWnd(const wchar_t* layout = L"LAYOUT:TEST_OWNER") : SHostWnd(layout) {}
  // While false, the query is counted but left unanswered, which is the "silent owner" of the mask
  // table.
  bool answers = false;
  BYTE exact = 0;
  MaskQueryReply reply;
  int queries = 0;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    // The asker passes pointers to its own storage: wParam to the exact flag, lParam to the reply.
    // Both are written only when this owner answers.
    if (uMsg == UM_DLG_QUERY_MASK) {
      // Counted before the answers check, because the timer test counts queries on an owner that
      // stays silent.
      ++queries;
      if (!answers) return FALSE;
      *reinterpret_cast<BYTE*>(wParam) = exact;
      *reinterpret_cast<MaskQueryReply*>(lParam) = reply;
      lResult = 0;
      return TRUE;
    }
    return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }
};

class DlgBaseTest : public uiexttest::AppFixture {
 protected:
  // The registry outlives the test, so windows are unregistered before the base fixture goes.
  // IsEmpty speaks of dialogs, not of registered windows: the failing-window test finds it true
  // while its main window is still registered.
  void TearDown() override {
    CMgrModalDlg& registry = CMgrModalDlg::Instance();
    for (HWND hwnd : m_registered) registry.UnregisterWnd(hwnd);
    EXPECT_TRUE(registry.IsEmpty());
    uiexttest::AppFixture::TearDown();
  }
  // Remembering the handle lets TearDown unregister it even when a failed ASSERT leaves the test
  // body early.
  void Register(HWND hwnd) {
    CMgrModalDlg::Instance().RegisterWnd(hwnd);
    m_registered.push_back(hwnd);
  }
  std::vector<HWND> m_registered;
};

// --- registry ---

TEST_F(DlgBaseTest, EndingTheLowerDialogRecallsTheUpperOneFirst) {
  OwnerWnd main;
  ASSERT_TRUE(main.Create());
  Register(main.GetHwnd());
  std::vector<std::string> log;
  BOOL disabledWhileRunning = TRUE, enabledAfterEnd = FALSE;
  // A is opened without an owner and B is owned by A, so main is disabled only because it was
  // registered.
  TestDialog a([&](TestDialog& self) {
    TestDialog b([&](TestDialog&) {
      disabledWhileRunning = !IsWindowEnabled(main.GetHwnd());
      // Called from B's action on A, the dialog below. B is recalled with 100 and A ends with 1;
      // the inner DoModal returns first, which gives the log "b:100", "a:1".
      self.EndDialog(1);  // close mode 0: B goes first, with 100
      // Read while both DoModal calls are still on the call stack, so it shows that main is
      // enabled by the end itself and not by the loops returning.
      enabledAfterEnd = IsWindowEnabled(main.GetHwnd());
    });
    log.push_back("b:" + std::to_string(b.DoModal(self.GetHwnd())));
  });
  a.SetMaskEnabled(false);
  log.push_back("a:" + std::to_string(a.DoModal(nullptr)));
  EXPECT_EQ(log, (std::vector<std::string>{"b:100", "a:1"}));
  EXPECT_TRUE(disabledWhileRunning);
  EXPECT_TRUE(enabledAfterEnd) << "the stack emptied inside A's end";
}

TEST_F(DlgBaseTest, CloseModeOneLeavesTheUpperDialogRunning) {
  OwnerWnd main;
  ASSERT_TRUE(main.Create());
  Register(main.GetHwnd());
  std::vector<std::string> log;
  BOOL stillDisabled = FALSE;
  TestDialog a([&](TestDialog& self) {
    TestDialog b([&](TestDialog& upper) {
      // Takes A off the stack without recalling B. A's DoModal still cannot return before B's
      // nested loop has finished, hence the order "count:1", "b:2", "a:1".
      CMgrModalDlg::Instance().RemoveWithMode(&self, 1);
      self.EndDialog(1);
      log.push_back("count:" + std::to_string(CMgrModalDlg::Instance().Count()));
      // One dialog, B, is left on the stack, and that is enough to keep main disabled.
      stillDisabled = !IsWindowEnabled(main.GetHwnd());
      upper.EndDialog(2);
    });
    b.SetMaskEnabled(false);
    log.push_back("b:" + std::to_string(b.DoModal(self.GetHwnd())));
  });
  a.SetMaskEnabled(false);
  log.push_back("a:" + std::to_string(a.DoModal(nullptr)));
  EXPECT_EQ(log, (std::vector<std::string>{"count:1", "b:2", "a:1"}));
  EXPECT_TRUE(stillDisabled);
  EXPECT_TRUE(IsWindowEnabled(main.GetHwnd()));
  // The mode lives in the shared registry; a leftover 1 would change how later dialogs end.
  EXPECT_EQ(CMgrModalDlg::Instance().GetCloseMode(), 0);
}

// DoModal gives 0 when the window cannot be made, and by then the dialog must be off the stack and
// the owner enabled again, or main would stay blocked with nothing to close.
TEST_F(DlgBaseTest, ADialogWhoseWindowFailsLeavesTheRegistry) {
  OwnerWnd main;
  ASSERT_TRUE(main.Create());
  Register(main.GetHwnd());
  TestDialog broken(nullptr, L"LAYOUT:NO_SUCH_LAYOUT");
  EXPECT_EQ(broken.DoModal(main.GetHwnd()), 0);
  EXPECT_TRUE(CMgrModalDlg::Instance().IsEmpty());
  EXPECT_TRUE(IsWindowEnabled(main.GetHwnd()));
}

TEST_F(DlgBaseTest, RecallEndsWithOneHundred) {
  // The action does not call EndDialog: CloseAll ends the loop. Its own return value, 101, is
  // separate from the result DoModal gives.
  TestDialog dialog([](TestDialog& self) { EXPECT_EQ(CMgrModalDlg::Instance().CloseAll(), 101); });
  EXPECT_EQ(dialog.DoModal(nullptr), DLG_RET_RECALLED);
}

// --- mask ---

TEST_F(DlgBaseTest, MaskRectangleFollowsTheOwnersAnswer) {
  // Each row pairs an owner's answer with the mask it should produce. A non-zero exact asks for
  // the owner's rectangle as it is; the first two numbers of reply are the corner rounding, where
  // -1 leaves the corners square.
  const struct {
    const char* what;
    const wchar_t* layout;
    bool answers;
    BYTE exact;
    MaskQueryReply reply;
    CRect grow;  // left, top, right, bottom added to the owner's rectangle
    // Only tested for null: a row with any text here is compared with the fixed point (8, 8)
    // below, so another rounding needs that comparison changed too.
    const wchar_t* round;
  } cases[] = {
      {"silent owner", L"LAYOUT:TEST_OWNER", false, 0, {}, CRect(7, 7, 7, 7), nullptr},
      {"silent layered owner", L"LAYOUT:TEST_OWNER_LAYERED", false, 0, {}, CRect(0, 0, 0, 0), nullptr},
      {"exact rectangle asked", L"LAYOUT:TEST_OWNER", true, 1, {}, CRect(0, 0, 0, 0), nullptr},
      {"margins", L"LAYOUT:TEST_OWNER", true, 0, {-1, -1, 1, 10, 20, 10, 20}, CRect(10, 20, 10, 20), nullptr},
      {"margins on layered", L"LAYOUT:TEST_OWNER_LAYERED", true, 0, {8, 8, 1, 10, 20, 10, 20}, CRect(10, 20, 10, 20), L"8,8"},
  };
  for (const auto& c : cases) {
    OwnerWnd owner(c.layout);
    owner.answers = c.answers;
    owner.exact = c.exact;
    owner.reply = c.reply;
    ASSERT_TRUE(owner.Create(nullptr, 100, 80, 400, 300)) << c.what;
    // The owner has to be visible, since a hidden one gets no mask.
    owner.ShowWindow(SW_SHOW);
    // Positive margins push every edge outwards. For an owner at (100, 80)-(500, 380), margins of
    // 10, 20, 10, 20 give (90, 60)-(510, 400).
    CRect maskRect, expected = owner.GetWindowRect();
    expected.left -= c.grow.left;
    expected.top -= c.grow.top;
    expected.right += c.grow.right;
    expected.bottom += c.grow.bottom;
    // A start value that is neither (0, 0) nor (8, 8), so an action that never ran cannot pass.
    CPoint roundSeen(-99, -99);
    BOOL ownerDisabled = FALSE;
    HWND maskParent = nullptr;
    TestDialog dialog([&](TestDialog& self) {
      // The mask has to be read here, because GetMaskWnd is null again once DoModal has returned.
      SDlgBaseWnd* mask = self.GetMaskWnd();
      ASSERT_TRUE(mask);
      maskRect = mask->GetWindowRect();
      maskParent = ::GetParent(mask->GetHwnd());
      ownerDisabled = !IsWindowEnabled(owner.GetHwnd());
      roundSeen = mask->FindChildByName(L"bg_mask")->GetStyle().GetRound(100);
      self.EndDialog(1);
    });
    EXPECT_EQ(dialog.DoModal(owner.GetHwnd()), 1) << c.what;
    EXPECT_EQ(maskRect, expected) << c.what;
    EXPECT_EQ(maskParent, owner.GetHwnd()) << c.what << ": a child over the owner";
    EXPECT_TRUE(ownerDisabled) << c.what;
    EXPECT_TRUE(IsWindowEnabled(owner.GetHwnd())) << c.what;
    EXPECT_FALSE(dialog.GetMaskWnd()) << c.what;
    if (c.round) EXPECT_EQ(roundSeen, CPoint(8, 8)) << c.what;
    else EXPECT_EQ(roundSeen, CPoint(0, 0)) << c.what;
  }
}

TEST_F(DlgBaseTest, MaskFollowsAResizedOwnerOnTheTimer) {
  // A silent layered owner gets a mask of exactly its own size, so the mask's sizes can be
  // compared with the owner's directly.
  OwnerWnd owner(L"LAYOUT:TEST_OWNER_LAYERED");
  ASSERT_TRUE(owner.Create(nullptr, 50, 50, 400, 300));
  owner.ShowWindow(SW_SHOW);
  CSize before, after;
  int queriesBefore = 0, queriesAfter = 0;
  TestDialog dialog([&](TestDialog& self) {
    before = self.GetMaskWnd()->GetWindowRect().Size();
    owner.SetWindowPos(nullptr, 60, 70, 520, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    // Taken after the resize, so a query caused by the resize itself is not credited to the tick.
    queriesBefore = owner.queries;
    // Sent directly, so the tick has been handled when the call returns and the test need not wait
    // for the real timer.
    self.SendMessage(WM_TIMER, DLG_MASK_TIMER_ID);
    queriesAfter = owner.queries;
    after = self.GetMaskWnd()->GetWindowRect().Size();
    self.EndDialog(1);
  });
  EXPECT_EQ(dialog.DoModal(owner.GetHwnd()), 1);
  EXPECT_EQ(before, CSize(400, 300));
  EXPECT_EQ(after, CSize(520, 360));
  EXPECT_EQ(queriesAfter, queriesBefore + 1) << "the owner is asked again on each tick";
}

TEST_F(DlgBaseTest, NoMaskOverAHiddenOwnerOrWhenSwitchedOff) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Create());
  // First a hidden owner with the mask enabled, then a visible owner with it disabled, so each
  // condition is shown to suffice alone.
  for (bool visible : {false, true}) {
    owner.ShowWindow(visible ? SW_SHOW : SW_HIDE);
    bool hadMask = true;
    TestDialog dialog([&](TestDialog& self) {
      hadMask = self.GetMaskWnd() != nullptr;
      self.EndDialog(2);
    });
    dialog.SetMaskEnabled(visible ? false : true);
    EXPECT_EQ(dialog.DoModal(owner.GetHwnd()), 2);
    EXPECT_FALSE(hadMask) << (visible ? "switched off" : "hidden owner");
  }
}

TEST_F(DlgBaseTest, DefaultOwnerIsTheRegistrysTopOwner) {
  OwnerWnd main;
  ASSERT_TRUE(main.Create(nullptr, 0, 0, 300, 200));
  Register(main.GetHwnd());
  for (bool visible : {true, false}) {
    main.ShowWindow(visible ? SW_SHOW : SW_HIDE);
    // Stays null in the hidden round: without a visible registered owner there is no mask whose
    // parent could be read.
    HWND maskParent = nullptr;
    TestDialog dialog([&](TestDialog& self) {
      if (self.GetMaskWnd()) maskParent = ::GetParent(self.GetMaskWnd()->GetHwnd());
      self.EndDialog(1);
    });
    EXPECT_EQ(dialog.DoModalDefaultOwner(), 1);
    EXPECT_EQ(maskParent, visible ? main.GetHwnd() : nullptr) << (visible ? "visible" : "hidden: no owner");
  }
}

// --- messages ---

// A receiver that counts what it is offered and handles it when told to.
class Receiver : public SWindow {
 public:
  // The value returned to the dialog: true stops the message here, false lets the next receiver
  // have it.
  bool handles = false;
  std::vector<UINT> seen;

 protected:
  BOOL ProcessSwndMessage(UINT uMsg, WPARAM, LPARAM, LRESULT& lResult) override {
    seen.push_back(uMsg);
    lResult = 0;
    return handles;
  }
};

TEST_F(DlgBaseTest, ReceiversAreOfferedMessagesInOrderUntilOneHandlesThem) {
  SAutoRefPtr<Receiver> first, second;
  first.Attach(new Receiver);
  second.Attach(new Receiver);
  second->handles = true;
  const UINT messages[] = {WM_COMMAND, WM_COPYDATA, WM_TIMER, WM_USER + 5};
  TestDialog dialog([&](TestDialog& self) {
    // The first receiver declines and the second handles, so the third sees none of these. With
    // the second removed in mid-loop, WM_USER + 6 gets through to the third.
    for (UINT m : messages) self.SendMessage(m, 77, 0);
    self.RemoveReceiver(second);
    self.SendMessage(WM_USER + 6);
    self.EndDialog(1);
  });
  dialog.AddReceiver(first);
  dialog.AddReceiver(second);
  SAutoRefPtr<Receiver> third;
  third.Attach(new Receiver);
  dialog.AddReceiver(third);
  EXPECT_EQ(dialog.DoModal(nullptr), 1);
  std::vector<UINT> expected(std::begin(messages), std::end(messages));
  std::vector<UINT> firstExpected = expected;
  firstExpected.push_back(WM_USER + 6);
  EXPECT_EQ(first->seen, firstExpected);
  EXPECT_EQ(second->seen, expected);
  EXPECT_EQ(third->seen, std::vector<UINT>{WM_USER + 6}) << "nothing after the one that handled it";
}

TEST_F(DlgBaseTest, KeyboardAndCaptionBehaveAsInADialog) {
  // WM_NCHITTEST carries screen coordinates, so the client point is converted before it is packed.
  auto hit = [](TestDialog& d, int x, int y) {
    POINT pt{x, y};
    ::ClientToScreen(d.GetHwnd(), &pt);
    return ::SendMessageW(d.GetHwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  auto key = [](TestDialog& d, UINT vk) { ::SendMessageW(d.GetHwnd(), WM_KEYDOWN, vk, 0); };
  std::vector<LRESULT> hits;
  SStringW startFocus, afterTab;
  // Both start opposite to the expected values, so they prove the action ran.
  bool cueBefore = true, cueAfter = false;
  TestDialog dialog([&](TestDialog& self) {
    // The title row moves the window; its buttons and what lies below it do not.
    hits = {hit(self, 100, 20), hit(self, 12, 12), hit(self, 180, 15), hit(self, 100, 60), hit(self, 50, 90)};
    startFocus = SWindowMgr::GetWindow(self.GetFocus())->GetName();
    cueBefore = self.IsFocusCueShown();
    key(self, VK_TAB);
    afterTab = SWindowMgr::GetWindow(self.GetFocus())->GetName();
    cueAfter = self.IsFocusCueShown();
    // Tab has moved the focus to btn_no, so Enter presses that one and the dialog ends with
    // IDCANCEL, not with the default button's IDOK.
    key(self, VK_RETURN);  // the focused button
  }, L"LAYOUT:TEST_DLG_KEYS");
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(hits, (std::vector<LRESULT>{HTCAPTION, HTCAPTION, HTCLIENT, HTCLIENT, HTCLIENT}));
  EXPECT_EQ(startFocus, SStringW(L"btn_ok"));  // the default button has the focus at start
  EXPECT_EQ(afterTab, SStringW(L"btn_no"));
  EXPECT_FALSE(cueBefore);
  EXPECT_TRUE(cueAfter);

  // No button focused: Enter presses the default one.
  TestDialog second([&](TestDialog& self) {
    self.OnSetSwndFocus(0);
    key(self, VK_RETURN);
  }, L"LAYOUT:TEST_DLG_KEYS");
  EXPECT_EQ(second.DoModal(nullptr), IDOK);
}

TEST_F(DlgBaseTest, InitHandlerRunsAndTheToolkitTooltipIsReplaced) {
  int calls = 0;
  bool managed = false;
  TestDialog dialog([&](TestDialog& self) {
    managed = dynamic_cast<SMgrTooltip*>(self.GetToolTip()) != nullptr;
    self.EndDialog(1);
  });
  // Registered before DoModal, because the message arrives while the dialog is being created. It
  // reaches the handler since TestDialog passes WM_INITDIALOG on.
  dialog.RegisterMsgHandler(WM_INITDIALOG, [&](SDlgBase*, WPARAM, LPARAM) { ++calls; });
  EXPECT_EQ(dialog.DoModal(nullptr), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(managed);
}

TEST_F(DlgBaseTest, DisplayChangeGrowsOnlyAWindowLowerThanItsMinimum) {
  // With a minimum of 500 x 200, height alone decides whether the window grows. 400 x 150 becomes
  // 500 x 200, 600 x 150 keeps its width, a 450 x 180 screen caps the result, and 400 x 300 stays
  // although it is narrower than 500.
  const struct {
    CSize start;
    int screenWidth, screenHeight;
    CSize expected;
  } cases[] = {
      {CSize(400, 150), 1920, 1080, CSize(500, 200)},  // lower and narrower
      {CSize(600, 150), 1920, 1080, CSize(600, 200)},  // lower only
      {CSize(400, 150), 450, 180, CSize(450, 180)},    // limited by the screen
      {CSize(400, 300), 1920, 1080, CSize(400, 300)},  // tall enough: left alone
  };
  for (const auto& c : cases) {
    CSize result;
    TestDialog dialog([&](TestDialog& self) {
      // Set after creation: the window system would not let the window below it otherwise.
      self.GetHostAttr().SetMinSize(SLayoutSize(500.0f, SLayoutSize::px), SLayoutSize(200.0f, SLayoutSize::px));
      self.SetWindowPos(nullptr, 0, 0, c.start.cx, c.start.cy, SWP_NOMOVE | SWP_NOZORDER);
      // The new screen size travels in lParam, so a display change is imitated without touching
      // the real resolution.
      self.SendMessage(WM_DISPLAYCHANGE, 32, MAKELPARAM(c.screenWidth, c.screenHeight));
      result = self.GetWindowRect().Size();
      self.EndDialog(1);
    });
    dialog.DoModal(nullptr);
    EXPECT_EQ(result, c.expected) << c.start.cx << "x" << c.start.cy;
  }
}

}  // namespace
