/*
 * Runs a host window as a modal dialog. DoModal creates the window hidden, sends WM_INITDIALOG,
 * disables the parent and runs a private message loop until EndDialog stores the result and stops
 * it; DoModal then tears the window down and returns that result.
 */
#include "soui/SHostDialog.h"

#include "soui/SApplication.h"

namespace SOUI {

SHostDialog::SHostDialog(const wchar_t* layoutId) : SHostWnd(layoutId) {}

SHostDialog::~SHostDialog() = default;

SMessageLoop* SHostDialog::GetMsgLoop() {
  if (m_modalLoop) return m_modalLoop;
  return SHostWnd::GetMsgLoop();
}

INT_PTR SHostDialog::DoModal(HWND parent) {
  if (m_hWnd) return 0;
  // Reset before the window exists: a WM_INITDIALOG handler may call EndDialog, and the flag then
  // skips both showing and the loop.
  m_endRequested = false;
  m_nRetCode = 0;
  // The loop exists before the window, so that the tooltip joins the dialog's own loop.
  m_modalLoop.Attach(new SMessageLoop);
  HWND hwnd = CreateEx(parent, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, 0, FALSE);
  if (!hwnd) {
    m_modalLoop = nullptr;
    return 0;
  }
  CenterWindow(parent);
  ::SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(hwnd), 0);
  // Only a parent this dialog disabled is enabled again.
  bool disabledParent = false;
  if (parent && parent != GetDesktopWindow() && ::IsWindow(parent) && IsWindowEnabled(parent)) {
    ::EnableWindow(parent, FALSE);
    disabledParent = true;
  }
  if (::IsWindow(hwnd) && !m_endRequested) ::ShowWindow(hwnd, SW_SHOWNORMAL);
  if (!m_endRequested && ::IsWindow(hwnd)) {
    // The local reference keeps the loop alive until Run returns, even if m_modalLoop is cleared
    // meanwhile.
    SAutoRefPtr<SMessageLoop> loop = m_modalLoop;
    loop->Run();
  }
  // The parent is enabled before the dialog is destroyed, so Windows can activate it instead of
  // some other window.
  if (disabledParent && ::IsWindow(parent)) {
    ::EnableWindow(parent, TRUE);
    ::SetActiveWindow(parent);
  }
  if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  m_modalLoop = nullptr;
  return m_nRetCode;
}

void SHostDialog::EndDialog(INT_PTR code) {
  m_nRetCode = code;
  m_endRequested = true;
  if (m_modalLoop) m_modalLoop->Quit(static_cast<int>(code));
}

BOOL SHostDialog::_HandleEvent(EventArgs* evt) {
  if (evt->GetID() != EVT_CMD) return FALSE;
  int id = evt->idFrom;
  if (id == IDOK || id == IDCANCEL || id == IDCLOSE) {
    EndDialog(id);
    return TRUE;
  }
  return FALSE;
}

void SHostDialog::OnKeyDown(UINT vk, UINT, UINT) {
  if (vk == VK_ESCAPE) {
    EndDialog(IDCANCEL);
    return;
  }
  // Other keys go on to SHostWnd's own key handling.
  SetMsgHandled(FALSE);
}

BOOL SHostDialog::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  MSG_WM_CLOSE(OnClose)
  MSG_WM_KEYDOWN(OnKeyDown)
  return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

}  // namespace SOUI
