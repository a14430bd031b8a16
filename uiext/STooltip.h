#pragma once
// The image tooltip (layout "LAYOUT:XML_TOLLTIP_IMAGE"): a dark bubble centred above the
// control, 2 px over its top edge, shown 150 ms after the mouse rests. Long texts are broken
// into lines of 50 characters; "\n" written as two characters is a line break.

#include "uiext/STooltipBase.h"

namespace SOUI {

class STooltip : public STooltipBase {
 public:
  explicit STooltip(const wchar_t* layoutId = L"LAYOUT:XML_TOLLTIP_IMAGE");

  void UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int scale) override;
  // The tip window's rectangle moved so that its centre is over the tool's centre and its
  // bottom 2 px above the tool's top (tool rectangle in hwnd's client coordinates).
  CRect PlaceAboveTool(HWND hwnd) const;
  HWND GetToolHost() const { return m_toolHost; }

  // The text as the bubble shows it: escaped line feeds made real, long lines broken.
  static SStringW BreakTipText(const SStringW& text);

 protected:
  CPoint ArmedPosition(HWND msgWnd, CPoint pt) override;
  CRect ShownRect(CRect laidOut) override;
  SWindow* FindTextChild() override;

  HWND m_toolHost { nullptr };
};

}  // namespace SOUI
