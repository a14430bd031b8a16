#pragma once
// "progress": a value between "min" and "max" shown as the "posSkin" frame over the
// "bkgndSkin" (colours when there is no skin), optionally with the percent as text
// ("showPercent"); "vertical" fills from the bottom.

#include "soui/SWnd.h"

namespace SOUI {

class SProgress : public SWindow {
  SOUI_CLASS_NAME(SProgress, SWindow, L"progress")

 public:
  SProgress();

  // Clamped to the range; repaints when it changes.
  BOOL SetValue(int value);
  int GetValue() const { return m_nValue; }
  void SetRange(int min, int max);
  void GetRange(int* min, int* max) const;
  BOOL IsVertical() const { return m_bVertical; }

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnScaleChanged(int scale) override;
  void OnInitFinished(pugi::xml_node node) override;
  HRESULT OnAttrBkgndSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrPosSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrValue(const SStringW& value, BOOL loading);
  // The part of rc that the value fills.
  CRect FilledRect(const CRect& rc) const;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"bkgndSkin", OnAttrBkgndSkin)
    ATTR_CUSTOM(L"posSkin", OnAttrPosSkin)
    ATTR_INT(L"min", m_nMinValue, FALSE)
    ATTR_INT(L"max", m_nMaxValue, FALSE)
    ATTR_CUSTOM(L"value", OnAttrValue)
    ATTR_BOOL(L"vertical", m_bVertical, TRUE)
    ATTR_BOOL(L"showPercent", m_bShowPercent, TRUE)
  SOUI_ATTRS_END()

  int m_nMinValue = 0;
  int m_nMaxValue = 100;
  int m_nValue = 0;
  BOOL m_bShowPercent = FALSE;
  BOOL m_bVertical = FALSE;
  SStringW m_strBkgndSkin, m_strPosSkin;
  ISkinObj* m_pSkinBg = nullptr;  // borrowed from the skin pools
  ISkinObj* m_pSkinPos = nullptr;
};

}  // namespace SOUI
