#include "uiext/STooltipCmn.h"

#include "soui/SRichEdit.h"
#include "win/gdi.h"

namespace SOUI {

STooltipCmn::STooltipCmn() : STooltipBase(L"LAYOUTGLOBAL:dlg_tooltip", 300, 5000) {}

void STooltipCmn::UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int) {
  m_tipId = id;
  m_toolRect = rect;
  m_text = tip ? tip : L"";
  if (m_hWnd && IsWindowVisible()) ShowTip(TRUE);
  else ArmShow();
}

CPoint STooltipCmn::ArmedPosition(HWND msgWnd, CPoint pt) {
  POINT screen = pt;
  ::ClientToScreen(msgWnd, &screen);
  return CPoint(screen.x, screen.y + 24);
}

CRect STooltipCmn::ShownRect(CRect rc) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &info)) {
    // Only the right and bottom edges are kept on the monitor.
    if (rc.right > info.rcMonitor.right) rc.OffsetRect(info.rcMonitor.right - rc.right, 0);
    if (rc.bottom > info.rcMonitor.bottom) rc.OffsetRect(0, info.rcMonitor.bottom - rc.bottom);
  }
  return rc;
}

SWindow* STooltipCmn::FindTextChild() { return FindChildByName2<SEdit>(L"txt_tip"); }

BOOL STooltipCmn::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
  // Renamed before the base creation asks the factory for a tooltip, which this title refuses.
  if (uMsg == WM_CREATE && dwMsgMapID == 0) ::SetWindowTextW(hWnd, kCommonTooltipTitle);
  return STooltipBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

}  // namespace SOUI
