/*
 * Converts between item indexes and vertical pixel positions, either by arithmetic on one row
 * height or by summing a stored height per item. In the flexible kind -1 marks an item not yet
 * measured, which counts with the default height until SetItemHeight replaces it.
 */
#include "soui/SListViewItemLocator.h"

namespace SOUI {

SListViewItemLocatorFix::SListViewItemLocatorFix(SLayoutSize nItemHei, SLayoutSize nDividerSize)
    : m_nItemHeight(nItemHei), m_nDividerSize(nDividerSize) {}

// Each stride includes a divider, so the one after the last row is taken off: three rows of 30
// with dividers of 2 give 3 * 32 - 2 = 94.
int SListViewItemLocatorFix::GetTotalHeight() {
  const int count = Count();
  return count > 0 ? count * Stride() - GetDividerSize() : 0;
}

int SListViewItemLocatorFix::Item2Position(int iItem) { return iItem * Stride(); }

int SListViewItemLocatorFix::Position2Item(int position) {
  const int stride = Stride();
  // This also keeps a zero stride out of the division below.
  if (position < 0 || stride <= 0 || position >= GetTotalHeight()) return -1;
  const int item = position / stride;
  return item < Count() ? item : -1;
}

SListViewItemLocatorFlex::SListViewItemLocatorFlex(SLayoutSize nItemHei, SLayoutSize nDividerSize)
    : m_nItemHeight(nItemHei), m_nDividerSize(nDividerSize) {}

void SListViewItemLocatorFlex::SetAdapter(ILvAdapter* adapter) {
  m_adapter = adapter;
  OnDataSetChanged();
}

void SListViewItemLocatorFlex::OnDataSetChanged() {
  // Measured heights are dropped even when the count is unchanged, since an index may now name
  // other data.
  m_heights.assign(m_adapter ? static_cast<size_t>(std::max(0, m_adapter->getCount())) : 0, -1);
}

int SListViewItemLocatorFlex::GetItemHeight(int iItem) const {
  if (iItem < 0 || iItem >= static_cast<int>(m_heights.size()) || m_heights[iItem] < 0) {
    return m_nItemHeight.toPixelSize(m_scale);
  }
  return m_heights[iItem];
}

void SListViewItemLocatorFlex::SetItemHeight(int iItem, int nHeight) {
  if (iItem < 0 || iItem >= static_cast<int>(m_heights.size())) return;
  // Negative heights are raised to 0, because a negative entry would read as not measured.
  m_heights[iItem] = std::max(0, nHeight);
}

int SListViewItemLocatorFlex::GetTotalHeight() {
  const int count = static_cast<int>(m_heights.size());
  return count > 0 ? Item2Position(count) - GetDividerSize() : 0;
}

int SListViewItemLocatorFlex::Item2Position(int iItem) {
  int position = 0;
  const int divider = GetDividerSize();
  for (int i = 0; i < iItem && i < static_cast<int>(m_heights.size()); ++i) position += GetItemHeight(i) + divider;
  return position;
}

// A divider belongs to the row above it: with heights 30 and 50 and a divider of 2, position 31 is
// item 0 and 32 is item 1.
int SListViewItemLocatorFlex::Position2Item(int position) {
  if (position < 0) return -1;
  int top = 0;
  const int divider = GetDividerSize();
  for (int i = 0; i < static_cast<int>(m_heights.size()); ++i) {
    top += GetItemHeight(i) + divider;
    if (position < top) return i;
  }
  return -1;
}

}  // namespace SOUI
