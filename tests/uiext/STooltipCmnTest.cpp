/*
 * Drives the common tooltip without waiting for real delays. Mouse messages are handed to
 * PreTranslateMessage, and timer messages sent by hand stand for the show and pop delays running
 * out. The usual order is UpdateTip with a text and rectangle, a mouse move that arms the tip, the
 * show timer that makes it visible, then the pop timer or ClearTip. The last test takes the route
 * through a host's own tooltip manager instead.
 */
#include "uiext/STooltipCmn.h"

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "uiext/SMgrTooltip.h"
#include "win/gdi.h"

namespace {

using namespace SOUI;

class CommonTooltipTest : public uiexttest::AppFixture {
 protected:
  void SetUp() override {
    uiexttest::AppFixture::SetUp();
    m_host = std::make_unique<SHostWnd>(L"LAYOUT:TEST_TIPS");
    ASSERT_TRUE(m_host->Create(nullptr, 100, 100, 300, 200));
    m_tipObject = CreateCommonTooltip();
    // Both pointers refer to one object: m_tipObject is the handle that DestroyCommonTooltip takes
    // by address, m_tip the concrete type for the checks.
    m_tip = dynamic_cast<STooltipCmn*>(m_tipObject);
    ASSERT_TRUE(m_tip);
  }
  void TearDown() override {
    // The tooltip goes first, then its host, and the application under both last.
    DestroyCommonTooltip(&m_tipObject);
    m_host.reset();
    uiexttest::AppFixture::TearDown();
  }
  // Coordinates are client coordinates of the host. The message goes straight to the tooltip and
  // is not dispatched to the host, so the host's own hover handling does not run.
  void Relay(UINT msg, int x, int y) {
    MSG m{m_host->GetHwnd(), msg, 0, MAKELPARAM(x, y)};
    m_tip->PreTranslateMessage(&m);
  }
  // SendMessage returns after the handler has run, so the result can be checked on the next line.
  void Timer(UINT_PTR id) { m_tip->SendMessage(WM_TIMER, id); }
  bool Shown() const { return m_tip->IsWindowVisible() != FALSE; }

  std::unique_ptr<SHostWnd> m_host;
  IToolTip* m_tipObject = nullptr;
  STooltipCmn* m_tip = nullptr;
};

TEST_F(CommonTooltipTest, IsHiddenAndNamedForTheFactory) {
  EXPECT_FALSE(Shown());
  wchar_t title[64] = {};
  ::GetWindowTextW(m_tip->GetHwnd(), title, 64);
  EXPECT_STREQ(title, L"template_stooltipcmn");
  EXPECT_EQ(m_tip->GetToolTip(), nullptr) << "the tooltip window has no tooltip manager of its own";
  EXPECT_TRUE(m_tip->GetTextChild());
  EXPECT_EQ(m_tip->GetShowDelay(), 300);
  EXPECT_EQ(m_tip->GetAutoPop(), 5000);
}

TEST_F(CommonTooltipTest, RestingMouseArmsThenTimersShowAndPop) {
  m_tip->UpdateTip(TIPID{9, 0}, CRect(10, 10, 110, 40), L"plain tip", 100);
  Relay(WM_MOUSEMOVE, 20, 20);
  EXPECT_FALSE(Shown()) << "shown only after the show delay";
  // Placed 24 px below the cursor while it waits.
  POINT cursor{20, 20};
  ::ClientToScreen(m_host->GetHwnd(), &cursor);
  EXPECT_EQ(m_tip->GetWindowRect().TopLeft(), CPoint(cursor.x, cursor.y + 24));
  Timer(STooltipCmn::kShowTimer);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(m_tip->GetTextChild()->GetWindowText(), SStringW(L"plain tip"));
  Relay(WM_MOUSEMOVE, 30, 30);  // visible: nothing moves
  EXPECT_EQ(m_tip->GetWindowRect().TopLeft(), CPoint(cursor.x, cursor.y + 24));
  // Popping hides the window and also drops the text.
  Timer(STooltipCmn::kPopTimer);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(m_tip->GetTipText().IsEmpty());
}

TEST_F(CommonTooltipTest, MessagesAndTheirEffectOnAnArmedTip) {
  const struct {
    const char* what;
    UINT msg;
    int x, y;
    bool keepsText;
  } cases[] = {
      {"double click", WM_LBUTTONDBLCLK, 20, 20, true},
      {"right double click", WM_RBUTTONDBLCLK, 20, 20, true},
      {"left press", WM_LBUTTONDOWN, 20, 20, false},
      {"left release", WM_LBUTTONUP, 20, 20, false},
      {"right press", WM_RBUTTONDOWN, 20, 20, false},
      {"middle release", WM_MBUTTONUP, 20, 20, false},
      {"leaving the control", WM_MOUSEMOVE, 200, 150, false},
      {"not a mouse message", WM_KEYDOWN, 20, 20, true},
  };
  // Every round arms a fresh tip and then relays one message. The flag keepsText is checked twice:
  // on the text straight away, and on whether the show timer still brings up a window. The move to
  // (200,150) leaves the rectangle 10..110 by 10..40.
  for (const auto& c : cases) {
    m_tip->UpdateTip(TIPID{9, 0}, CRect(10, 10, 110, 40), L"tip", 100);
    Relay(WM_MOUSEMOVE, 20, 20);
    Relay(c.msg, c.x, c.y);
    EXPECT_EQ(!m_tip->GetTipText().IsEmpty(), c.keepsText) << c.what;
    Timer(STooltipCmn::kShowTimer);
    EXPECT_EQ(Shown(), c.keepsText) << c.what << ": a forgotten text never shows";
    // Cases that keep their text end up visible, so the tip is cleared to let the next case start
    // hidden.
    m_tip->ClearTip();
    EXPECT_FALSE(Shown());
  }
}

TEST_F(CommonTooltipTest, ZeroHeightOrNoRectangleArmsAnywhereAndNeverHides) {
  // The second rectangle has top and bottom both at 10, so its height is zero although it is 100
  // wide. The pointer at (250,180) is outside it, yet the tip arms: zero height means no limit on
  // the area.
  for (CRect rect : {CRect(), CRect(10, 10, 110, 10)}) {
    m_tip->UpdateTip(TIPID{9, 0}, rect, L"tip", 100);
    Relay(WM_MOUSEMOVE, 250, 180);
    EXPECT_FALSE(m_tip->GetTipText().IsEmpty());
    Timer(STooltipCmn::kShowTimer);
    EXPECT_TRUE(Shown());
    m_tip->ClearTip();
  }
}

TEST_F(CommonTooltipTest, ShownTipIsKeptOnTheMonitorAtRightAndBottomOnly) {
  MONITORINFO info{};
  // GetMonitorInfoW needs the structure size filled in before the call.
  info.cbSize = sizeof(info);
  RECT probe{0, 0, 1, 1};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST), &info));
  const CRect monitor(info.rcMonitor);
  // Near the bottom-right corner: moved back onto the monitor.
  m_host->SetWindowPos(nullptr, monitor.right - 40, monitor.bottom - 30, 300, 200, SWP_NOZORDER);
  m_tip->UpdateTip(TIPID{9, 0}, CRect(), L"a tip that is wide enough", 100);
  // The pointer is at right - 30, bottom - 20, and the tip starts 24 lower, at bottom + 4. It
  // therefore hangs over both edges before it is shown, given a text wider than 30 pixels.
  Relay(WM_MOUSEMOVE, 10, 10);
  Timer(STooltipCmn::kShowTimer);
  CRect shown = m_tip->GetWindowRect();
  EXPECT_EQ(shown.right, monitor.right);
  EXPECT_EQ(shown.bottom, monitor.bottom);
  m_tip->ClearTip();
  // Beyond the top-left corner: left where it is.
  m_host->SetWindowPos(nullptr, monitor.left - 100, monitor.top - 100, 300, 200, SWP_NOZORDER);
  m_tip->UpdateTip(TIPID{9, 0}, CRect(), L"tip", 100);
  Relay(WM_MOUSEMOVE, 10, 10);
  Timer(STooltipCmn::kShowTimer);
  shown = m_tip->GetWindowRect();
  // The host's corner at -100 plus the pointer's 10 gives -90; the vertical position adds the
  // usual 24, so the tip stays partly or wholly off the monitor.
  EXPECT_EQ(shown.TopLeft(), CPoint(monitor.left - 90, monitor.top - 90 + 24));
}

TEST_F(CommonTooltipTest, ShownTipTakesANewTextAtOnce) {
  m_tip->UpdateTip(TIPID{9, 0}, CRect(), L"first", 100);
  Relay(WM_MOUSEMOVE, 10, 10);
  Timer(STooltipCmn::kShowTimer);
  // The tip is already visible, so the new id and text must take effect without another mouse move
  // or show timer.
  m_tip->UpdateTip(TIPID{10, 0}, CRect(), L"second text", 100);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(m_tip->GetTextChild()->GetWindowText(), SStringW(L"second text"));
  EXPECT_EQ(m_tip->GetTipId().dwHi, 10u);
}

TEST_F(CommonTooltipTest, HostsGetAManagerThatFeedsTheDefaultTip) {
  auto* manager = dynamic_cast<SMgrTooltip*>(m_host->GetToolTip());
  ASSERT_TRUE(manager) << "the factory gave the host a manager";
  MSG move{m_host->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)};
  m_host->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));  // hovers "plain"
  auto* fallback = dynamic_cast<STooltipCmn*>(manager->GetDefaultTip());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->GetTipText(), SStringW(L"plain tip"));
  // The message sent to the host set the text; this second pass of the same move goes through the
  // manager's relay, as in the other tests, before the show timer is sent.
  manager->PreTranslateMessage(&move);
  fallback->SendMessage(WM_TIMER, STooltipCmn::kShowTimer);
  EXPECT_TRUE(fallback->IsWindowVisible());
}

}  // namespace
