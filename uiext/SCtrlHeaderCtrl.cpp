/*
 * Builds the columns from the layout's items and, in match-parent mode, spreads the header's spare
 * width over them. CreateChildren records a base width and a weight per item, and LayoutByWeight
 * turns these into column widths when the size or scale changes or Relayout is called. The mode
 * must be set before the children are created, since otherwise both lists stay empty and no column
 * is resized.
 */
#include "uiext/SCtrlHeaderCtrl.h"

#include <algorithm>
#include <numeric>


namespace SOUI {

BOOL SCtrlHeaderCtrl::CreateChildren(pugi::xml_node node) {
  pugi::xml_node items = headeritems::FindItems(node);
  if (!items) return FALSE;
  for (pugi::xml_node item = items.child("item"); item; item = item.next_sibling("item")) {
    const headeritems::ItemNode read = headeritems::ReadItem(item);
    if (m_nMatchParent == 1) {
      m_baseWidths.push_back(read.width);
      // Weights are shares: a negative one would break the sum.
      m_weights.push_back(std::max(0, read.weight));
    }
    InsertItem(-1, read.text.c_str(), read.width, read.sortFlag, read.userData, TRUE);
  }
  if (m_nMatchParent == 1) m_bFixWidth = TRUE;
  return TRUE;
}

int SCtrlHeaderCtrl::SumBase() const { return std::accumulate(m_baseWidths.begin(), m_baseWidths.end(), 0); }

int SCtrlHeaderCtrl::GetColumnWidthDip(int index) const {
  SHDITEM item;
  item.mask = SHDI_WIDTH;
  if (!GetItem(index, &item)) return 0;
  return static_cast<int>(item.cx.fSize);
}

void SCtrlHeaderCtrl::SetWidthDip(int index, int width) {
  SHDITEM item;
  item.mask = SHDI_WIDTH;
  item.cx = SLayoutSize(static_cast<float>(width), SLayoutSize::defUnit());
  SetItem(index, &item);
}

BOOL SCtrlHeaderCtrl::SetColumnText(int index, const wchar_t* text) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  return SetItemText(index, text);
}

// Fails for a column without a recorded base width. The upper limit is the current sum, old width
// included: with bases 100 and 200, anything above 300 is refused.
BOOL SCtrlHeaderCtrl::SetBaseWidth(int index, int width) {
  if (index < 0 || index >= static_cast<int>(m_baseWidths.size()) || width < 0 || width > SumBase()) return FALSE;
  m_baseWidths[index] = width;
  if (index < GetItemCount()) SetWidthDip(index, width);
  return TRUE;
}

BOOL SCtrlHeaderCtrl::SetBaseWidthByText(const wchar_t* text, int width) {
  if (!text || width < 0) return FALSE;
  int found = -1;
  // The search goes on after a match, so of equal texts the last wins.
  for (int i = 0; i < GetItemCount(); ++i) {
    SHDITEM item;
    item.mask = SHDI_TEXT;
    if (GetItem(i, &item) && item.strText.GetText() == text) found = i;
  }
  if (found < 0 || SumBase() < width) return FALSE;
  return SetBaseWidth(found, width);
}

void SCtrlHeaderCtrl::Relayout() {
  if (m_nMatchParent == 1) LayoutByWeight();
}

// With bases 100, 200, 100, weights 1, 0, 2 and a header of 520 units, e is 120 and b is 3. Column
// 2 gets 100 + 80, column 1 keeps 200, and column 0, the first weighted one, gets 100 + 40, which
// again totals 520.
void SCtrlHeaderCtrl::LayoutByWeight() {
  // Columns inserted later have no base width or weight: the loops stop at the shortest.
  const int n = static_cast<int>(std::min({static_cast<size_t>(GetItemCount()), m_baseWidths.size(), m_weights.size()}));
  const int a = SumBase();
  const int b = std::accumulate(m_weights.begin(), m_weights.begin() + n, 0);
  const int scale = std::max(1, GetScale());
  // Converts pixels to device-independent units before subtracting the bases: 780 pixels at scale
  // 150 are 520.
  const int e = static_cast<int>(GetWindowRect().Width() * 100.0 / scale) - a;
  int f = -1;
  for (int j = 0; j < n && f < 0; ++j) {
    if (m_weights[j] != 0) f = j;
  }
  if (f < 0 || b <= 0) return;
  LockUpdate();
  int rest = e;
  for (int j = n - 1; j > f; --j) {
    if (m_weights[j] == 0) continue;
    const int share = m_weights[j] * e / b;
    SetWidthDip(j, m_baseWidths[j] + share);
    rest -= share;
  }
  // A header far narrower than its base widths would give a negative width: none is shown.
  SetWidthDip(f, m_bWeightEx && rest < 0 ? m_baseWidths[f] : std::max(0, m_baseWidths[f] + rest));
  UnlockUpdate();
}

void SCtrlHeaderCtrl::OnSize(UINT, CSize) {
  if (m_nMatchParent == 1) LayoutByWeight();
}

void SCtrlHeaderCtrl::OnScaleChanged(int scale) {
  SHeaderCtrl::OnScaleChanged(scale);
  m_dividers.Rescale(scale);
  // Runs last because it divides the pixel width by the current scale.
  if (m_nMatchParent == 1) LayoutByWeight();
}

void SCtrlHeaderCtrl::DrawItem(IRenderTarget* rt, const CRect& rcItem, const LPSHDITEM pItem) {
  CRect rc = m_dividers.Draw(rt, rcItem, *pItem, GetItemCount());
  SHeaderCtrl::DrawItem(rt, rc, pItem);
}

}  // namespace SOUI
