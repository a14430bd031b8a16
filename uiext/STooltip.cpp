#include "uiext/STooltip.h"

namespace SOUI {
namespace {

constexpr int kLineLength = 50;

}  // namespace

STooltip::STooltip(const wchar_t* layoutId) : STooltipBase(layoutId, 150, 5000) {}

SStringW STooltip::BreakTipText(const SStringW& text) {
  SStringW out = text;
  out.Replace(L"\\n", L"\n");
  // One line feed anywhere turns the breaking off, even for long lines. Otherwise 120 characters
  // become lines of 50, 50 and 20, cut without regard to words.
  if (out.Find(L'\n') >= 0 || out.GetLength() <= kLineLength) return out;
  SStringW broken;
  for (int start = 0; start < out.GetLength(); start += kLineLength) {
    if (start > 0) broken += L"\n";
    broken += out.Mid(start, kLineLength);
  }
  return broken;
}

void STooltip::UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int) {
  m_tipId = id;
  m_toolRect = rect;
  m_text = BreakTipText(SStringW(tip ? tip : L""));
  if (SWindow* control = SWindowMgr::GetWindow(id.dwHi)) {
    if (ISwndContainer* container = control->GetContainer()) m_toolHost = container->GetHostHwnd();
  }
  if (m_hWnd && IsWindowVisible()) ShowTip(TRUE);
  else ArmShow();
}

CRect STooltip::PlaceAboveTool(HWND hwnd) const {
  POINT topLeft{m_toolRect.left, m_toolRect.top}, bottomRight{m_toolRect.right, m_toolRect.bottom};
  ::ClientToScreen(hwnd, &topLeft);
  ::ClientToScreen(hwnd, &bottomRight);
  CRect rc = GetWindowRect();
  // A tool spanning x 100 to 140 with top 200, and a 60 by 20 window at the origin, give dx = 120
  // - 30 = 90 and dy = 200 - 20 - 2 = 178.
  const int dx = (topLeft.x + bottomRight.x) / 2 - (rc.left + rc.right) / 2;
  const int dy = topLeft.y - rc.bottom - 2;
  rc.OffsetRect(dx, dy);
  return rc;
}

CPoint STooltip::ArmedPosition(HWND msgWnd, CPoint) { return PlaceAboveTool(msgWnd).TopLeft(); }

CRect STooltip::ShownRect(CRect) { return PlaceAboveTool(m_toolHost); }

SWindow* STooltip::FindTextChild() { return FindChildByName(L"txt_tip"); }

}  // namespace SOUI
