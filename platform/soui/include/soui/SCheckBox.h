#pragma once
// "check": a check box: a box skin ("skin"; frames 0-3 unchecked by state, 4-7 checked, or
// with four frames: checked uses the pushed frame) and the text to its right. A click
// toggles the check state and fires the command event.

#include "soui/SWnd.h"

namespace SOUI {

class SCheckBox : public SWindow {
  SOUI_CLASS_NAME(SCheckBox, SWindow, L"check")

 public:
  SCheckBox();

  CSize GetDesiredSize(int parentWidth, int parentHeight) override;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrSkin(const SStringW& value, BOOL loading);
  UINT OnGetDlgCode() const override { return SC_WANTCHARS; }
  int BoxFrame() const;
  CSize BoxSize() const;
  void Toggle();

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"skin", OnAttrSkin)
    ATTR_CUSTOM(L"checkSkin", OnAttrSkin)
    ATTR_CUSTOM(L"checked", OnAttrChecked)
    ATTR_CUSTOM(L"check", OnAttrChecked)
  SOUI_ATTRS_END()

  HRESULT OnAttrChecked(const SStringW& value, BOOL loading);

  SStringW m_strBoxSkin;
  ISkinObj* m_pBoxSkin = nullptr;  // borrowed from the skin pools
  static constexpr int kTextGap = 4;
};

}  // namespace SOUI
