#pragma once
// "img": a frame of a skin ("skin", "iconIndex") and optionally a bitmap given in code, drawn
// over the client rectangle: stretched, unscaled or tiled ("tile" 0, 1, 2), with a filter
// level; "keepAspect" keeps the skin frame's proportions, centred.

#include "soui/SWnd.h"

namespace SOUI {

class SImageWnd : public SWindow {
  SOUI_CLASS_NAME(SImageWnd, SWindow, L"img")

 public:
  SImageWnd();

  BOOL SetSkin(ISkinObj* skin, int frame = 0, BOOL autoSize = FALSE);
  ISkinObj* GetSkin() const { return m_pSkin; }
  BOOL SetIcon(int frame);
  int GetIcon() const { return m_iFrame; }
  // The bitmap is kept (one more reference) and drawn over the skin.
  void SetImage(IBitmap* image, FilterLevel level = kNone_FilterLevel);
  IBitmap* GetImage() const { return m_pImg; }

  CSize GetDesiredSize(int parentWidth, int parentHeight) override;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrFilter(const SStringW& value, BOOL loading);
  // The rectangle a skin frame of that size is drawn in.
  CRect FrameRect(SIZE frame) const;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"skin", OnAttrSkin)
    ATTR_INT(L"iconIndex", m_iFrame, FALSE)
    ATTR_INT(L"tile", m_iTile, TRUE)
    ATTR_BOOL(L"keepAspect", m_bKeepAspect, TRUE)
    ATTR_CUSTOM(L"filterLevel", OnAttrFilter)
  SOUI_ATTRS_END()

  SStringW m_strSkin;
  ISkinObj* m_pSkin = nullptr;  // borrowed from the skin pools
  int m_iFrame = 0;
  int m_iTile = 0;  // 0 stretched, 1 unscaled, 2 tiled
  BOOL m_bKeepAspect = FALSE;
  FilterLevel m_fl = kNone_FilterLevel;
  SAutoRefPtr<IBitmap> m_pImg;
};

}  // namespace SOUI
