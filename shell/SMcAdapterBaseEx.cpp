/*
 * Keeps the selected row indexes in a list whose order matters: the back entry starts a shift
 * range, and the front entry can start a rubber band. The span methods rebuild the whole list and
 * then notify the view, while ToggleSelection() changes it without a notification.
 */
#include "shell/SMcAdapterBaseEx.h"

#include <algorithm>

namespace SOUI {

void SMcAdapterBaseEx::ToggleSelection(int iItem) {
  auto it = std::find(m_selection.begin(), m_selection.end(), iItem);
  if (it != m_selection.end()) m_selection.erase(it);
  else m_selection.push_back(iItem);
}

void SMcAdapterBaseEx::SelectRangeTo(int iItem) {
  if (m_selection.empty()) return;
  // With row 2 selected, a range to 5 gives 2, 3, 4, 5. A further range to 3 then starts at 5 and
  // gives 5, 4, 3.
  SelectSpan(m_selection.back(), iItem);
  notifyDataSetInvalidated();
}

void SMcAdapterBaseEx::SelectOnly(int iItem) {
  m_selection = {iItem};
  notifyDataSetInvalidated();
}

bool SMcAdapterBaseEx::IsSelected(int iItem) const {
  return std::find(m_selection.begin(), m_selection.end(), iItem) != m_selection.end();
}

void SMcAdapterBaseEx::BeginSelection(int iItem) {
  m_anchor = iItem;
  m_selection = {iItem};
  notifyDataSetInvalidated();
}

void SMcAdapterBaseEx::ExtendSelection(int iItem) {
  if (iItem == -1) return;
  const int count = getCount();
  if (!m_selection.empty() && m_selection.front() == -1) {
    // The band began below the rows: it starts at the last row.
    if (iItem >= count - 1) {
      m_selection.front() = iItem;
      notifyDataSetInvalidated();
      return;
    }
    // With 10 rows, no anchor and the band reaching row 6, the start becomes 9 and the selection
    // 9, 8, 7, 6.
    m_selection.front() = count - 1;
  }
  const int start = m_anchor != -1 ? m_anchor : (m_selection.empty() ? iItem : m_selection.front());
  SelectSpan(start, iItem);
  notifyDataSetInvalidated();
}

void SMcAdapterBaseEx::OnDropRows(int iTarget) {
  if (iTarget == -1 || IsSelected(iTarget)) return;
  if (MoveSelectedRows(iTarget, m_selection)) notifyDataSetInvalidated();
}

void SMcAdapterBaseEx::SelectSpan(int from, int to) {
  m_selection.clear();
  const int step = to >= from ? 1 : -1;
  // The end test follows the push, so equal ends still select one row.
  for (int i = from;; i += step) {
    m_selection.push_back(i);
    if (i == to) break;
  }
}

}  // namespace SOUI
