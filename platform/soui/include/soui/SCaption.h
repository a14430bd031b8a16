#pragma once
// "caption": the area that drags its host window. Over it the host answers HTCAPTION, so the
// window manager moves the window and a double-click maximises a resizable host; a
// maximised host is not dragged, and a double-click restores it.

#include "soui/SWnd.h"

namespace SOUI {

class SCaption : public SWindow {
  SOUI_CLASS_NAME(SCaption, SWindow, L"caption")

 public:
  SCaption() = default;

  LRESULT OnNcHitTest(CPoint pt) override;

 protected:
  void OnLButtonDblClk(UINT flags, CPoint pt);
  HWND HostHwnd() const { return m_pContainer ? m_pContainer->GetHostHwnd() : nullptr; }

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_LBUTTONDBLCLK(OnLButtonDblClk)
  SOUI_MSG_MAP_END()
};

}  // namespace SOUI
