/*
 * Draws a skin frame, a bitmap or both, the bitmap on top. A skin is remembered by name as well as
 * by pointer, because a scale change fetches the skin again by that name. FrameRect supplies the
 * target rectangle for both kinds of picture when proportions are kept.
 */
#include "soui/SImageWnd.h"

namespace SOUI {

namespace {

// Value 1 maps to EM_NULL and 2 to tiling; other values, 0 and negatives included, stretch.
UINT ExpandMode(int tile) {
  switch (tile) {
    case 1: return EM_NULL;
    case 2: return EM_TILE;
    default: return EM_STRETCH;
  }
}

}  // namespace

SImageWnd::SImageWnd() { m_bMsgTransparent = TRUE; }

BOOL SImageWnd::SetSkin(ISkinObj* skin, int frame, BOOL autoSize) {
  m_pSkin = skin;
  // Without a skin the name becomes empty, which stops OnScaleChanged from bringing the former
  // skin back.
  m_strSkin = skin ? SStringW(skin->GetName()) : SStringW();
  m_iFrame = frame;
  if (autoSize) RequestRelayout();
  Invalidate();
  return TRUE;
}

BOOL SImageWnd::SetIcon(int frame) {
  // The range check needs a skin to ask for its state count, so the call fails while none is set.
  if (!m_pSkin || frame < 0 || frame >= m_pSkin->GetStates()) return FALSE;
  m_iFrame = frame;
  Invalidate();
  return TRUE;
}

void SImageWnd::SetImage(IBitmap* image, FilterLevel level) {
  m_pImg = image;
  m_fl = level;
  Invalidate();
}

CSize SImageWnd::GetDesiredSize(int parentWidth, int parentHeight) {
  CSize size = SWindow::GetDesiredSize(parentWidth, parentHeight);
  // Wrap-content sides take the skin frame's (or the bitmap's) size.
  CSize content;
  if (m_pSkin) content = m_pSkin->GetSkinSize();
  else if (m_pImg) content = m_pImg->Size();
  CRect padding = GetPadding();
  if (m_width.isWrapContent()) size.cx = content.cx + padding.left + padding.right;
  if (m_height.isWrapContent()) size.cy = content.cy + padding.top + padding.bottom;
  return size;
}

CRect SImageWnd::FrameRect(SIZE frame) const {
  CRect rc = GetClientRect();
  if (!m_bKeepAspect || frame.cx <= 0 || frame.cy <= 0) return rc;
  // The largest rectangle of the frame's proportions, centred.
  double sx = double(rc.Width()) / frame.cx, sy = double(rc.Height()) / frame.cy;
  // The smaller factor makes both sides fit. A 100x50 frame in a 200x200 client gives factors 2
  // and 4, so it is drawn 200x100 with 50 pixels free above and below.
  double s = std::min(sx, sy);
  int w = int(frame.cx * s), h = int(frame.cy * s);
  int x = rc.left + (rc.Width() - w) / 2, y = rc.top + (rc.Height() - h) / 2;
  return CRect(x, y, x + w, y + h);
}

void SImageWnd::OnPaint(IRenderTarget* rt) {
  if (m_pSkin) {
    CRect rc = FrameRect(m_pSkin->GetSkinSize());
    m_pSkin->DrawByIndex(rt, rc, m_iFrame);
  }
  if (m_pImg) {
    CRect rc = m_bKeepAspect ? FrameRect(m_pImg->Size()) : GetClientRect();
    CRect src(CPoint(0, 0), m_pImg->Size());
    // The low word carries the expand mode and the high word the filter level.
    rt->DrawBitmapEx(rc, m_pImg, src, MAKELONG(ExpandMode(m_iTile), m_fl));
  }
}

void SImageWnd::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  if (!m_strSkin.IsEmpty()) m_pSkin = GETSKIN(m_strSkin, scale);
}

HRESULT SImageWnd::OnAttrSkin(const SStringW& value, BOOL loading) {
  m_strSkin = value;
  m_pSkin = GETSKIN(value, GetScale());
  if (!loading) RequestRelayout();
  return S_OK;
}

HRESULT SImageWnd::OnAttrFilter(const SStringW& value, BOOL) {
  static const struct {
    const wchar_t* name;
    FilterLevel level;
  } levels[] = {{L"none", kNone_FilterLevel}, {L"low", kLow_FilterLevel}, {L"medium", kMedium_FilterLevel},
                {L"high", kHigh_FilterLevel}};
  for (const auto& l : levels) {
    if (value.CompareNoCase(l.name) == 0) {
      m_fl = l.level;
      return S_OK;
    }
  }
  // Text that matches none of the names is read as a number and clamped to the four levels, so "7"
  // gives level 3.
  m_fl = static_cast<FilterLevel>(std::clamp(ParseInt(value), 0, 3));
  return S_OK;
}

}  // namespace SOUI
