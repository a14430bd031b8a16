/*
 * Shares a header's width among its columns by weight and draws dividers around the items. Loading
 * records each item's layout width as its weight when matching is on; every WM_SIZE or Relayout
 * call then recomputes the widths from those weights, not from the current widths, so rounding
 * does not build up.
 */
#include "uiext/SHeaderCtrlEx.h"

#include <algorithm>
#include <numeric>


namespace SOUI {

BOOL SHeaderCtrlEx::CreateChildren(pugi::xml_node node) {
  pugi::xml_node items = headeritems::FindItems(node);
  if (!items) return FALSE;
  LockUpdate();
  for (pugi::xml_node item = items.child("item"); item; item = item.next_sibling("item")) {
    const headeritems::ItemNode read = headeritems::ReadItem(item);
    if (m_nMatchParent == 1) m_weights.push_back(std::max(0, read.width));
    InsertItem(-1, read.text.c_str(), read.width, read.sortFlag, read.userData, FALSE);
  }
  UnlockUpdate();
  if (m_nMatchParent == 1) m_bFixWidth = TRUE;
  return TRUE;
}

// Columns are set from the last back to the first weighted one, which takes what is left: width
// 100 with weights 1, 1, 1 gives 34, 33, 33. If all weights are zero, column 0 takes the whole
// width.
void SHeaderCtrlEx::LayoutByWeight() {
  // Columns inserted after loading have no weight: they keep their widths.
  const int n = static_cast<int>(std::min(static_cast<size_t>(GetItemCount()), m_weights.size()));
  const int total = std::accumulate(m_weights.begin(), m_weights.begin() + n, 0);
  const int w = GetWindowRect().Width();
  int f = 0;
  for (int j = 0; j < n; ++j) {
    if (m_weights[j] != 0) {
      f = j;
      break;
    }
  }
  if (n == 0) return;
  LockUpdate();
  int rest = w;
  for (int j = n - 1; j > f; --j) {
    if (m_weights[j] == 0 || total <= 0) continue;
    const int width = w * m_weights[j] / total;
    SetItemWidth(j, width);
    rest -= width;
  }
  SetItemWidth(f, std::max(0, rest));
  UnlockUpdate();
}

void SHeaderCtrlEx::OnSize(UINT, CSize) {
  if (IsMatchParent()) LayoutByWeight();
}

void SHeaderCtrlEx::OnScaleChanged(int scale) {
  SHeaderCtrl::OnScaleChanged(scale);
  m_dividers.Rescale(scale);
}

void SHeaderCtrlEx::DrawItem(IRenderTarget* rt, const CRect& rcItem, const LPSHDITEM pItem) {
  // The item is drawn in the rectangle the dividers leave.
  CRect rc = m_dividers.Draw(rt, rcItem, *pItem, GetItemCount());
  SHeaderCtrl::DrawItem(rt, rc, pItem);
}

}  // namespace SOUI
