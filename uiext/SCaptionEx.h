#pragma once
// "captionex": a caption whose drag can instead move the control itself inside its parent
// (mode 0) or be switched off (any mode but 0 and 1). Mode 1 is the toolkit caption: the
// window manager drags the host window.

#include "soui/SCaption.h"

namespace SOUI {

class SCaptionEx : public SCaption {
  SOUI_CLASS_NAME(SCaptionEx, SCaption, L"captionex")

 public:
  enum { kDragSelf = 0, kDragHost = 1 };

  SCaptionEx() = default;
  // Set in code; there is no attribute for it.
  void SetDragMode(int mode) { m_dragMode = mode; }
  int GetDragMode() const { return m_dragMode; }
  bool IsDragging() const { return m_dragging; }

  // Only mode 1 lets the window manager take the mouse.
  LRESULT OnNcHitTest(CPoint pt) override;

 protected:
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void EndDrag();

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_LBUTTONDBLCLK(OnLButtonDblClk)
    MSG_WM_MOUSEMOVE(OnMouseMove)
  SOUI_MSG_MAP_END()

  int m_dragMode { kDragHost };
  bool m_dragging { false };
  CPoint m_lastPoint;
};

}  // namespace SOUI
