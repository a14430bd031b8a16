/*
 * Draws a row of column headings and lets the mouse resize, click, sort and swap them. Items keep
 * their place in m_arrItems, while iOrder holds where each one shows; painting and hit tests go
 * through GetItemRect, which works positions out afresh on each call. A press sets either
 * m_iResizing or m_iPressed, and later moves and the release act on whichever is set. Changes to
 * width, visibility or order end in FireRelayout, which tells listeners and then repaints.
 */
#include "soui/SHeaderCtrl.h"

#include <algorithm>

namespace SOUI {

namespace {

// Half the width of the strip at an item's right edge that resizes it.
constexpr int kDividerGrip = 4;

}  // namespace

SHeaderCtrl::SHeaderCtrl() {
  m_bClipClient = TRUE;
  m_evtSet.addEvent(EventHeaderClick::EventID, EventHeaderClick::EventName());
  m_evtSet.addEvent(EventHeaderItemChanging::EventID, EventHeaderItemChanging::EventName());
  m_evtSet.addEvent(EventHeaderItemChanged::EventID, EventHeaderItemChanged::EventName());
  m_evtSet.addEvent(EventHeaderItemSwap::EventID, EventHeaderItemSwap::EventName());
  m_evtSet.addEvent(EventHeaderRelayout::EventID, EventHeaderRelayout::EventName());
}

SHeaderCtrl::~SHeaderCtrl() {
  for (SHDITEM* item : m_arrItems) delete item;
}

BOOL SHeaderCtrl::CreateChildren(pugi::xml_node node) {
  pugi::xml_node items = node.child("items");
  if (!items) return TRUE;
  // The lock holds back repaints while items are added one by one; relayout events still fire for
  // each. UnlockUpdate then repaints once, if no outer lock remains.
  LockUpdate();
  for (pugi::xml_node item = items.child("item"); item; item = item.next_sibling("item")) {
    SStringW text = XmlW(item.attribute("text") ? item.attribute("text").value() : item.text().get());
    text.Trim();
    InsertItem(-1, ResolveNamedString(text).c_str(), item.attribute("width").as_int(50),
               static_cast<SHDSORTFLAG>(item.attribute("sortFlag").as_uint(0)), item.attribute("userData").as_ullong(0), TRUE);
  }
  UnlockUpdate();
  return TRUE;
}

void SHeaderCtrl::Redraw() {
  if (m_nLockUpdate == 0) Invalidate();
}

void SHeaderCtrl::UnlockUpdate() {
  // Locks nest, so only the call that brings the count to zero repaints; a surplus call changes
  // nothing.
  if (m_nLockUpdate > 0 && --m_nLockUpdate == 0) Invalidate();
}

void SHeaderCtrl::FireRelayout() {
  EventHeaderRelayout evt(this);
  FireEvent(evt);
  Redraw();
}

int SHeaderCtrl::InsertItem(int iItem, const wchar_t* pszText, int nWidth, SHDSORTFLAG stFlag, LPARAM lParam, BOOL dpiAware) {
  SLayoutSize width(static_cast<float>(nWidth), dpiAware ? SLayoutSize::defUnit() : SLayoutSize::px);
  return InsertItem(iItem, pszText, width, stFlag, lParam);
}

int SHeaderCtrl::InsertItem(int iItem, const wchar_t* pszText, const SLayoutSize& width, SHDSORTFLAG stFlag, LPARAM lParam) {
  if (iItem < 0 || iItem > GetItemCount()) iItem = GetItemCount();
  auto* item = new SHDITEM(this);
  item->mask = SHDI_ALL;
  item->cx = width;
  item->strText.SetText(pszText ? pszText : L"");
  item->stFlag = stFlag;
  item->lParam = lParam;
  // The new item shows where it was inserted: later orders move up by one.
  for (SHDITEM* other : m_arrItems)
    if (other->iOrder >= iItem) ++other->iOrder;
  // Orders stay a gapless run from 0: with orders 0, 1, 2, inserting at 1 gives 0, 2, 3 for the
  // old items and 1 for the new.
  item->iOrder = iItem;
  m_arrItems.insert(m_arrItems.begin() + iItem, item);
  FireRelayout();
  return iItem;
}

BOOL SHeaderCtrl::DeleteItem(int iItem) {
  if (iItem < 0 || iItem >= GetItemCount()) return FALSE;
  // Read before the delete, since later orders move down to close the gap: deleting order 1 of 0,
  // 1, 2 leaves 0, 1.
  const int order = m_arrItems[iItem]->iOrder;
  delete m_arrItems[iItem];
  m_arrItems.erase(m_arrItems.begin() + iItem);
  for (SHDITEM* other : m_arrItems)
    if (other->iOrder > order) --other->iOrder;
  // Indices after the removed item have shifted, so a hover, press or resize under way is dropped
  // rather than left on another item.
  m_iHot = m_iPressed = m_iResizing = -1;
  FireRelayout();
  return TRUE;
}

void SHeaderCtrl::DeleteAllItems() {
  for (SHDITEM* item : m_arrItems) delete item;
  m_arrItems.clear();
  m_iHot = m_iPressed = m_iResizing = -1;
  FireRelayout();
}

BOOL SHeaderCtrl::GetItem(int iItem, SHDITEM* pItem) const {
  if (iItem < 0 || iItem >= GetItemCount() || !pItem) return FALSE;
  const SHDITEM& src = *m_arrItems[iItem];
  // The caller sets pItem->mask to choose the fields it wants; state is copied whatever the mask
  // says.
  const UINT mask = pItem->mask;
  if (mask & SHDI_WIDTH) pItem->cx = src.cx;
  if (mask & SHDI_TEXT) pItem->strText.SetText(src.strText.GetText(TRUE));
  if (mask & SHDI_SORTFLAG) pItem->stFlag = src.stFlag;
  if (mask & SHDI_LPARAM) pItem->lParam = src.lParam;
  if (mask & SHDI_ORDER) pItem->iOrder = src.iOrder;
  if (mask & SHDI_VISIBLE) pItem->bVisible = src.bVisible;
  pItem->state = src.state;
  return TRUE;
}

BOOL SHeaderCtrl::SetItem(int iItem, const SHDITEM* pItem) {
  if (iItem < 0 || iItem >= GetItemCount() || !pItem) return FALSE;
  SHDITEM& dst = *m_arrItems[iItem];
  // SHDI_ORDER is ignored here, so a caller cannot give two items the same order; state is not
  // taken either.
  const UINT mask = pItem->mask;
  if (mask & SHDI_WIDTH) dst.cx = pItem->cx;
  if (mask & SHDI_TEXT) dst.strText.SetText(pItem->strText.GetText(TRUE));
  if (mask & SHDI_SORTFLAG) dst.stFlag = pItem->stFlag;
  if (mask & SHDI_LPARAM) dst.lParam = pItem->lParam;
  if (mask & SHDI_VISIBLE) dst.bVisible = pItem->bVisible;
  if (mask & (SHDI_WIDTH | SHDI_VISIBLE)) FireRelayout();
  else Redraw();
  return TRUE;
}

int SHeaderCtrl::GetItemWidth(int iItem) const {
  if (iItem < 0 || iItem >= GetItemCount()) return 0;
  return std::max(0, m_arrItems[iItem]->cx.toPixelSize(GetScale()));
}

BOOL SHeaderCtrl::SetItemWidth(int iItem, int nWidth) {
  if (iItem < 0 || iItem >= GetItemCount() || nWidth < 0) return FALSE;
  // Kept in the item's own unit, so the width follows later scale changes.
  SHDITEM& item = *m_arrItems[iItem];
  // At scale 150, a width of 90 pixels is stored as 90 * 100 / 150 = 60, unless the unit is px,
  // which stores 90.
  const int scale = GetScale();
  const float value = item.cx.unit == SLayoutSize::px ? static_cast<float>(nWidth) : nWidth * 100.0f / scale;
  item.cx = SLayoutSize(value, item.cx.unit);
  FireRelayout();
  return TRUE;
}

BOOL SHeaderCtrl::SetItemText(int iItem, const wchar_t* text) {
  if (iItem < 0 || iItem >= GetItemCount()) return FALSE;
  m_arrItems[iItem]->strText.SetText(text ? text : L"");
  Redraw();
  return TRUE;
}

BOOL SHeaderCtrl::SetItemVisible(int iItem, BOOL visible) {
  if (iItem < 0 || iItem >= GetItemCount()) return FALSE;
  m_arrItems[iItem]->bVisible = visible != FALSE;
  FireRelayout();
  return TRUE;
}

BOOL SHeaderCtrl::IsItemVisible(int iItem) const {
  return iItem >= 0 && iItem < GetItemCount() && m_arrItems[iItem]->bVisible;
}

// Gives array indices in display order: iOrder values 2, 0, 1 yield 1, 2, 0. Equal orders would
// keep array order, as the sort is stable.
std::vector<int> SHeaderCtrl::GetOrderedItems() const {
  std::vector<int> order(m_arrItems.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return m_arrItems[a]->iOrder < m_arrItems[b]->iOrder; });
  return order;
}

int SHeaderCtrl::GetTotalWidth() const {
  int total = 0;
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_arrItems[i]->bVisible) total += GetItemWidth(i);
  return total;
}

// Adds up the visible widths shown before the item. With widths 50, 80 and 60 in order from x = 0,
// the third spans 130 to 190, or 50 to 110 once the second is hidden. A hidden item or a bad index
// gives an empty rectangle.
CRect SHeaderCtrl::GetItemRect(int iItem) const {
  if (iItem < 0 || iItem >= GetItemCount() || !m_arrItems[iItem]->bVisible) return CRect();
  CRect client = GetClientRect();
  int left = client.left;
  for (int index : GetOrderedItems()) {
    if (!m_arrItems[index]->bVisible) continue;
    const int width = GetItemWidth(index);
    if (index == iItem) return CRect(left, client.top, left + width, client.bottom);
    left += width;
  }
  return CRect();
}

// PtInRect leaves out the right and bottom edges, so a point on a shared border belongs to the
// item on its right, and an item of zero width is never hit.
int SHeaderCtrl::HitTest(CPoint pt) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemRect(i).PtInRect(pt)) return i;
  return -1;
}

int SHeaderCtrl::HitDivider(CPoint pt) const {
  if (m_bFixWidth || !GetClientRect().PtInRect(pt)) return -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (!m_arrItems[i]->bVisible) continue;
    CRect rc = GetItemRect(i);
    // The grip reaches both ways: an edge at 100 is caught from 96 to 104. Where grips overlap,
    // the lowest array index wins.
    if (std::abs(pt.x - rc.right) <= kDividerGrip) return i;
  }
  return -1;
}

void SHeaderCtrl::SetItemState(int iItem, DWORD state) {
  if (iItem < 0 || iItem >= GetItemCount() || m_arrItems[iItem]->state == state) return;
  m_arrItems[iItem]->state = state;
  Redraw();
}

void SHeaderCtrl::DrawItem(IRenderTarget* rt, const CRect& rcItem, const LPSHDITEM pItem) {
  if (m_pSkinItem) m_pSkinItem->DrawByState(rt, rcItem, pItem->state);
  CRect rcText = rcItem;
  rcText.DeflateRect(4, 0);
  if (m_bSortHeader && m_pSkinSort && pItem->stFlag != ST_NULL) {
    // The mark sits 4 pixels in from the right and is centred: for an item 100 wide and 24 high
    // with an 8 by 8 mark, it spans 88 to 96 across and 8 to 16 down, and the text ends at 88.
    CSize mark = m_pSkinSort->GetSkinSize();
    CRect rcMark(rcItem.right - mark.cx - 4, rcItem.top + (rcItem.Height() - mark.cy) / 2, rcItem.right - 4,
                 rcItem.top + (rcItem.Height() - mark.cy) / 2 + mark.cy);
    m_pSkinSort->DrawByIndex(rt, rcMark, pItem->stFlag == ST_UP ? 0 : 1);
    rcText.right = rcMark.left;
  }
  SStringW text = pItem->strText.GetText();
  DrawText(rt, text.c_str(), text.GetLength(), rcText, GetTextAlign());
}

void SHeaderCtrl::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  for (int index : GetOrderedItems()) {
    if (!m_arrItems[index]->bVisible) continue;
    CRect rc = GetItemRect(index);
    DrawItem(rt, rc, m_arrItems[index]);
  }
  AfterPaint(rt, painter);
}

void SHeaderCtrl::OnLButtonDown(UINT, CPoint pt) {
  SetCapture();
  // Dividers are tested before items because the grip lies over the items on both sides.
  const int divider = HitDivider(pt);
  if (divider >= 0) {
    m_iResizing = divider;
    m_resizeStartX = pt.x;
    m_resizeStartWidth = GetItemWidth(divider);
    return;
  }
  m_iPressed = HitTest(pt);
  SetItemState(m_iPressed, WndState_PushDown);
}

void SHeaderCtrl::OnMouseMove(UINT, CPoint pt) {
  if (m_iResizing >= 0) {
    // Measured from the press, not from the last move, so clamping doesn't add up: a press at 200
    // on a width of 80 gives 50 at 170 and 0 at 100.
    const int width = std::max(0, m_resizeStartWidth + pt.x - m_resizeStartX);
    if (width == GetItemWidth(m_iResizing)) return;
    SetItemWidth(m_iResizing, width);
    EventHeaderItemChanging evt(this);
    evt.iItem = m_iResizing;
    evt.nWidth = width;
    FireEvent(evt);
    return;
  }
  if (m_iPressed >= 0) return;
  const int hot = HitTest(pt);
  if (hot == m_iHot) return;
  SetItemState(m_iHot, WndState_Normal);
  m_iHot = hot;
  SetItemState(m_iHot, WndState_Hover);
}

void SHeaderCtrl::OnLButtonUp(UINT, CPoint pt) {
  ReleaseCapture();
  if (m_iResizing >= 0) {
    EventHeaderItemChanged evt(this);
    evt.iItem = m_iResizing;
    evt.nWidth = GetItemWidth(m_iResizing);
    // Cleared before the event, so a listener finds the drag finished; the item and width were
    // copied first.
    m_iResizing = -1;
    FireEvent(evt);
    return;
  }
  const int pressed = m_iPressed;
  m_iPressed = -1;
  if (pressed < 0) return;
  const int over = HitTest(pt);
  SetItemState(pressed, over == pressed ? WndState_Hover : WndState_Normal);
  if (over == pressed) {
    if (m_bSortHeader) {
      SHDITEM& item = *m_arrItems[pressed];
      // ST_NULL and ST_DOWN both turn to ST_UP, and the event goes out after the flag has changed.
      item.stFlag = item.stFlag == ST_UP ? ST_DOWN : ST_UP;
      Redraw();
    }
    EventHeaderClick evt(this);
    evt.iItem = pressed;
    FireEvent(evt);
    return;
  }
  if (m_bItemSwapEnable && over >= 0) {
    const int oldOrder = m_arrItems[pressed]->iOrder;
    const int newOrder = m_arrItems[over]->iOrder;
    // Only these two trade places; the rest keep their order. The event carries display positions,
    // not array indices.
    std::swap(m_arrItems[pressed]->iOrder, m_arrItems[over]->iOrder);
    EventHeaderItemSwap evt(this);
    evt.iOldIndex = oldOrder;
    evt.iNewIndex = newOrder;
    FireEvent(evt);
    FireRelayout();
  }
}

void SHeaderCtrl::OnMouseLeave() {
  SWindow::OnMouseLeave();
  if (m_iPressed >= 0) return;
  SetItemState(m_iHot, WndState_Normal);
  m_iHot = -1;
}

BOOL SHeaderCtrl::OnSetCursor(const CPoint& pt) {
  if (m_iResizing < 0 && HitDivider(pt) < 0) return SWindow::OnSetCursor(pt);
  SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  return TRUE;
}

void SHeaderCtrl::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  // Skins are fetched for one scale, so they are looked up again by the names the attribute
  // handlers stored.
  if (!m_strItemSkin.IsEmpty()) m_pSkinItem = GETSKIN(m_strItemSkin, scale);
  if (!m_strSortSkin.IsEmpty()) m_pSkinSort = GETSKIN(m_strSortSkin, scale);
  FireRelayout();
}

HRESULT SHeaderCtrl::OnAttrItemSkin(const SStringW& value, BOOL) {
  m_strItemSkin = value;
  m_pSkinItem = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SHeaderCtrl::OnAttrSortSkin(const SStringW& value, BOOL) {
  m_strSortSkin = value;
  m_pSkinSort = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
