#include "uiext/STooltipBase.h"

#include "uiext/SMgrTooltip.h"

namespace SOUI {

STooltipBase::STooltipBase(const wchar_t* layoutId, int showDelay, int autoPop)
    : SDlgBaseWnd(layoutId), m_showDelay(showDelay), m_autoPop(autoPop) {
  // A tooltip window never swaps its own host's tooltip for a manager.
  m_tooltipEnabled = false;
}

STooltipBase::~STooltipBase() {
  // Set first, because DestroyWindow below leads to OnFinalMessage, which would otherwise delete
  // this object a second time.
  m_deleting = true;
  SMgrTooltip::ForgetTipEverywhere(this);
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

HWND STooltipBase::CreateTipWindow() {
  HWND hwnd = CreateEx(nullptr, WS_POPUP | WS_CLIPCHILDREN | 3, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                       0, 0, 0, 0, TRUE);
  if (hwnd) ShowWindow(SW_HIDE);
  return hwnd;
}

void STooltipBase::OnFinalMessage(HWND hWnd) {
  SDlgBaseWnd::OnFinalMessage(hWnd);
  if (!m_deleting) delete this;
}

BOOL STooltipBase::PreTranslateMessage(MSG* msg) {
  if (m_hWnd && ::IsWindow(m_hWnd)) RelayEvent(msg);
  return FALSE;
}

void STooltipBase::Forget() {
  if (m_hWnd) ShowWindow(SW_HIDE);
  m_toolRect = CRect();
  m_text.Empty();
  if (m_hWnd) KillTimer(kPopTimer);
}

void STooltipBase::ClearTip() {
  m_tipId = TIPID();
  if (m_hWnd) ShowWindow(SW_HIDE);
  m_toolRect = CRect();
  m_text.Empty();
}

void STooltipBase::RelayEvent(const MSG* msg) {
  if (!msg || msg->message < WM_MOUSEMOVE || msg->message > WM_MBUTTONUP) return;
  switch (msg->message) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      return;
    case WM_MOUSEMOVE:
      break;
    default:  // a button went down or up; a waiting show timer finds no text
      Forget();
      return;
  }
  // The halves are signed: with the mouse captured, 0xFFFF means -1, just outside the client area,
  // not 65535.
  const CPoint pt(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam)));
  const bool haveRect = !(m_toolRect.left == 0 && m_toolRect.top == 0 && m_toolRect.right == 0 && m_toolRect.bottom == 0);
  // An all-zero rectangle means no tool is known, and one without height is not tested either.
  if (haveRect && m_toolRect.top != m_toolRect.bottom && !m_toolRect.PtInRect(pt)) {
    Forget();
    return;
  }
  if (IsWindowVisible() || m_text.IsEmpty()) return;
  // Restarted at each move, so the delay counts from the last one.
  KillTimer(kShowTimer);
  SetTimer(kShowTimer, static_cast<UINT>(m_showDelay));
  const CPoint pos = ArmedPosition(msg->hwnd, pt);
  SetWindowPos(nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
}

void STooltipBase::ArmShow() {
  if (!m_hWnd || m_text.IsEmpty() || IsWindowVisible()) return;
  KillTimer(kShowTimer);
  SetTimer(kShowTimer, static_cast<UINT>(m_showDelay));
  // Placed at the pointer as a move would place it (screen coordinates: the desktop's client).
  POINT cursor{};
  if (::GetCursorPos(&cursor)) {
    const CPoint pos = ArmedPosition(::GetDesktopWindow(), CPoint(cursor));
    SetWindowPos(nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  }
}

void STooltipBase::ShowTip(BOOL show) {
  if (!show) {
    if (m_hWnd) ShowWindow(SW_HIDE);
    m_toolRect = CRect();
    m_text.Empty();
    return;
  }
  if (m_text.IsEmpty() || !m_hWnd) return;
  // The text goes in before the layout, since ShownRect works from the window size that the new
  // text produces.
  if (SWindow* child = GetTextChild()) child->SetWindowText(m_text.c_str());
  GetRoot()->RequestRelayout();
  UpdateLayout();
  const CRect rc = ShownRect(GetWindowRect());
  SetWindowPos(HWND_TOPMOST, rc.left, rc.top, rc.Width(), rc.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

void STooltipBase::OnTimer(UINT_PTR id) {
  if (id == kShowTimer) {
    // Window timers repeat, so the show timer is stopped at its first tick.
    KillTimer(kShowTimer);
    ShowTip(TRUE);
    SetTimer(kPopTimer, static_cast<UINT>(m_autoPop));
  } else if (id == kPopTimer) {
    Forget();
  }
}

BOOL STooltipBase::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                        DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  // Toolkit timers must reach the base class, so only other ids are handled here.
  if (uMsg == WM_TIMER && !IsToolkitTimer(wParam)) {
    OnTimer(wParam);
    lResult = 0;
    return TRUE;
  }
  if (uMsg == WM_INITDIALOG) {
    SWindow* child = FindTextChild();
    m_textChild = child ? child->GetSwnd() : 0;
  }
  return SDlgBaseWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

}  // namespace SOUI
