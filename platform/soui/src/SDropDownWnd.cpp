#include "soui/SDropDownWnd.h"

#include "soui/SApplication.h"
#include "soui/SComboBase.h"

#include <algorithm>
#include <string>

namespace SOUI {

namespace {
constexpr UINT_PTR kOpenTimer = 0x0D0D;  // below the toolkit's windowless timer ids
constexpr UINT kOpenStepMs = 10;
}  // namespace

SDropDownWnd::SDropDownWnd(ISDropDownOwner* owner) : m_owner(owner) {}

SDropDownWnd::~SDropDownWnd() {
  // Covers an object deleted without OnDestroy; after OnDestroy the pointer is already null.
  if (m_filterLoop) m_filterLoop->RemoveMessageFilter(&m_loopFilter);
}

BOOL SDropDownWnd::Create(LPCRECT rc, LPVOID) {
  SWindow* ownerWnd = m_owner->GetDropDownOwner();
  HWND parent = ownerWnd && ownerWnd->GetContainer() ? ownerWnd->GetContainer()->GetHostHwnd() : nullptr;
  // The owner's "dropdownStyle" is the layout: host attributes and the root's.
  m_style.reset();
  pugi::xml_node top = m_style.append_child("SOUI");
  if (auto* combo = dynamic_cast<SComboBase*>(m_owner)) {
    pugi::xml_node style = combo->GetDropdownStyle();
    for (pugi::xml_attribute a = style.first_attribute(); a; a = a.next_attribute()) top.append_attribute(a.name()) = a.value();
    pugi::xml_node root = top.append_copy(style.child("root") ? style.child("root") : pugi::xml_node());
    if (!root) top.append_child("root");
  } else {
    top.append_child("root");
  }
  CRect r(rc);
  // The window keeps the rectangle it is given, whatever its content.
  top.remove_attribute("width");
  top.remove_attribute("height");
  top.append_attribute("width") = (std::to_string(r.Width()) + "px").c_str();
  top.append_attribute("height") = (std::to_string(r.Height()) + "px").c_str();
  m_finalRect = r;
  m_animating = m_animTime > 0 && r.Height() > 1;
  CRect start = r;
  if (m_animating) {
    if (m_animBelow) start.bottom = start.top + 1;
    else start.top = start.bottom - 1;
  }
  m_placing = true;
  HWND hwnd = CreateEx(parent, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, start.left, start.top, start.Width(),
                       start.Height(), FALSE);
  m_placing = false;
  if (!hwnd) return FALSE;
  if (m_animating) {
    PlaceRoot(start.Height());
    m_animStart = GetTickCount64();
    ::SetTimer(hwnd, kOpenTimer, kOpenStepMs, nullptr);
  }
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // The innermost running loop sees the input first (a modal dialog's, when one runs).
  m_filterLoop = SMessageLoop::GetRunningLoop();
  if (!m_filterLoop) m_filterLoop = GetMsgLoop();
  if (m_filterLoop) m_filterLoop->AddMessageFilter(&m_loopFilter);
  return TRUE;
}

int SDropDownWnd::OnCreate(LPCREATESTRUCTW cs) {
  m_layout.reset(m_style);
  m_hostAttr.Init(m_layout.child("SOUI"));
  int result = SHostWnd::OnCreate(cs);
  if (SWindow* ownerWnd = m_owner->GetDropDownOwner()) m_root->SSendMessage(UM_SETSCALE, ownerWnd->GetScale());
  if (m_animating) PlaceRoot(1);  // the owner lays out the final size
  m_owner->OnCreateDropDown(this);
  return result;
}

void SDropDownWnd::PlaceRoot(int shownHeight) {
  const int height = m_finalRect.Height();
  m_root->Move(0, m_animBelow ? 0 : shownHeight - height, m_finalRect.Width(), height);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void SDropDownWnd::StepAnimation() {
  // By the clock, not by steps: a busy thread gets fewer, larger steps, never a longer opening.
  const ULONGLONG elapsed = GetTickCount64() - m_animStart;
  const int height = m_finalRect.Height();
  int shown = elapsed >= static_cast<ULONGLONG>(m_animTime) ? height
                                                            : static_cast<int>(height * elapsed / m_animTime);
  shown = std::clamp(shown, 1, height);
  if (shown == height) {
    ::KillTimer(m_hWnd, kOpenTimer);
    m_animating = false;
  }
  CRect rc = m_finalRect;
  if (m_animBelow) rc.bottom = rc.top + shown;
  else rc.top = rc.bottom - shown;
  m_placing = true;
  ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  m_placing = false;
  PlaceRoot(shown);
}

void SDropDownWnd::OnDestroy() {
  if (m_animating) ::KillTimer(m_hWnd, kOpenTimer);
  m_animating = false;
  if (m_filterLoop) m_filterLoop->RemoveMessageFilter(&m_loopFilter);
  m_filterLoop = nullptr;
  // The owner takes its controls back before the tree goes.
  if (!m_told) {
    m_told = true;
    m_owner->OnDestroyDropDown(this);
  }
  SHostWnd::OnDestroy();
}

void SDropDownWnd::OnFinalMessage(HWND hWnd) {
  SHostWnd::OnFinalMessage(hWnd);
  // The object must come from new, and nothing may touch it after this line.
  delete this;
}

void SDropDownWnd::EndDropDown(UINT code) {
  // Stored before DestroyWindow, because that call can lead to OnFinalMessage and the delete.
  m_exitCode = code;
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

// Returns at once and closes when the posted message arrives, so a handler inside the popup can
// finish first.
void SDropDownWnd::PostEndDropDown(UINT code) {
  if (m_hWnd) ::PostMessageW(m_hWnd, UM_DROPDOWN_END, code, 0);
}

BOOL SDropDownWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                        DWORD dwMsgMapID) {
  if (uMsg == WM_CANCELMODE) {
    // A dialog opens (one the list itself may have started): the list closes first.
    EndDropDown(IDCANCEL);
    lResult = 0;
    return TRUE;
  }
  if (uMsg == UM_DROPDOWN_END) {
    EndDropDown(static_cast<UINT>(wParam));
    lResult = 0;
    return TRUE;
  }
  if (uMsg == WM_TIMER && wParam == kOpenTimer) {
    if (m_animating) StepAnimation();
    lResult = 0;
    return TRUE;
  }
  if (uMsg == WM_SIZE && m_animating) {
    if (m_placing) {
      // While it grows, the content keeps its final layout.
      PlaceRoot(HIWORD(lParam));
      lResult = 0;
      return TRUE;
    }
    // Sized by someone else (a search refitting its list): the opening ends at that size.
    ::KillTimer(m_hWnd, kOpenTimer);
    m_animating = false;
  }
  return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL SDropDownWnd::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd) return FALSE;
  switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: {
      if (msg->hwnd == m_hWnd) return FALSE;
      // A press on the owner itself is the owner's to handle (it toggles the drop-down).
      SWindow* ownerWnd = m_owner->GetDropDownOwner();
      HWND ownerHost = ownerWnd && ownerWnd->GetContainer() ? ownerWnd->GetContainer()->GetHostHwnd() : nullptr;
      // Without this exception the filter would close the popup and the owner, receiving the same
      // press, would open it again. The check is limited to WM_LBUTTONDOWN, whose coordinates are
      // relative to the host's client area, like GetWindowRect; the WM_NC messages carry screen
      // coordinates.
      if (ownerWnd && msg->hwnd == ownerHost && msg->message == WM_LBUTTONDOWN &&
          ownerWnd->GetWindowRect().PtInRect(CPoint(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)))) {
        return FALSE;
      }
      EndDropDown(IDCANCEL);
      return FALSE;  // the press goes on to what it hit
    }
    case WM_KEYDOWN:
      if (msg->wParam == VK_ESCAPE) {
        EndDropDown(IDCANCEL);
        // TRUE swallows the key, so the window behind does not see Escape.
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

SDropDownWnd_ComboBox::SDropDownWnd_ComboBox(SComboBase* owner) : SDropDownWnd(owner) {}

BOOL SDropDownWnd_ComboBox::PreTranslateMessage(MSG* msg) {
  if (SDropDownWnd::PreTranslateMessage(msg)) return TRUE;
  if (!m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
  auto* combo = static_cast<SComboBase*>(m_owner);
  switch (msg->wParam) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      if (SWindow* list = combo->GetDropDownList()) list->SSendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
      // Swallowed even without a list, so the combo's own OnKeyDown does not move the selection a
      // second time.
      return TRUE;
    case VK_RETURN:
      EndDropDown(IDOK);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace SOUI
