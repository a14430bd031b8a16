#pragma once
// "sliderbar": a progress bar with a thumb ("thumbSkin") that the user drags or places with a
// click on the track; every change made by the user fires EventSliderPos (17000). Values
// set in code fire nothing.

#include "soui/SProgress.h"

namespace SOUI {

class SSliderBar : public SProgress {
  SOUI_CLASS_NAME(SSliderBar, SProgress, L"sliderbar")

 public:
  SSliderBar();

  // The thumb's rectangle at the current value (host coordinates).
  CRect GetThumbRect() const;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnScaleChanged(int scale) override;
  UINT OnGetDlgCode() const override { return SC_WANTARROWS; }
  HRESULT OnAttrThumbSkin(const SStringW& value, BOOL loading);
  CSize ThumbSize() const;
  // The value under a point of the track.
  int ValueFromPoint(CPoint pt) const;
  // Sets the value and tells the subscribers when it changed.
  void MoveTo(int value);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"thumbSkin", OnAttrThumbSkin)
  SOUI_ATTRS_END()

  SStringW m_strThumbSkin;
  ISkinObj* m_pSkinThumb = nullptr;  // borrowed from the skin pools
  bool m_bDrag = false;
  int m_dragOffset = 0;  // pointer to thumb centre while dragging
};

}  // namespace SOUI
