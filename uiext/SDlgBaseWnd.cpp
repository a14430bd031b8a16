#include "uiext/SDlgBaseWnd.h"

#include "conversion/MainThreadDispatcher.h"

namespace SOUI {

SDlgBaseWnd::SDlgBaseWnd(const wchar_t* layoutId) : SHostWnd(layoutId) { m_stylePool.Attach(new SStylePool); }

SDlgBaseWnd::~SDlgBaseWnd() {
  // The window goes first, while this object is still whole.
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  SStylePoolMgr::PopStylePool(m_stylePool);
}

BOOL SDlgBaseWnd::InitFromXml(pugi::xml_node node) {
  ApplyLayoutTheme(m_stylePool, node);
  return SHostWnd::InitFromXml(node);
}

BOOL SDlgBaseWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  const BOOL savedHandled = m_bMsgHandled;
  BOOL consumed = FALSE;
  lResult = 0;
  switch (uMsg) {
    case WM_INITDIALOG:
      MainThreadDispatcher::Instance().FlushPending();
      break;
    case WM_CREATE:
      lResult = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
      if (m_tooltipEnabled) SwapInTooltipManager(this, GetMsgLoop());
      consumed = TRUE;
      break;
    case WM_DESTROY:
      if (m_tooltipEnabled) DropTooltipManager(this, GetMsgLoop());
      OnDestroy();
      consumed = TRUE;
      break;
    case WM_DISPLAYCHANGE:
      FitToDisplay(this, lParam);
      consumed = TRUE;
      break;
    case UM_MAIN_THREAD_TASK:
      MainThreadDispatcher::Instance().OnMessage(hWnd, uMsg, wParam, lParam);
      consumed = TRUE;
      break;
    default:
      consumed = m_receivers.OfferWindowMessage(uMsg, wParam, lParam);
      break;
  }
  if (!consumed) consumed = SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  if (!consumed) consumed = ProcessDpiMessage(hWnd, uMsg, wParam, lParam, lResult);
  m_bMsgHandled = savedHandled;
  return consumed;
}

}  // namespace SOUI
