#pragma once
// "starsrating": a row of "starnums" stars ("starfore") with the first "starchoosenums" drawn
// over by "starchoose"; the pointer chooses the star under it. A click is the window's own
// command event, so a layout can give the row a dialog result id.

#include "soui/SWnd.h"

namespace SOUI {

class SStarsRating : public SWindow {
  SOUI_CLASS_NAME(SStarsRating, SWindow, L"starsrating")

 public:
  SStarsRating() = default;

  int GetChosenCount() const { return m_nChosen; }
  CSize GetDesiredSize(int parentWidth, int parentHeight) override;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnScaleChanged(int scale) override;
  void DrawRow(IRenderTarget* rt, ISkinObj* skin, int count);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_MOUSEMOVE(OnMouseMove)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"starfore", OnAttrStarFore)
    ATTR_CUSTOM(L"starchoose", OnAttrStarChoose)
    ATTR_INT(L"stargap", m_nGap, TRUE)
    ATTR_INT(L"starnums", m_nStars, TRUE)
    ATTR_INT(L"starchoosenums", m_nChosen, TRUE)
  SOUI_ATTRS_END()

  HRESULT OnAttrStarFore(const SStringW& value, BOOL loading);
  HRESULT OnAttrStarChoose(const SStringW& value, BOOL loading);

  SStringW m_strFore, m_strChoose;
  ISkinObj* m_pSkinFore = nullptr;  // borrowed from the skin pools
  ISkinObj* m_pSkinChoose = nullptr;
  int m_nGap = 0;
  int m_nStars = 1;
  int m_nChosen = 1;
};

}  // namespace SOUI
