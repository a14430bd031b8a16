/*
 * Lets the user pick a number by dragging a thumb along a track or with the keys. GetThumbRect
 * turns the value into a place and ValueFromPoint does the reverse; both use the track length less
 * the thumb, so they must change together. User input ends in MoveTo, which stores the value and
 * fires the event, while m_bDrag and m_dragOffset carry a drag from press to release.
 */
#include "soui/SSliderBar.h"

#include "soui/SEvents.h"

namespace SOUI {

SSliderBar::SSliderBar() {
  m_bMsgTransparent = FALSE;
  m_bFocusable = TRUE;
  m_evtSet.addEvent(EventSliderPos::EventID, EventSliderPos::EventName());
}

// Without a skin the thumb is a square as wide as the bar is thick.
CSize SSliderBar::ThumbSize() const {
  if (m_pSkinThumb) return CSize(m_pSkinThumb->GetSkinSize());
  CRect rc = GetClientRect();
  const int side = m_bVertical ? rc.Width() : rc.Height();
  return CSize(side, side);
}

CRect SSliderBar::GetThumbRect() const {
  CRect rc = GetClientRect();
  CSize thumb = ThumbSize();
  // The wide type keeps maximum minus minimum from overflowing int, and the product with the
  // travel below as well.
  const long long span = static_cast<long long>(m_nMaxValue) - m_nMinValue;
  const long long done = span > 0 ? std::clamp(static_cast<long long>(m_nValue) - m_nMinValue, 0LL, span) : 0;
  if (m_bVertical) {
    const int travel = std::max(0, rc.Height() - static_cast<int>(thumb.cy));
    // A vertical bar grows upwards: the minimum sits at the bottom.
    const int top = rc.bottom - thumb.cy - (span > 0 ? static_cast<int>(travel * done / span) : 0);
    const int left = rc.left + (rc.Width() - thumb.cx) / 2;
    return CRect(left, top, left + thumb.cx, top + thumb.cy);
  }
  const int travel = std::max(0, rc.Width() - static_cast<int>(thumb.cx));
  // For a bar 220 wide with a thumb of 20, the travel is 200; value 25 of 0 to 100 puts the left
  // edge at 50. An empty range leaves the thumb at the start.
  const int left = rc.left + (span > 0 ? static_cast<int>(travel * done / span) : 0);
  const int top = rc.top + (rc.Height() - thumb.cy) / 2;
  return CRect(left, top, left + thumb.cx, top + thumb.cy);
}

int SSliderBar::ValueFromPoint(CPoint pt) const {
  CRect rc = GetClientRect();
  CSize thumb = ThumbSize();
  const long long span = static_cast<long long>(m_nMaxValue) - m_nMinValue;
  if (span <= 0) return m_nMinValue;
  long long travel, at;
  if (m_bVertical) {
    // At least 1, because travel is the divisor below and a thumb may fill the whole bar.
    travel = std::max(1, rc.Height() - static_cast<int>(thumb.cy));
    at = rc.bottom - thumb.cy / 2 - pt.y;
  } else {
    travel = std::max(1, rc.Width() - static_cast<int>(thumb.cx));
    // Half a thumb is taken off since the point stands for the thumb's centre. In a bar 220 wide
    // with a thumb of 20 and a range of 0 to 100, x = 60 gives 50, and (50 * 100 + 100) / 200
    // gives 25.
    at = pt.x - rc.left - thumb.cx / 2;
  }
  at = std::clamp(at, 0LL, travel);
  // Rounded to the nearest value.
  return m_nMinValue + static_cast<int>((at * span + travel / 2) / travel);
}

void SSliderBar::MoveTo(int value) {
  // No event is fired when SetValue returns false. The event carries the value as stored, not as
  // requested.
  if (!SetValue(value)) return;
  EventSliderPos evt(this);
  evt.nPos = m_nValue;
  FireEvent(evt);
}

void SSliderBar::OnPaint(IRenderTarget* rt) {
  CRect rc = GetClientRect();
  CSize thumb = ThumbSize();
  // The track runs between the thumb's centres at both ends.
  CRect track = rc;
  if (m_bVertical) track.DeflateRect(0, thumb.cy / 2);
  else track.DeflateRect(thumb.cx / 2, 0);
  if (m_pSkinBg) m_pSkinBg->DrawByIndex(rt, track, 0);
  else rt->FillSolidRect(CRect(track.left, track.CenterPoint().y - 2, track.right, track.CenterPoint().y + 2), RGBA(210, 214, 222, 255));
  CRect thumbRect = GetThumbRect();
  CRect filled = track;
  // The filled part runs from the minimum end to the thumb's centre, so it starts at the bottom
  // when vertical.
  if (m_bVertical) filled.top = thumbRect.CenterPoint().y;
  else filled.right = thumbRect.CenterPoint().x;
  if (filled.Width() > 0 && filled.Height() > 0) {
    if (m_pSkinPos) m_pSkinPos->DrawByIndex(rt, filled, 0);
    else rt->FillSolidRect(CRect(filled.left, filled.CenterPoint().y - 2, filled.right, filled.CenterPoint().y + 2), RGBA(52, 120, 246, 255));
  }
  if (m_pSkinThumb) {
    // The check bit is masked out because SState2Index gives checked the same index as pushed.
    m_pSkinThumb->DrawByState(rt, thumbRect, m_dwState & ~WndState_Check);
  } else {
    SAutoRefPtr<IBrush> brush;
    rt->CreateSolidColorBrush(m_bDrag ? RGBA(30, 90, 210, 255) : RGBA(52, 120, 246, 255), &brush);
    IRenderObj* old = nullptr;
    rt->SelectObject(brush, &old);
    rt->FillEllipse(thumbRect);
    // The previous brush is put back before the local one leaves scope, and its reference is then
    // released.
    if (old) {
      rt->SelectObject(old);
      old->Release();
    }
  }
}

void SSliderBar::OnLButtonDown(UINT, CPoint pt) {
  SetFocus();
  SetCapture();
  CRect thumb = GetThumbRect();
  m_bDrag = true;
  if (thumb.PtInRect(pt)) {
    // Remembers where the thumb was gripped so that it doesn't jump. With the centre at 60 and a
    // press at 65 the offset is 5, and a move to 85 counts as 80.
    m_dragOffset = m_bVertical ? pt.y - thumb.CenterPoint().y : pt.x - thumb.CenterPoint().x;
  } else {
    m_dragOffset = 0;
    // A press beside the thumb moves it there at once, and the drag continues from its centre.
    MoveTo(ValueFromPoint(pt));
  }
  ModifyState(WndState_PushDown, 0, TRUE);
}

void SSliderBar::OnMouseMove(UINT, CPoint pt) {
  if (!m_bDrag) return;
  CPoint at = m_bVertical ? CPoint(pt.x, pt.y - m_dragOffset) : CPoint(pt.x - m_dragOffset, pt.y);
  MoveTo(ValueFromPoint(at));
}

void SSliderBar::OnLButtonUp(UINT, CPoint) {
  ReleaseCapture();
  m_bDrag = false;
  ModifyState(0, WndState_PushDown, TRUE);
}

void SSliderBar::OnKeyDown(UINT nChar, UINT, UINT) {
  switch (nChar) {
    case VK_LEFT:
    case VK_DOWN: MoveTo(m_nValue - 1); return;
    case VK_RIGHT:
    case VK_UP: MoveTo(m_nValue + 1); return;
    case VK_HOME: MoveTo(m_nMinValue); return;
    case VK_END: MoveTo(m_nMaxValue); return;
    default: SetMsgHandled(FALSE);
  }
}

void SSliderBar::OnScaleChanged(int scale) {
  SProgress::OnScaleChanged(scale);
  // The name is looked up again for the new scale. With no name the present thumb stays.
  if (!m_strThumbSkin.IsEmpty()) m_pSkinThumb = GETSKIN(m_strThumbSkin, scale);
}

HRESULT SSliderBar::OnAttrThumbSkin(const SStringW& value, BOOL) {
  m_strThumbSkin = value;
  // An unknown name yields null, and painting then falls back to the plain ellipse.
  m_pSkinThumb = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
