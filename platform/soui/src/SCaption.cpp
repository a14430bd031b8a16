#include "soui/SCaption.h"

namespace SOUI {

LRESULT SCaption::OnNcHitTest(CPoint) {
  HWND host = HostHwnd();
  if (!host || IsZoomed(host)) return HTCLIENT;
  return HTCAPTION;
}

void SCaption::OnLButtonDblClk(UINT, CPoint) {
  // Reached only while the host is maximised (else the window manager has the click).
  HWND host = HostHwnd();
  if (!host) return;
  if (!(GetWindowLongPtrW(host, GWL_STYLE) & WS_MAXIMIZEBOX)) return;
  ShowWindow(host, IsZoomed(host) ? SW_RESTORE : SW_MAXIMIZE);
}

}  // namespace SOUI
