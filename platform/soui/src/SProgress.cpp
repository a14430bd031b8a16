/*
 * Draws a progress bar whose value is kept within its range. SetValue and SetRange clamp and
 * repaint, while a value read from XML is stored as written and clamped in OnInitFinished, once
 * the attributes are in. OnPaint draws the background, then the part given by FilledRect, then the
 * optional percentage on top.
 */
#include "soui/SProgress.h"

namespace SOUI {

SProgress::SProgress() { m_bMsgTransparent = TRUE; }

BOOL SProgress::SetValue(int value) {
  // std::clamp needs its low bound first, so a range given backwards, such as 100 to 0, is put in
  // order.
  value = std::clamp(value, std::min(m_nMinValue, m_nMaxValue), std::max(m_nMinValue, m_nMaxValue));
  if (value == m_nValue) return FALSE;
  m_nValue = value;
  Invalidate();
  return TRUE;
}

void SProgress::SetRange(int min, int max) {
  m_nMinValue = min;
  m_nMaxValue = max;
  m_nValue = std::clamp(m_nValue, std::min(min, max), std::max(min, max));
  Invalidate();
}

void SProgress::GetRange(int* min, int* max) const {
  if (min) *min = m_nMinValue;
  if (max) *max = m_nMaxValue;
}

// A range of 0 to 200, value 50 and a 120 wide bar fill 120 * 50 / 200 = 30 pixels from the left;
// a vertical bar fills up from the bottom. An empty or backward range fills nothing. 64-bit math
// copes even with the full int range.
CRect SProgress::FilledRect(const CRect& rc) const {
  const long long span = static_cast<long long>(m_nMaxValue) - m_nMinValue;
  if (span <= 0) return CRect(rc.left, rc.top, rc.left, rc.bottom);
  const long long done = std::clamp(static_cast<long long>(m_nValue) - m_nMinValue, 0LL, span);
  CRect filled = rc;
  if (m_bVertical) filled.top = rc.bottom - static_cast<int>(rc.Height() * done / span);
  else filled.right = rc.left + static_cast<int>(rc.Width() * done / span);
  return filled;
}

void SProgress::OnPaint(IRenderTarget* rt) {
  CRect rc = GetClientRect();
  if (m_pSkinBg) m_pSkinBg->DrawByIndex(rt, rc, 0);
  else rt->FillSolidRect(rc, RGBA(225, 228, 235, 255));
  CRect filled = FilledRect(rc);
  if (filled.Width() > 0 && filled.Height() > 0) {
    if (m_pSkinPos) m_pSkinPos->DrawByIndex(rt, filled, 0);
    else rt->FillSolidRect(filled, RGBA(52, 120, 246, 255));
  }
  if (m_bShowPercent) {
    const long long span = static_cast<long long>(m_nMaxValue) - m_nMinValue;
    // Cut down, not rounded: 2 of 3 shows 66%.
    const int percent = span > 0 ? static_cast<int>((static_cast<long long>(m_nValue) - m_nMinValue) * 100 / span) : 0;
    SStringW text;
    text.Format(L"%d%%", percent);
    SPainter painter;
    BeforePaint(rt, painter);
    DrawText(rt, text.c_str(), text.GetLength(), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    AfterPaint(rt, painter);
  }
}

void SProgress::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  // Only skins set by name are fetched again for the new scale.
  if (!m_strBkgndSkin.IsEmpty()) m_pSkinBg = GETSKIN(m_strBkgndSkin, scale);
  if (!m_strPosSkin.IsEmpty()) m_pSkinPos = GETSKIN(m_strPosSkin, scale);
}

HRESULT SProgress::OnAttrBkgndSkin(const SStringW& value, BOOL) {
  m_strBkgndSkin = value;
  m_pSkinBg = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SProgress::OnAttrPosSkin(const SStringW& value, BOOL) {
  m_strPosSkin = value;
  m_pSkinPos = GETSKIN(value, GetScale());
  return S_OK;
}

void SProgress::OnInitFinished(pugi::xml_node node) {
  __baseCls::OnInitFinished(node);
  m_nValue = std::clamp(m_nValue, std::min(m_nMinValue, m_nMaxValue), std::max(m_nMinValue, m_nMaxValue));
}

HRESULT SProgress::OnAttrValue(const SStringW& value, BOOL) {
  // The range may come after the value in the layout: keep it as written until painting.
  m_nValue = ParseInt(value);
  return S_OK;
}

}  // namespace SOUI
