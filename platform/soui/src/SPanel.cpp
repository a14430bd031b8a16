/*
 * Adds scroll bars to a window and, in SScrollView, scrolls children laid out in a view that may
 * be larger than the client area. Two SCROLLINFO records hold range, page and position; the bar,
 * rail and thumb rectangles are computed from them and m_wBarVisible on demand. Mouse input is
 * turned into scroll codes for OnScroll, which ends in SetScrollPos, where positions are clamped.
 * SScrollView settles the view size first, then the bars, then the children; scrolling alone
 * repeats just the last step.
 */
#include "soui/SPanel.h"

#include "soui/SLayoutSize.h"

namespace SOUI {

namespace {

// Thumbs are never shorter than this, so they stay easy to grab.
constexpr int kMinThumb = 18;

}  // namespace

SPanel::SPanel() { m_bClipClient = TRUE; }

BOOL SPanel::ShowScrollBar(int wBar, BOOL bShow) {
  const int old = m_wBarVisible;
  if (bShow) m_wBarVisible |= wBar;
  else m_wBarVisible &= ~wBar;
  if (old == m_wBarVisible) return TRUE;
  // The client rectangle changed: the children move.
  UpdateChildrenPosition();
  Invalidate();
  return TRUE;
}

BOOL SPanel::HasScrollBar(BOOL bVertical) const { return (m_wBarVisible & (bVertical ? SSB_VERT : SSB_HORZ)) != 0; }

BOOL SPanel::SetScrollInfo(SCROLLINFO si, BOOL bVertical) {
  SCROLLINFO& cur = bVertical ? m_siVer : m_siHoz;
  if (si.fMask & SIF_RANGE) {
    cur.nMin = si.nMin;
    cur.nMax = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) cur.nPage = si.nPage;
  if (si.fMask & SIF_POS) cur.nPos = si.nPos;
  if (si.fMask & SIF_TRACKPOS) cur.nTrackPos = si.nTrackPos;
  // Also needed when only the range or page changed: with range 0 to 99 and position 80, a page
  // growing from 20 to 50 pulls the position back to 50.
  cur.nPos = std::clamp(cur.nPos, cur.nMin, GetScrollMaxPos(bVertical));
  Invalidate();
  return TRUE;
}

BOOL SPanel::GetScrollInfo(LPSCROLLINFO si, BOOL bVertical) const {
  if (!si) return FALSE;
  const SCROLLINFO& cur = bVertical ? m_siVer : m_siHoz;
  const UINT mask = si->fMask;
  if (mask & SIF_RANGE) {
    si->nMin = cur.nMin;
    si->nMax = cur.nMax;
  }
  if (mask & SIF_PAGE) si->nPage = cur.nPage;
  if (mask & SIF_POS) si->nPos = cur.nPos;
  if (mask & SIF_TRACKPOS) si->nTrackPos = cur.nTrackPos;
  return TRUE;
}

// Both ends of the range count, hence the + 1: 0 to 99 with page 20 stops at 99 - 20 + 1 = 80.
// Without a page the last position is nMax. A page larger than the range gives nMin, and 64-bit
// math keeps the subtraction from overflowing.
int SPanel::GetScrollMaxPos(BOOL bVertical) const {
  const SCROLLINFO& si = bVertical ? m_siVer : m_siHoz;
  const long long top = static_cast<long long>(si.nMax) - static_cast<long long>(si.nPage) + (si.nPage ? 1 : 0);
  return static_cast<int>(std::max<long long>(si.nMin, top));
}

// FALSE means the clamped position did not change; OnScroll passes this on, and OnMouseWheel uses
// it to tell that the end was reached.
BOOL SPanel::SetScrollPos(BOOL bVertical, int nNewPos, BOOL bRedraw) {
  SCROLLINFO& si = bVertical ? m_siVer : m_siHoz;
  const int pos = std::clamp(nNewPos, si.nMin, GetScrollMaxPos(bVertical));
  if (pos == si.nPos) return FALSE;
  si.nPos = pos;
  si.nTrackPos = pos;
  if (bRedraw) Invalidate();
  return TRUE;
}

int SPanel::GetScrollPos(BOOL bVertical) const { return bVertical ? m_siVer.nPos : m_siHoz.nPos; }

BOOL SPanel::SetScrollRange(BOOL bVertical, int nMinPos, int nMaxPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(si, bVertical);
  if (!bRedraw) return TRUE;
  Invalidate();
  return TRUE;
}

BOOL SPanel::GetScrollRange(BOOL bVertical, int* lpMinPos, int* lpMaxPos) const {
  const SCROLLINFO& si = bVertical ? m_siVer : m_siHoz;
  if (lpMinPos) *lpMinPos = si.nMin;
  if (lpMaxPos) *lpMaxPos = si.nMax;
  return TRUE;
}

CRect SPanel::GetClientRect() const {
  CRect rc = SWindow::GetClientRect();
  const int wid = GetSbWidth();
  if (HasScrollBar(TRUE)) rc.right = std::max(rc.left, rc.right - wid);
  if (HasScrollBar(FALSE)) rc.bottom = std::max(rc.top, rc.bottom - wid);
  return rc;
}

// GetClientRect already leaves out the bars, so they lie just outside its right and bottom edges.
// The vertical bar is further shortened by m_nSbTop and m_nSbBottom.
CRect SPanel::GetScrollBarRect(BOOL bVertical) const {
  if (!HasScrollBar(bVertical)) return CRect();
  CRect client = GetClientRect();
  const int wid = GetSbWidth();
  if (bVertical) {
    return CRect(client.right, client.top + m_nSbTop.toPixelSize(GetScale()), client.right + wid,
                 client.bottom - m_nSbBottom.toPixelSize(GetScale()));
  }
  return CRect(client.left, client.bottom, client.right, client.bottom + wid);
}

// A size given explicitly wins. Otherwise arrows are as long as the bar is wide when there is a
// skin, and absent without one, so the rail fills the whole bar.
int SPanel::ArrowSize() const {
  if (m_nSbArrowSize.isSpecifiedSize()) return m_nSbArrowSize.toPixelSize(GetScale());
  return m_pSkinSb ? GetSbWidth() : 0;
}

CRect SPanel::GetRailRect(BOOL bVertical) const {
  CRect rc = GetScrollBarRect(bVertical);
  const int arrow = ArrowSize();
  if (bVertical) rc.DeflateRect(0, arrow);
  else rc.DeflateRect(arrow, 0);
  return rc;
}

// The thumb is to the rail as the page is to the range. A 200 pixel rail, range 0 to 99, page 20
// and position 40 give a thumb of 200 * 20 / 100 = 40, travel 160, span 80 and offset 160 * 40 /
// 80 = 80.
CRect SPanel::GetThumbRect(BOOL bVertical) const {
  CRect rail = GetRailRect(bVertical);
  const SCROLLINFO& si = bVertical ? m_siVer : m_siHoz;
  const long long length = bVertical ? rail.Height() : rail.Width();
  const long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
  // With no page set, or everything on one page, the thumb fills the rail.
  if (length <= 0 || range <= 0 || si.nPage == 0 || si.nPage >= static_cast<UINT>(range)) return rail;
  // The minimum is itself limited to the rail length, so a very short rail can't get a thumb
  // longer than itself.
  long long thumb = std::max<long long>(std::min<long long>(kMinThumb, length), length * si.nPage / range);
  const long long travel = length - thumb;
  const long long span = GetScrollMaxPos(bVertical) - si.nMin;
  const long long offset = span > 0 ? travel * (si.nPos - si.nMin) / span : 0;
  if (bVertical) return CRect(rail.left, rail.top + int(offset), rail.right, rail.top + int(offset + thumb));
  return CRect(rail.left + int(offset), rail.top, rail.left + int(offset + thumb), rail.bottom);
}

// Targets may lie outside the range, as SetScrollPos clamps them. Codes not listed, SB_ENDSCROLL
// among them, change nothing and give FALSE.
BOOL SPanel::OnScroll(BOOL bVertical, UINT uCode, int nPos) {
  const SCROLLINFO& si = bVertical ? m_siVer : m_siHoz;
  int target = si.nPos;
  switch (uCode) {
    case SB_LINEUP: target -= GetScrollLineSize(bVertical); break;
    case SB_LINEDOWN: target += GetScrollLineSize(bVertical); break;
    case SB_PAGEUP: target -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: target += static_cast<int>(si.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = nPos; break;
    case SB_TOP: target = si.nMin; break;
    case SB_BOTTOM: target = GetScrollMaxPos(bVertical); break;
    default: return FALSE;
  }
  return SetScrollPos(bVertical, target, TRUE);
}

// 1 is the vertical bar, 0 the horizontal one and -1 neither; m_dragBar uses the same values.
int SPanel::HitBar(CPoint pt) const {
  if (GetScrollBarRect(TRUE).PtInRect(pt)) return 1;
  if (GetScrollBarRect(FALSE).PtInRect(pt)) return 0;
  return -1;
}

void SPanel::OnLButtonDown(UINT flags, CPoint pt) {
  const int bar = HitBar(pt);
  if (bar < 0) {
    SWindow::OnLButtonDown(flags, pt);
    return;
  }
  const BOOL vertical = bar == 1;
  CRect thumb = GetThumbRect(vertical), rail = GetRailRect(vertical);
  const int at = vertical ? pt.y : pt.x;
  if (thumb.PtInRect(pt)) {
    // Capture keeps mouse moves coming when the pointer leaves the bar. m_dragOffset records where
    // on the thumb it was grabbed, so the thumb does not jump to the pointer.
    SetCapture();
    m_dragBar = bar;
    m_dragOffset = at - (vertical ? thumb.top : thumb.left);
  } else if (rail.PtInRect(pt)) {
    OnScroll(vertical, at < (vertical ? thumb.top : thumb.left) ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    OnScroll(vertical, at < (vertical ? rail.top : rail.left) ? SB_LINEUP : SB_LINEDOWN, 0);
  }
}

void SPanel::OnMouseMove(UINT, CPoint pt) {
  if (m_dragBar < 0) {
    SetMsgHandled(FALSE);
    return;
  }
  const BOOL vertical = m_dragBar == 1;
  CRect rail = GetRailRect(vertical), thumb = GetThumbRect(vertical);
  const SCROLLINFO& si = vertical ? m_siVer : m_siHoz;
  const long long travel = vertical ? rail.Height() - thumb.Height() : rail.Width() - thumb.Width();
  const long long span = GetScrollMaxPos(vertical) - si.nMin;
  if (travel <= 0 || span <= 0) return;
  // Reverses GetThumbRect: the pointer's distance along the rail minus the grab point is the thumb
  // offset. With travel 160 and span 80, offset 80 gives position 80 * 80 / 160 = 40. The clamp
  // holds the thumb at the ends when the pointer goes past them.
  const long long offset = (vertical ? pt.y - rail.top : pt.x - rail.left) - m_dragOffset;
  const int pos = si.nMin + static_cast<int>(std::clamp<long long>(offset, 0, travel) * span / travel);
  OnScroll(vertical, SB_THUMBTRACK, pos);
}

void SPanel::OnLButtonUp(UINT flags, CPoint pt) {
  if (m_dragBar < 0) {
    SWindow::OnLButtonUp(flags, pt);
    return;
  }
  const BOOL vertical = m_dragBar == 1;
  m_dragBar = -1;
  ReleaseCapture();
  OnScroll(vertical, SB_ENDSCROLL, 0);
}

BOOL SPanel::OnMouseWheel(UINT flags, short delta, CPoint pt) {
  const BOOL vertical = HasScrollBar(TRUE) || !HasScrollBar(FALSE);
  if (!HasScrollBar(vertical)) return SWindow::OnMouseWheel(flags, delta, pt);
  // A delta of 240 makes two steps; a fine-grained wheel sending 30 still makes one.
  const int notches = std::max(1, std::abs(delta) / WHEEL_DELTA);
  BOOL moved = FALSE;
  for (int i = 0; i < notches; ++i) moved |= OnScroll(vertical, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  // At the end of the range the wheel goes on to the parent, as an unscrollable one would.
  if (!moved) return SWindow::OnMouseWheel(flags, delta, pt);
  return TRUE;
}

void SPanel::DrawScrollBar(IRenderTarget* rt, BOOL bVertical) {
  CRect bar = GetScrollBarRect(bVertical);
  if (bar.IsRectEmpty()) return;
  CRect rail = GetRailRect(bVertical), thumb = GetThumbRect(bVertical);
  // The pressed state, 2, shows only on the bar being dragged; it travels in the high word of the
  // index, the part in the low word.
  const int state = m_dragBar == (bVertical ? 1 : 0) ? 2 : 0;
  // A skin of another kind fails the cast, and the bar is drawn in plain colours instead.
  auto* sb = dynamic_cast<SSkinScrollbar*>(m_pSkinSb);
  if (sb) {
    sb->DrawByIndex(rt, rail, MAKELONG(bVertical ? SSkinScrollbar::SB_VRAIL : SSkinScrollbar::SB_HRAIL, 0));
    const int arrow = ArrowSize();
    if (arrow > 0) {
      CRect first = bVertical ? CRect(bar.left, bar.top, bar.right, bar.top + arrow) : CRect(bar.left, bar.top, bar.left + arrow, bar.bottom);
      CRect last = bVertical ? CRect(bar.left, bar.bottom - arrow, bar.right, bar.bottom) : CRect(bar.right - arrow, bar.top, bar.right, bar.bottom);
      sb->DrawByIndex(rt, first, MAKELONG(bVertical ? SSkinScrollbar::SB_LINEUP : SSkinScrollbar::SB_LINELEFT, 0));
      sb->DrawByIndex(rt, last, MAKELONG(bVertical ? SSkinScrollbar::SB_LINEDOWN : SSkinScrollbar::SB_LINERIGHT, 0));
    }
    sb->DrawByIndex(rt, thumb, MAKELONG(bVertical ? SSkinScrollbar::SB_VTHUMB : SSkinScrollbar::SB_HTHUMB, state));
    return;
  }
  rt->FillSolidRect(bar, RGBA(238, 240, 244, 255));
  CRect t = thumb;
  t.DeflateRect(2, 2);
  rt->FillSolidRoundRect(t, CPoint(3, 3), state ? RGBA(140, 146, 158, 255) : RGBA(190, 195, 204, 255));
}

void SPanel::OnNcPaint(IRenderTarget* rt) {
  SWindow::OnNcPaint(rt);
  DrawScrollBar(rt, TRUE);
  DrawScrollBar(rt, FALSE);
  if (HasScrollBar(TRUE) && HasScrollBar(FALSE)) {
    CRect v = GetScrollBarRect(TRUE), h = GetScrollBarRect(FALSE);
    rt->FillSolidRect(CRect(v.left, h.top, v.right, h.bottom), RGBA(238, 240, 244, 255));
  }
}

void SPanel::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  if (!m_strSbSkin.IsEmpty()) m_pSkinSb = GETSKIN(m_strSbSkin, scale);
}

HRESULT SPanel::OnAttrScrollbarSkin(const SStringW& value, BOOL) {
  m_strSbSkin = value;
  m_pSkinSb = GETSKIN(value, GetScale());
  return S_OK;
}

// --- SScrollView ---

HRESULT SScrollView::OnAttrViewSize(const SStringW& value, BOOL loading) {
  int comma = value.Find(L',');
  if (comma < 0) return E_INVALIDARG;
  m_viewWidth = SLayoutSize::fromString(value.Left(comma));
  m_viewHeight = SLayoutSize::fromString(value.Mid(comma + 1));
  if (!loading) RequestRelayout();
  return S_OK;
}

CSize SScrollView::GetViewSize() const { return m_szView; }

void SScrollView::SetViewSize(CSize size) {
  m_viewWidth = SLayoutSize(static_cast<float>(size.cx), SLayoutSize::px);
  m_viewHeight = SLayoutSize(static_cast<float>(size.cy), SLayoutSize::px);
  UpdateChildrenPosition();
}

void SScrollView::SetViewOrigin(CPoint origin) {
  // Both axes are set before one shared layout pass, instead of one pass for each.
  BOOL moved = SetScrollPos(FALSE, origin.x, TRUE);
  moved |= SetScrollPos(TRUE, origin.y, TRUE);
  if (moved) UpdateChildrenPosition();
}

CSize SScrollView::ResolveViewSize() {
  // Bars are decided on the whole window first, then with the room they leave.
  CRect client = SWindow::GetClientRect();
  CSize content;
  if (m_viewWidth.isWrapContent() || m_viewHeight.isWrapContent())
    content = GetContentSize(m_viewWidth.isSpecifiedSize() ? m_viewWidth.toPixelSize(GetScale()) : -1);
  auto side = [&](const SLayoutSize& s, int clientSide, int contentSide) {
    if (s.isSpecifiedSize()) return s.toPixelSize(GetScale());
    if (s.isWrapContent()) return contentSide;
    return clientSide;
  };
  CSize view(side(m_viewWidth, client.Width(), content.cx), side(m_viewHeight, client.Height(), content.cy));
  const int wid = GetSbWidth();
  // A side that follows the client never needs its bar.
  const bool fitsW = m_viewWidth.isMatchParent(), fitsH = m_viewHeight.isMatchParent();
  // Each bar takes room from the other. With a 300 by 200 client and 16 pixel bars, a 310 by 190
  // view needs the horizontal bar, which leaves 184 of height, so the vertical one is needed too.
  bool vert = !fitsH && view.cy > client.Height();
  bool horz = !fitsW && view.cx > client.Width() - (vert ? wid : 0);
  if (horz && !vert) vert = !fitsH && view.cy > client.Height() - wid;
  // Must be set before GetClientRect, which reads it; sides that match the parent then take the
  // room the bars leave.
  m_wBarVisible = (vert ? SSB_VERT : 0) | (horz ? SSB_HORZ : 0);
  CRect room = GetClientRect();
  if (m_viewWidth.isMatchParent()) view.cx = room.Width();
  if (m_viewHeight.isMatchParent()) view.cy = room.Height();
  return view;
}

void SScrollView::UpdateScrollBars() {
  CRect room = GetClientRect();
  // nMax is the last pixel, so a 250 high view in 184 of room scrolls to 249 - 184 + 1 = 66, which
  // just shows its bottom edge.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max(0, static_cast<int>(m_szView.cx) - 1),
                static_cast<UINT>(std::max(0, room.Width())), 0, 0};
  SetScrollInfo(si, FALSE);
  si.nMax = std::max(0, static_cast<int>(m_szView.cy) - 1);
  si.nPage = static_cast<UINT>(std::max(0, room.Height()));
  SetScrollInfo(si, TRUE);
}

// The view rectangle slides against the scroll: an origin 30 down puts its top 30 above the
// client's.
CRect SScrollView::GetChildrenLayoutRect() const {
  CRect client = GetClientRect();
  CPoint origin = GetViewOrigin();
  return CRect(client.left - origin.x, client.top - origin.y, client.left - origin.x + m_szView.cx,
               client.top - origin.y + m_szView.cy);
}

void SScrollView::UpdateChildrenPosition() {
  // Layout requests made by the steps below stop here. Their order matters: the bars need
  // m_szView, and the children need both the view size and the positions clamped by
  // UpdateScrollBars.
  if (m_inLayout) return;
  m_inLayout = true;
  m_szView = ResolveViewSize();
  UpdateScrollBars();
  SWindow::UpdateChildrenPosition();
  m_inLayout = false;
  Invalidate();
}

void SScrollView::OnRelayout(const CRect& rcWnd) { SPanel::OnRelayout(rcWnd); }

BOOL SScrollView::OnScroll(BOOL bVertical, UINT uCode, int nPos) {
  if (!SPanel::OnScroll(bVertical, uCode, nPos)) return FALSE;
  // The base version is enough, as scrolling changes neither the view size nor the need for bars.
  SWindow::UpdateChildrenPosition();  // the view moved under the client rectangle
  return TRUE;
}

}  // namespace SOUI
