#pragma once
// "div": a control with a vertical and a horizontal scroll bar inside its window rectangle,
// drawn with the "scrollbar" skin ("sbSkin"; plain colours without one). The client
// rectangle excludes the shown bars. Each bar keeps {min, max, page, pos}; the position runs
// from min to max - page + 1. Subclasses react in OnScroll and size a line step in
// GetScrollLineSize; the wheel scrolls the vertical bar ("scrollSpeed" pixels a notch).

#include "soui/SWnd.h"

namespace SOUI {

#ifndef SIF_RANGE
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
#endif

// Bars (SPanel::ShowScrollBar) and scroll codes (OnScroll), with the Windows values.
enum { SSB_NULL = 0, SSB_HORZ = 1, SSB_VERT = 2, SSB_BOTH = SSB_HORZ | SSB_VERT };
enum ScrollCode {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

class SPanel : public SWindow {
  SOUI_CLASS_NAME(SPanel, SWindow, L"div")

 public:
  SPanel();

  // Which bars show (SSB_* bits); the client rectangle changes with them.
  BOOL ShowScrollBar(int wBar, BOOL bShow);
  BOOL HasScrollBar(BOOL bVertical) const;
  BOOL SetScrollInfo(SCROLLINFO si, BOOL bVertical);
  BOOL GetScrollInfo(LPSCROLLINFO si, BOOL bVertical) const;
  // Clamped to the range; TRUE when the position changed.
  BOOL SetScrollPos(BOOL bVertical, int nNewPos, BOOL bRedraw);
  int GetScrollPos(BOOL bVertical) const;
  BOOL SetScrollRange(BOOL bVertical, int nMinPos, int nMaxPos, BOOL bRedraw);
  BOOL GetScrollRange(BOOL bVertical, int* lpMinPos, int* lpMaxPos) const;
  // The largest position: max - page + 1, not below min.
  int GetScrollMaxPos(BOOL bVertical) const;

  CRect GetClientRect() const override;
  int GetSbWidth() const { return m_nSbWid.toPixelSize(GetScale()); }
  // Part rectangles of a bar (host coordinates): the whole bar, its rail, its thumb.
  CRect GetScrollBarRect(BOOL bVertical) const;
  CRect GetRailRect(BOOL bVertical) const;
  CRect GetThumbRect(BOOL bVertical) const;

  // Scrolls by a code; TRUE when the position changed. Subclasses move their content here.
  virtual BOOL OnScroll(BOOL bVertical, UINT uCode, int nPos);
  virtual int GetScrollLineSize(BOOL bVertical) { return m_nScrollSpeed; }

 protected:
  void OnNcPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrScrollbarSkin(const SStringW& value, BOOL loading);
  void DrawScrollBar(IRenderTarget* rt, BOOL bVertical);
  // Which bar a point is on (-1 none, 0 horizontal, 1 vertical).
  int HitBar(CPoint pt) const;
  int ArrowSize() const;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_NCPAINT_EX(OnNcPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_MOUSEWHEEL(OnMouseWheel)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"sbSkin", OnAttrScrollbarSkin)
    ATTR_LAYOUTSIZE(L"sbWid", m_nSbWid, TRUE)
    ATTR_LAYOUTSIZE(L"sbArrowSize", m_nSbArrowSize, TRUE)
    ATTR_LAYOUTSIZE(L"sbTop", m_nSbTop, TRUE)
    ATTR_LAYOUTSIZE(L"sbBottom", m_nSbBottom, TRUE)
    ATTR_INT(L"scrollSpeed", m_nScrollSpeed, FALSE)
  SOUI_ATTRS_END()

  SCROLLINFO m_siVer{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  SCROLLINFO m_siHoz{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  int m_wBarVisible = SSB_NULL;
  SLayoutSize m_nSbWid{12.0f, SLayoutSize::dp};
  SLayoutSize m_nSbArrowSize{-1.0f, SLayoutSize::px};  // -1: no arrows without a skin
  SLayoutSize m_nSbTop{0.0f, SLayoutSize::px};  // insets of the vertical bar
  SLayoutSize m_nSbBottom{0.0f, SLayoutSize::px};
  int m_nScrollSpeed = 10;
  SStringW m_strSbSkin;
  ISkinObj* m_pSkinSb = nullptr;  // borrowed from the skin pools
  // Dragging a thumb: which bar, and the pointer's offset into the thumb.
  int m_dragBar = -1;
  int m_dragOffset = 0;
};

// "scrollview": children laid out in a view of "viewSize" (-2: the client's size on that
// side, -1: the children's content), scrolled by the bars.
class SScrollView : public SPanel {
  SOUI_CLASS_NAME(SScrollView, SPanel, L"scrollview")

 public:
  SScrollView() = default;

  CSize GetViewSize() const;
  void SetViewSize(CSize size);
  CPoint GetViewOrigin() const { return CPoint(m_siHoz.nPos, m_siVer.nPos); }
  void SetViewOrigin(CPoint origin);

  CRect GetChildrenLayoutRect() const override;
  void UpdateChildrenPosition() override;
  BOOL OnScroll(BOOL bVertical, UINT uCode, int nPos) override;

 protected:
  void OnRelayout(const CRect& rcWnd) override;
  HRESULT OnAttrViewSize(const SStringW& value, BOOL loading);
  // The view's pixel size for the current client rectangle.
  CSize ResolveViewSize();
  void UpdateScrollBars();

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"viewSize", OnAttrViewSize)
  SOUI_ATTRS_END()

  SLayoutSize m_viewWidth{-2.0f, SLayoutSize::px};
  SLayoutSize m_viewHeight{-2.0f, SLayoutSize::px};
  CSize m_szView;
  bool m_inLayout = false;
};

}  // namespace SOUI
