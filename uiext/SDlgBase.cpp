#include "uiext/SDlgBase.h"

#include "soui/SApplication.h"

namespace SOUI {
namespace {

constexpr int kMaskShadow = 7;  // the mask layout's padding
constexpr const wchar_t* kMaskLayout = L"LAYOUTGLOBAL:dlg_mask";

}  // namespace

SDlgBase::SDlgBase(const wchar_t* layoutId) : TWndBase(layoutId) {}

SDlgBase::~SDlgBase() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_msgHandlers.clear();
  m_maskWnd.reset();
}

SMessageLoop* SDlgBase::GetMsgLoop() {
  if (m_modal) return SHostDialog::GetMsgLoop();
  return SHostWnd::GetMsgLoop();
}

INT_PTR SDlgBase::DoModal(HWND owner) {
  CMgrModalDlg& registry = CMgrModalDlg::Instance();
  registry.Push(this);
  const bool ownerHadFocus = owner && ::GetFocus() == owner;
  HWND parent = owner;
  if (m_maskEnabled && owner && owner != ::GetDesktopWindow() && ::IsWindowVisible(owner) && ShowMask(owner))
    parent = m_maskWnd->GetHwnd();
  m_modal = true;
  const INT_PTR code = SHostDialog::DoModal(parent);
  m_modal = false;
  // A dialog whose window never came (or went without an end) is still on the stack: it
  // leaves it alone, so the registered windows are enabled again.
  registry.RemoveWithMode(this, 1);
  if (m_maskWnd) HideMask(ownerHadFocus);
  return code;
}

INT_PTR SDlgBase::DoModalDefaultOwner() {
  // The registry's top owner already is the last visible, not minimised registered window
  // when no dialog qualifies; a hidden or minimised window makes no owner.
  return DoModal(CMgrModalDlg::Instance().GetTopOwner());
}

void SDlgBase::EndDialog(INT_PTR code) {
  if (m_maskWnd && m_hWnd) ::KillTimer(m_hWnd, DLG_MASK_TIMER_ID);
  CMgrModalDlg::Instance().Remove(this);
  SHostDialog::EndDialog(code);
}

int SDlgBase::Recall() {
  EndDialog(DLG_RET_RECALLED);
  return DLG_RET_RECALLED;
}

void SDlgBase::GetMaskRect(CRect& rect, CPoint& radii) const {
  const bool layered = (::GetWindowLongW(m_owner, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  BYTE exactRect = 0;
  MaskQueryReply reply;
  ::SendMessageW(m_owner, UM_DLG_QUERY_MASK, reinterpret_cast<WPARAM>(&exactRect), reinterpret_cast<LPARAM>(&reply));
  radii = CPoint(reply.radiusX, reply.radiusY);
  RECT rc{};
  ::GetWindowRect(m_owner, &rc);
  rect = rc;
  if (reply.useMargins == 1) {
    rect.left -= reply.marginLeft;
    rect.top -= reply.marginTop;
    rect.right += reply.marginRight;
    rect.bottom += reply.marginBottom;
  } else if (!layered && exactRect == 0) {
    rect.InflateRect(kMaskShadow, kMaskShadow);
  }
}

CRect SDlgBase::MaskPlacement(CPoint* radii) const {
  CRect rect;
  CPoint corners;
  GetMaskRect(rect, corners);
  if (radii) *radii = corners;
  POINT origin{0, 0};
  ::ClientToScreen(m_owner, &origin);
  rect.OffsetRect(-origin.x, -origin.y);
  return rect;
}

// The mask is a translucent child of the owner over its client area: it moves with the
// owner by itself, and needs no placement among top-level windows (which Wayland refuses).
bool SDlgBase::ShowMask(HWND owner) {
  m_owner = owner;
  CPoint radii;
  const CRect rect = MaskPlacement(&radii);
  m_maskWnd = std::make_shared<SDlgBaseWnd>(kMaskLayout);
  HWND mask = m_maskWnd->CreateEx(owner, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_LAYERED, rect.left, rect.top, rect.Width(),
                                  rect.Height());
  if (!mask) {
    m_maskWnd.reset();
    m_owner = nullptr;
    return false;
  }
  // Its own initialisation may have scaled it; the mask takes exactly the owner's place.
  ::SetWindowPos(mask, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (radii.x != -1 || radii.y != -1) {
    if (SWindow* bg = m_maskWnd->FindChildByName(L"bg_mask")) {
      SStringW round;
      round.Format(L"%d,%d", radii.x, radii.y);
      bg->SetAttribute(SStringW(L"round"), round, FALSE);
    }
  }
  ::ShowWindow(mask, SW_SHOWNOACTIVATE);
  ::EnableWindow(owner, FALSE);
  ::EnableWindow(mask, FALSE);
  return true;
}

void SDlgBase::HideMask(bool ownerHadFocus) {
  HWND owner = m_owner;
  if (HWND mask = m_maskWnd->GetHwnd()) {
    ::ShowWindow(mask, SW_HIDE);
    ::DestroyWindow(mask);
  }
  m_maskWnd.reset();
  m_owner = nullptr;
  if (!::IsWindow(owner)) return;
  // Enabled first: a disabled window is not made the foreground window.
  ::EnableWindow(owner, TRUE);
  ::SetForegroundWindow(owner);
  if (ownerHadFocus) ::SetFocus(owner);
}

void SDlgBase::AlignMask() {
  HWND mask = m_maskWnd ? m_maskWnd->GetHwnd() : nullptr;
  if (!mask || !::IsWindow(m_owner)) return;
  const CRect want = MaskPlacement();
  RECT now{};
  ::GetWindowRect(mask, &now);
  POINT origin{0, 0};
  ::ClientToScreen(m_owner, &origin);
  CRect current(now);
  current.OffsetRect(-origin.x, -origin.y);
  if (current == want) return;
  ::SetWindowPos(mask, nullptr, want.left, want.top, want.Width(), want.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SDlgBase::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  const BOOL savedHandled = m_bMsgHandled;
  BOOL consumed = FALSE;
  lResult = 0;
  switch (uMsg) {
    case WM_CREATE:
      lResult = CreateWithTooltipManager(lParam);
      consumed = TRUE;
      break;
    case WM_DESTROY:
      DropTooltip();
      break;
    case WM_INITDIALOG:
      ::SetTimer(hWnd, DLG_MASK_TIMER_ID, DLG_MASK_TIMER_MS, nullptr);
      if (auto it = m_msgHandlers.find(WM_INITDIALOG); it != m_msgHandlers.end() && it->second)
        it->second(this, wParam, lParam);
      // As on Windows the default button has the focus when the dialog opens.
      if (SWindow* button = DefaultButton(this); button && button->IsFocusable()) button->SetFocus();
      break;
    case WM_DISPLAYCHANGE:
      FitToDisplay(this, lParam);
      consumed = TRUE;
      break;
    case WM_KEYDOWN:
      consumed = m_receivers.OfferWindowMessage(uMsg, wParam, lParam);
      if (!consumed && wParam == VK_RETURN) consumed = PressDefaultButton(this);
      break;
    case WM_NCHITTEST:
      consumed = SHostDialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
      if (lResult == HTCLIENT && IsDialogCaptionPoint(this, lParam)) lResult = HTCAPTION;
      consumed = TRUE;
      break;
    default:
      if (uMsg == WM_TIMER && wParam == DLG_MASK_TIMER_ID && m_maskWnd) {
        AlignMask();
        consumed = TRUE;
      } else {
        consumed = m_receivers.OfferWindowMessage(uMsg, wParam, lParam);
      }
      break;
  }
  if (!consumed) consumed = SHostDialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  if (!consumed) consumed = ProcessDpiMessage(hWnd, uMsg, wParam, lParam, lResult);
  m_bMsgHandled = savedHandled;
  return consumed;
}

}  // namespace SOUI
