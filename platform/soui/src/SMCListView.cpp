/*
 * Puts a column header above the list and lines up the cells of each row with it. Header changes
 * run UpdateChildrenPosition, which sets the horizontal bar, lets the base class lay out the rows
 * and then moves the header. While a row is filled, OnRowFilled finds its cells by the adapter's
 * column names and takes their places from the header's items. A header click is passed to the
 * adapter as a sort request.
 */
#include "soui/SMCListView.h"

#include "soui/SApplication.h"

namespace SOUI {

BOOL SMCListView::CreateChildren(pugi::xml_node node) {
  SListView::CreateChildren(node);
  SApplication* app = SApplication::getSingletonPtr();
  for (pugi::xml_node child = node.first_child(); child && app && !m_pHeader; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || SStringW(XmlW(child.name())).CompareNoCase(L"template") == 0) continue;
    SWindow* w = app->CreateWindowByName(XmlW(child.name()).c_str());
    if (!w) continue;
    // The element names a window class, which is known for certain only after creation; a window
    // that is not a header is released and the search goes on.
    if (!w->IsClass(SHeaderCtrl::GetClassName())) {
      w->Release();
      continue;
    }
    InsertChild(w);
    w->InitFromXml(child);
    m_pHeader = static_cast<SHeaderCtrl*>(w);
  }
  if (!m_pHeader) return FALSE;
  for (int id : {int(EventHeaderItemChanging::EventID), int(EventHeaderItemSwap::EventID), int(EventHeaderRelayout::EventID)})
    m_pHeader->SubscribeEvent(id, Subscriber(&SMCListView::OnHeaderChanged, this));
  m_pHeader->SubscribeEvent(EventHeaderClick::EventID, Subscriber(&SMCListView::OnHeaderClick, this));
  return TRUE;
}

int SMCListView::InsertColumn(int nIndex, const wchar_t* text, int nWidth, LPARAM lParam) {
  if (!m_pHeader) return -1;
  const int index = m_pHeader->InsertItem(nIndex, text, nWidth, ST_NULL, lParam);
  UpdateChildrenPosition();
  return index;
}

BOOL SMCListView::DeleteColumn(int nIndex) {
  if (!m_pHeader || !m_pHeader->DeleteItem(nIndex)) return FALSE;
  UpdateChildrenPosition();
  return TRUE;
}

CRect SMCListView::GetListRect() const {
  CRect rc = GetClientRect();
  // The min keeps the rectangle from turning inside out: a client 10 high under a header of 24
  // leaves an empty list area, not a height of -14.
  rc.top = std::min(rc.bottom, rc.top + GetHeaderHeight());
  return rc;
}

// Columns totalling 300 in a list 500 wide still give rows of 500; columns totalling 800 give 800,
// and the list scrolls sideways.
int SMCListView::GetRowWidth() const {
  const int total = m_pHeader ? m_pHeader->GetTotalWidth() : 0;
  return std::max(total, static_cast<int>(GetListRect().Width()));
}

void SMCListView::PlaceHeader() {
  if (!m_pHeader) return;
  CRect client = GetClientRect();
  // Shifted by the same scroll offset as the rows in OnItemGetRect, so the titles stay above their
  // cells.
  const int left = client.left - GetScrollPos(FALSE);
  m_pHeader->Move(CRect(left, client.top, left + GetRowWidth(), client.top + GetHeaderHeight()));
}

void SMCListView::UpdateChildrenPosition() {
  // The horizontal bar comes first: it changes the room the rows have.
  const int total = m_pHeader ? m_pHeader->GetTotalWidth() : 0;
  ShowScrollBar(SSB_HORZ, total > SWindow::GetClientRect().Width());
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max(0, total - 1),
                static_cast<UINT>(std::max(0, GetClientRect().Width())), 0, 0};
  SetScrollInfo(si, FALSE);
  SListView::UpdateChildrenPosition();
  // Comes last because the base class may show or hide the vertical bar, which changes the width
  // GetRowWidth works from.
  PlaceHeader();
}

BOOL SMCListView::OnScroll(BOOL bVertical, UINT uCode, int nPos) {
  if (!SListView::OnScroll(bVertical, uCode, nPos)) return FALSE;
  if (!bVertical) PlaceHeader();
  return TRUE;
}

// Rows of an adapter without IMcAdapter keep their own layout, and a column whose name matches no
// child is skipped.
void SMCListView::OnRowFilled(SItemPanel* pItem, int) {
  auto* adapter = dynamic_cast<IMcAdapter*>(GetAdapter());
  if (!adapter || !m_pHeader) return;
  const int height = pItem->GetWindowRect().Height();
  for (int col = 0; col < m_pHeader->GetItemCount(); ++col) {
    SWindow* cell = pItem->FindChildByName(adapter->GetColumnName(col).c_str(), 1);
    if (!cell) continue;
    if (!m_pHeader->IsItemVisible(col)) {
      cell->SetVisible(FALSE);
      continue;
    }
    CRect rc = m_pHeader->GetItemRect(col);
    // Taking off the header's left edge makes the place relative to the row, whatever the scroll
    // offset: with the header at -50, an item from 70 to 150 becomes 120 to 200.
    rc.OffsetRect(-m_pHeader->GetWindowRect().left, 0);
    // Needed for reused rows, whose cell may have been hidden while the column was.
    cell->SetVisible(TRUE);
    cell->Move(CRect(rc.left, 0, rc.right, height));
  }
}

BOOL SMCListView::OnHeaderChanged(EventArgs*) {
  UpdateChildrenPosition();
  return TRUE;
}

// Collects the sort flag of each header item, so the adapter sees the whole sort state and not
// just the clicked column. The rows are refilled only when OnSort reports a change.
BOOL SMCListView::OnHeaderClick(EventArgs* evt) {
  auto* adapter = dynamic_cast<IMcAdapter*>(GetAdapter());
  if (!adapter || !m_pHeader) return FALSE;
  std::vector<UINT> flags(static_cast<size_t>(m_pHeader->GetItemCount()));
  for (int i = 0; i < m_pHeader->GetItemCount(); ++i) {
    SHDITEM item;
    item.mask = SHDI_SORTFLAG;
    m_pHeader->GetItem(i, &item);
    flags[i] = item.stFlag;
  }
  const int col = static_cast<EventHeaderClick*>(evt)->iItem;
  if (adapter->OnSort(col, flags.data(), static_cast<int>(flags.size()))) onDataSetChanged();
  return TRUE;
}

}  // namespace SOUI
