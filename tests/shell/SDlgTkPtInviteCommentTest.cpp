/*
 * Exercises the invitation window: its width for short and long product names, how it follows
 * another window's corner, and how it closes. There is one shared instance, so the fixture resets
 * it before and after each test. Open names the product and creates the window, and MakeTarget
 * supplies a plain popup to follow. Positions are read back from the system with GetWindowRect
 * instead of being asked of the object.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "ShellTestEnv.h"
#include "shell/SDlgTkPtInviteComment.h"
#include "soui/SLayoutSize.h"
#include "uiext/TextFit.h"

namespace {

using shelltest::ShellAppFixture;

class InviteTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    SDlgTkPtInviteComment::ResetForTests();
  }
  // The target goes first, then the invitation's window if it still exists. Instance can be null
  // here, as it is after the close button was used.
  void TearDown() override {
    if (m_target) DestroyWindow(m_target);
    if (SDlgTkPtInviteComment* invite = SDlgTkPtInviteComment::Instance())
      if (invite->GetHwnd()) DestroyWindow(invite->GetHwnd());
    SDlgTkPtInviteComment::ResetForTests();
    ShellAppFixture::TearDown();
  }
  // The name is set before Create, so the window is made with it already known.
  SDlgTkPtInviteComment* Open(const std::wstring& name) {
    SDlgTkPtInviteComment* invite = SDlgTkPtInviteComment::Instance();
    invite->SetProductName(name);
    invite->Create(nullptr);
    return invite;
  }
  // The static runs the registration once for the process; registering the same class name again
  // would fail.
  HWND MakeTarget() {
    static const bool registered = [] {
      WNDCLASSEXW wc {};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"QpxInviteTarget";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    m_target = CreateWindowExW(0, L"QpxInviteTarget", L"target", WS_POPUP | WS_VISIBLE, 100, 100, 900, 600, nullptr, nullptr,
                               nullptr, nullptr);
    return m_target;
  }
  static RECT Rect(HWND hwnd) {
    RECT r {};
    GetWindowRect(hwnd, &r);
    return r;
  }
  HWND m_target = nullptr;
};

TEST_F(InviteTest, ShortNameKeepsTheWidthAndShowsTheName) {
  SDlgTkPtInviteComment* invite = Open(L"Qorvapix");
  ASSERT_NE(invite->GetHwnd(), nullptr);
  const RECT r = Rect(invite->GetHwnd());
  EXPECT_EQ(r.right - r.left, 448);
  wchar_t title[64] {};
  GetWindowTextW(invite->GetHwnd(), title, 64);
  EXPECT_STREQ(title, L"Qorvapix");
  EXPECT_EQ(std::wstring(invite->FindChildByName(L"txt_tip1")->GetWindowText().c_str()), L"Qorvapix");
}

// The window grows by exactly what the label exceeds its base width: a name measuring 50 more
// gives 498. The assertion on the measured width makes sure that the name is long enough to test
// this.
TEST_F(InviteTest, LongNameWidensTheWindowToTheLeft) {
  std::wstring name(40, L'长');
  SDlgTkPtInviteComment* invite = Open(name);
  const SIZE measured = MeasureWindowText(invite->FindChildByName(L"txt_tip1"), SOUI::SStringW(name.c_str()));
  ASSERT_GE(measured.cx, SDlgTkPtInviteComment::kBaseLabelWidth);
  const RECT r = Rect(invite->GetHwnd());
  EXPECT_EQ(r.right - r.left, 448 + measured.cx - SDlgTkPtInviteComment::kBaseLabelWidth);
}

// Following returns a nonnegative value on success, -1 while a hook is already in place, and 0 for
// null, which stops it. After the move the target's right edge is 1300 and its bottom 900, and the
// invitation sits the two corner offsets inside them.
TEST_F(InviteTest, FollowsTheTargetsLowerRightCornerUntilStopped) {
  SDlgTkPtInviteComment* invite = Open(L"Qorvapix");
  HWND target = MakeTarget();
  EXPECT_EQ(invite->Follow(static_cast<HWND>(nullptr)), 0);
  ASSERT_GE(invite->Follow(target), 0);
  EXPECT_EQ(invite->Follow(target), -1);  // one hook at a time
  MoveWindow(target, 300, 200, 1000, 700, TRUE);
  const RECT t = Rect(target), r = Rect(invite->GetHwnd());
  EXPECT_EQ(r.right, t.right - SDlgTkPtInviteComment::kCornerRight);
  EXPECT_EQ(r.bottom, t.bottom - SDlgTkPtInviteComment::kCornerBottom);
  invite->Follow(static_cast<HWND>(nullptr));
  MoveWindow(target, 0, 0, 800, 600, TRUE);
  EXPECT_EQ(Rect(invite->GetHwnd()).right, r.right);  // stays where it last was
}

TEST_F(InviteTest, StarsKeepItOpenAndTheCloseButtonClosesItForGood) {
  SDlgTkPtInviteComment* invite = Open(L"Qorvapix");
  // The handle is copied now, because the object may be gone once the close button has been used.
  HWND hwnd = invite->GetHwnd();
  invite->FindChildByID(IDOK)->FireCommand();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(SDlgTkPtInviteComment::Instance(), invite);
  invite->FindChildByID(IDCLOSE)->FireCommand();
  // Lets work queued by the close run before the window and the instance are checked.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(SDlgTkPtInviteComment::Instance(), nullptr);
}

// The value is a handle the test never created. Follow must refuse it with -1 instead of
// installing a hook.
TEST_F(InviteTest, InvalidTargetInstallsNothing) {
  SDlgTkPtInviteComment* invite = Open(L"Qorvapix");
  EXPECT_EQ(invite->Follow(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7ffff00))), -1);
  invite->MoveToCorner(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7ffff00)));  // nothing happens
}

}  // namespace
