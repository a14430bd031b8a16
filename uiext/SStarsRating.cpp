/*
 * Lays out and paints two rows of stars and turns the pointer's x position into the chosen count.
 * Measuring and hit testing use the "starfore" skin's size, while each row is drawn at its own
 * skin's size, so both skins need the same star width to line up.
 */
#include "uiext/SStarsRating.h"

namespace SOUI {

CSize SStarsRating::GetDesiredSize(int parentWidth, int parentHeight) {
  if (!m_pSkinFore) return SWindow::GetDesiredSize(parentWidth, parentHeight);
  const CSize star = m_pSkinFore->GetSkinSize();
  const CRect margin = GetStyle().GetMargin(GetScale());
  // Gaps lie only between stars: 5 stars 20 wide with gap 4 take 5 * 20 + 4 * 4 = 116, plus the
  // margins.
  return CSize(star.cx * m_nStars + (m_nStars - 1) * m_nGap + margin.left + margin.right,
               star.cy + margin.top + margin.bottom);
}

void SStarsRating::DrawRow(IRenderTarget* rt, ISkinObj* skin, int count) {
  if (!skin) return;
  const CSize star = skin->GetSkinSize();
  const CRect client = GetClientRect();
  for (int i = 0; i < count; ++i) {
    const int left = client.left + i * (star.cx + m_nGap);
    CRect rc(left, client.top, left + star.cx, client.top + star.cy);
    skin->DrawByIndex(rt, rc, 0);
  }
}

void SStarsRating::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  DrawRow(rt, m_pSkinFore, m_nStars);
  DrawRow(rt, m_pSkinChoose, m_nChosen);
  AfterPaint(rt, painter);
  SWindow::OnPaint(rt);
}

void SStarsRating::OnMouseMove(UINT, CPoint pt) {
  if (!m_pSkinFore) return;
  const int pitch = m_pSkinFore->GetSkinSize().cx + m_nGap;
  const int left = GetClientRect().left;
  for (int i = 1; i <= m_nStars; ++i) {
    // A gap counts with the star on its left: with left 0 and pitch 24, x = 30 fails 30 < 24 and
    // passes 30 < 48, giving 2. Left of the row gives 1, not 0; past the last pitch the count
    // stays as it was.
    if (pt.x < left + i * pitch) {
      if (i != m_nChosen) {
        m_nChosen = i;
        Invalidate();
      }
      return;
    }
  }
}

void SStarsRating::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  if (!m_strFore.IsEmpty()) m_pSkinFore = GETSKIN(m_strFore, scale);
  if (!m_strChoose.IsEmpty()) m_pSkinChoose = GETSKIN(m_strChoose, scale);
}

HRESULT SStarsRating::OnAttrStarFore(const SStringW& value, BOOL) {
  m_strFore = value;
  m_pSkinFore = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SStarsRating::OnAttrStarChoose(const SStringW& value, BOOL) {
  m_strChoose = value;
  m_pSkinChoose = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
