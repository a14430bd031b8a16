/*
 * Routes the messages of a top-level window. A switch takes the ones this base owns and offers the
 * rest to the registered receivers; whatever stays unconsumed goes to SHostWnd and last to the DPI
 * step. WM_INITDIALOG flushes the pending main-thread tasks but is not marked consumed, so it
 * still runs down that chain.
 */
#include "uiext/SDlgBaseWnd.h"

#include "conversion/MainThreadDispatcher.h"

namespace SOUI {

SDlgBaseWnd::~SDlgBaseWnd() {
  // The window goes first, while this object is still whole.
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

BOOL SDlgBaseWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  // Handlers below may change this flag, so the value found on entry is put back before returning.
  const BOOL savedHandled = m_bMsgHandled;
  BOOL consumed = FALSE;
  lResult = 0;
  switch (uMsg) {
    case WM_INITDIALOG:
      MainThreadDispatcher::Instance().FlushPending();
      break;
    case WM_CREATE:
      lResult = CreateWithTooltipManager(lParam);
      consumed = TRUE;
      break;
    case WM_DESTROY:
      DropTooltip();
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
  // ProcessDpiMessage returns FALSE even after scaling, so the caller still sees the message as
  // unhandled.
  if (!consumed) consumed = ProcessDpiMessage(hWnd, uMsg, wParam, lParam, lResult);
  m_bMsgHandled = savedHandled;
  return consumed;
}

}  // namespace SOUI
