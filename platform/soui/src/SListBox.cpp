/*
 * Holds the items of a list in a vector it owns and shows them as rows of equal height in a
 * scrolling view. Painting, hit testing and partial repaints work out row positions from the item
 * height and the scroll position, so no rectangle is stored per item. Inserting and deleting shift
 * the selected and hovered indices, then recompute the scroll extent and repaint. Mouse and
 * keyboard choices pass through NotifySelChange, where a handler can cancel them, while SetCurSel
 * changes the selection without firing events.
 */
#include "soui/SListBox.h"

#include <algorithm>

#include "soui/SEvents.h"
#include "win/gdi.h"

namespace SOUI {

// The item owns hIcon, so a handle stored there must not be destroyed elsewhere or shared with
// another item.
LBITEM::~LBITEM() {
  if (hIcon) DestroyIcon(hIcon);
}

SListBox::SListBox() {
  m_bFocusable = TRUE;
  m_viewHeight = SLayoutSize(0.0f, SLayoutSize::px);
  m_evtSet.addEvent(EventLBSelChanging::EventID, EventLBSelChanging::EventName());
  m_evtSet.addEvent(EventLBSelChanged::EventID, EventLBSelChanged::EventName());
}

// Frees the items directly; DeleteAll would also recompute the scroll extent and request a repaint
// of a window that is going away.
SListBox::~SListBox() {
  for (LPLBITEM item : m_arrItems) delete item;
}

void SListBox::OnInitFinished(pugi::xml_node node) {
  SScrollView::OnInitFinished(node);
  // "items" children add items in order; "curSel" applies afterwards.
  for (pugi::xml_node item = node.child("items").child("item"); item; item = item.next_sibling("item")) {
    // A missing icon attribute gives -1, which DrawItem treats as no icon, and missing data gives
    // 0.
    AddString(ResolveNamedString(XmlW(item.attribute("text").value())).c_str(), item.attribute("icon").as_int(-1),
              item.attribute("data").as_llong(0));
  }
  // An index beyond the loaded items is refused by SetCurSel and leaves the selection as it was.
  if (m_iPendingSel >= 0) SetCurSel(m_iPendingSel);
}

// While loading, the index is only remembered, because the items it refers to are added later in
// OnInitFinished. After loading it applies at once, and an index out of range fails.
HRESULT SListBox::OnAttrCurSel(const SStringW& value, BOOL loading) {
  const int index = ParseInt(value);
  if (loading) {
    m_iPendingSel = index;
    return S_FALSE;
  }
  return SetCurSel(index) ? S_OK : E_INVALIDARG;
}

// -1 clears the selection. No event fires here, so code that wants handlers to hear of the change
// must go through NotifySelChange. The index is stored before the two rows are invalidated, so
// only the old and the new row repaint.
BOOL SListBox::SetCurSel(int nIndex) {
  if (nIndex < -1 || nIndex >= GetCount()) return FALSE;
  if (nIndex == m_iSelItem) return TRUE;
  const int old = m_iSelItem;
  m_iSelItem = nIndex;
  if (old >= 0) RedrawItem(old);
  if (nIndex >= 0) RedrawItem(nIndex);
  return TRUE;
}

// The division rounds down, so a row scrolled partly out of view still counts as the top one:
// position 50 with rows of 20 gives index 2.
int SListBox::GetTopIndex() const {
  const int h = GetItemHeight();
  return h > 0 ? GetScrollPos(TRUE) / h : 0;
}

BOOL SListBox::SetTopIndex(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  OnScroll(TRUE, SB_THUMBPOSITION, nIndex * GetItemHeight());
  return TRUE;
}

void SListBox::SetItemHeight(int height) {
  m_nItemHei = SLayoutSize(static_cast<float>(height), SLayoutSize::px);
  UpdateScrollBar();
  Invalidate();
}

// An index out of range returns 0, which a caller cannot tell from an item whose data is 0.
LPARAM SListBox::GetItemData(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_arrItems[nIndex]->lParam : 0;
}

BOOL SListBox::SetItemData(int nIndex, LPARAM lParam) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  m_arrItems[nIndex]->lParam = lParam;
  return TRUE;
}

SStringW SListBox::GetText(int nIndex, BOOL bRawText) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_arrItems[nIndex]->strText.GetText(bRawText) : SStringW();
}

BOOL SListBox::SetItemText(int nIndex, const wchar_t* text) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  m_arrItems[nIndex]->strText.SetText(text ? text : L"");
  RedrawItem(nIndex);
  return TRUE;
}

int SListBox::GetItemImage(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_arrItems[nIndex]->nImage : -1;
}

BOOL SListBox::SetItemImage(int nIndex, int iImage) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  m_arrItems[nIndex]->nImage = iImage;
  RedrawItem(nIndex);
  return TRUE;
}

int SListBox::AddString(const wchar_t* text, int nImage, LPARAM lParam) {
  return InsertString(-1, text, nImage, lParam);
}

int SListBox::InsertString(int nIndex, const wchar_t* text, int nImage, LPARAM lParam) {
  auto* item = new LBITEM(this);
  item->strText.SetText(text ? text : L"");
  item->nImage = nImage;
  item->lParam = lParam;
  return InsertItem(nIndex, item);
}

// Takes ownership of pItem, which is later freed with delete and so must come from new. A negative
// index or one past the end appends; this is how AddString works with its -1. Returns the index
// actually used, or -1 for a null item.
int SListBox::InsertItem(int nIndex, LPLBITEM pItem) {
  if (!pItem) return -1;
  if (nIndex < 0 || nIndex > GetCount()) nIndex = GetCount();
  m_arrItems.insert(m_arrItems.begin() + nIndex, pItem);
  // The selection follows its item.
  if (m_iSelItem >= nIndex) ++m_iSelItem;
  // With hover on row 2, an insertion at 2 moves it to 3. A value of -1 stays, since nIndex is at
  // least 0 by now.
  if (m_iHoverItem >= nIndex) ++m_iHoverItem;
  UpdateScrollBar();
  Invalidate();
  return nIndex;
}

// Removing the selected item clears the selection instead of passing it to a neighbour, and no
// selection event fires. Indices behind the removed row drop by one: deleting row 1 turns
// selection 3 into 2.
BOOL SListBox::DeleteString(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  delete m_arrItems[nIndex];
  m_arrItems.erase(m_arrItems.begin() + nIndex);
  if (m_iSelItem == nIndex) m_iSelItem = -1;
  else if (m_iSelItem > nIndex) --m_iSelItem;
  if (m_iHoverItem == nIndex) m_iHoverItem = -1;
  else if (m_iHoverItem > nIndex) --m_iHoverItem;
  UpdateScrollBar();
  Invalidate();
  return TRUE;
}

void SListBox::DeleteAll() {
  for (LPLBITEM item : m_arrItems) delete item;
  m_arrItems.clear();
  m_iSelItem = -1;
  m_iHoverItem = -1;
  UpdateScrollBar();
  Invalidate();
}

// Searches from the row after iFindAfter to the end without wrapping round, comparing the whole
// text. Passing -1 starts at the first row.
int SListBox::FindString(int iFindAfter, const wchar_t* text) const {
  for (int i = std::max(0, iFindAfter + 1); i < GetCount(); ++i) {
    if (GetText(i) == text) return i;
  }
  return -1;
}

// Scrolls by the least amount that shows the row, and not at all if it is already in view. With
// rows of 20, a page of 100 and position 0, row 6 spans 120 to 140, so the view moves to 40.
void SListBox::EnsureVisible(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  const int pos = GetScrollPos(TRUE), page = GetClientRect().Height();
  CRect item = GetItemRect(nIndex);
  // GetItemRect has the scroll position subtracted; adding it back gives content coordinates that
  // compare with pos.
  const int top = item.top - GetClientRect().top + pos, bottom = top + item.Height();
  if (top < pos) OnScroll(TRUE, SB_THUMBPOSITION, top);
  else if (bottom > pos + page) OnScroll(TRUE, SB_THUMBPOSITION, bottom - page);
}

CRect SListBox::GetItemRect(int nIndex) const {
  CRect client = GetClientRect();
  const int h = GetItemHeight();
  const int top = client.top + nIndex * h - GetScrollPos(TRUE);
  return CRect(client.left, top, client.right, top + h);
}

// Returns -1 outside the client area and in the empty space below the last row, so callers need
// only test for a value of at least 0. The height check also guards the division.
int SListBox::HitTest(CPoint pt) const {
  CRect client = GetClientRect();
  const int h = GetItemHeight();
  if (!client.PtInRect(pt) || h <= 0) return -1;
  const int index = (pt.y - client.top + GetScrollPos(TRUE)) / h;
  return index < GetCount() ? index : -1;
}

CSize SListBox::GetDesiredSize(int parentWidth, int parentHeight) {
  CSize size = SWindow::GetDesiredSize(parentWidth, parentHeight);
  // Only a wrap-content height depends on the items: 10 rows of 20 ask for 200 plus the vertical
  // margins.
  if (m_height.isWrapContent()) {
    CRect margin = m_style.GetMargin(GetScale());
    size.cy = GetCount() * GetItemHeight() + margin.top + margin.bottom;
  }
  return size;
}

void SListBox::UpdateScrollBar() {
  // The view reaches the last item's bottom (a list that insets its items counts the inset)
  // and the padding under it, so that scrolled to its end the last item shows whole.
  int height = GetItemsHeight();
  if (GetCount() > 0) {
    // Adding the scroll position makes this bottom independent of how far the list is scrolled.
    // Ten rows of 20 without inset end at 200, and a bottom padding of 5 makes the extent 205.
    const int lastBottom = GetItemRect(GetCount() - 1).bottom + GetScrollPos(TRUE) - GetClientRect().top;
    height = std::max(height, lastBottom + static_cast<int>(m_style.GetPadding(GetScale()).bottom));
  }
  m_viewHeight = SLayoutSize(static_cast<float>(height), SLayoutSize::px);
  m_viewWidth.setMatchParent();
  // The base class must be named here: this class's own UpdateChildrenPosition calls
  // UpdateScrollBar and would recurse without end.
  SScrollView::UpdateChildrenPosition();
}

void SListBox::UpdateChildrenPosition() { UpdateScrollBar(); }

void SListBox::RedrawItem(int iItem) {
  if (!IsVisible(TRUE)) return;
  CRect rc = GetItemRect(iItem) & GetClientRect();
  if (!rc.IsRectEmpty()) InvalidateRect(rc);
}

// Fires the changing event while the old selection is still in place, so a cancelling handler
// leaves nothing to undo. The changed event follows once SetCurSel has run. Returns FALSE only
// when cancelled.
BOOL SListBox::NotifySelChange(int nOldSel, int nNewSel) {
  EventLBSelChanging changing(this);
  changing.nOldSel = nOldSel;
  changing.nNewSel = nNewSel;
  FireEvent(changing);
  if (changing.bCancel) return FALSE;
  SetCurSel(nNewSel);
  EventLBSelChanged changed(this);
  changed.nOldSel = nOldSel;
  changed.nNewSel = nNewSel;
  FireEvent(changed);
  return TRUE;
}

void SListBox::DrawItem(IRenderTarget* rt, CRect& rc, int iItem) {
  if (iItem < 0 || iItem >= GetCount()) return;
  const LBITEM& item = *m_arrItems[iItem];
  // Odd zero-based rows take the second background colour if one is set.
  COLORREF bg = (iItem & 1) && m_crItemBg2 != CR_INVALID ? m_crItemBg2 : m_crItemBg;
  COLORREF text = m_crText;
  int skinState = 0;
  // Selection outranks hover. Skin states are 0 for normal, 1 for hovered and 2 for selected; with
  // a skin present the state background colours are skipped, but the ordinary row colour is still
  // filled beneath it.
  if (iItem == m_iSelItem) {
    skinState = 2;
    if (!m_pItemSkin && m_crItemSelBg != CR_INVALID) bg = m_crItemSelBg;
    if (m_crSelText != CR_INVALID) text = m_crSelText;
  } else if (iItem == m_iHoverItem && m_bHotTrack) {
    skinState = 1;
    if (!m_pItemSkin && m_crItemHotBg != CR_INVALID) bg = m_crItemHotBg;
    if (m_crSelText != CR_INVALID) text = m_crSelText;
  }
  if (bg != CR_INVALID) rt->FillSolidRect(rc, bg);
  if (m_pItemSkin) m_pItemSkin->DrawByIndex(rt, rc, skinState);

  const int scale = GetScale();
  // Starts with zero width, so the text offset below can tell whether an icon was drawn.
  CRect iconRect(rc.left, rc.top, rc.left, rc.top);
  if (m_pIconSkin && item.nImage >= 0) {
    CSize icon = m_pIconSkin->GetSkinSize();
    const int x = IsSet(m_ptIcon[0]) ? m_ptIcon[0].toPixelSize(scale) : 0;
    const int y = IsSet(m_ptIcon[1]) ? m_ptIcon[1].toPixelSize(scale) : std::max(0, (rc.Height() - static_cast<int>(icon.cy)) / 2);
    iconRect = CRect(rc.left + x, rc.top + y, rc.left + x + icon.cx, rc.top + y + icon.cy);
    m_pIconSkin->DrawByIndex(rt, iconRect, item.nImage);
  }
  CRect rcText = rc;
  // Without an explicit offset, text starts 2 pixels from the row's left edge, or 4 after the
  // icon: a 16 pixel icon at x 0 puts it at 20.
  rcText.left = IsSet(m_ptText[0]) ? rc.left + m_ptText[0].toPixelSize(scale) : iconRect.right + (iconRect.Width() ? 4 : 2);
  UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (IsSet(m_ptText[1])) rcText.top = rc.top + m_ptText[1].toPixelSize(scale);
  else format |= DT_VCENTER;
  COLORREF old = CR_INVALID;
  if (text != CR_INVALID) old = rt->SetTextColor(text);
  SStringW str = item.strText.GetText();
  DrawText(rt, str.c_str(), str.GetLength(), rcText, format);
  if (old != CR_INVALID) rt->SetTextColor(old);
}

void SListBox::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  CRect client = GetClientRect();
  const int h = GetItemHeight();
  if (h > 0) {
    const int first = GetScrollPos(TRUE) / h;
    // The extra row covers one cut off at the bottom. With rows of 20, position 39 and a client
    // height of 110, rows 1 to 7 are drawn, and row 7 begins at 140, above the visible end at 149.
    // An empty list gives -1 and draws nothing.
    const int last = std::min(GetCount() - 1, first + client.Height() / h + 1);
    for (int i = first; i <= last; ++i) {
      CRect rc = GetItemRect(i);
      DrawItem(rt, rc, i);
    }
  }
  AfterPaint(rt, painter);
}

// Presses on a scroll bar go to the panel and leave focus and selection alone. Otherwise a plain
// list selects on press, whereas a hot-tracking one waits for OnLButtonUp.
void SListBox::OnLButtonDown(UINT flags, CPoint pt) {
  if (HitBar(pt) >= 0) {
    SPanel::OnLButtonDown(flags, pt);
    return;
  }
  SetFocus();
  SWindow::OnLButtonDown(flags, pt);
  const int hit = HitTest(pt);
  if (hit >= 0 && !m_bHotTrack && hit != m_iSelItem) NotifySelChange(m_iSelItem, hit);
}

void SListBox::OnLButtonUp(UINT flags, CPoint pt) {
  if (m_dragBar >= 0) {
    SPanel::OnLButtonUp(flags, pt);
    return;
  }
  const int hit = HitTest(pt);
  if (m_bHotTrack && hit >= 0 && hit != m_iSelItem) NotifySelChange(m_iSelItem, hit);
  SWindow::OnLButtonUp(flags, pt);
}

// The hovered row is recorded even without hot tracking; only the repainting depends on it, as
// DrawItem shows hover in that mode alone.
void SListBox::OnMouseMove(UINT flags, CPoint pt) {
  if (m_dragBar >= 0) {
    SPanel::OnMouseMove(flags, pt);
    return;
  }
  const int hit = HitTest(pt);
  if (hit == m_iHoverItem) return;
  const int old = m_iHoverItem;
  m_iHoverItem = hit;
  if (m_bHotTrack) {
    if (old >= 0) RedrawItem(old);
    if (hit >= 0) RedrawItem(hit);
  }
}

void SListBox::OnMouseLeave() {
  SWindow::OnMouseLeave();
  if (m_iHoverItem < 0) return;
  const int old = m_iHoverItem;
  m_iHoverItem = -1;
  if (m_bHotTrack) RedrawItem(old);
}

// Targets are clamped to the ends of the list. With nothing selected, both Up and Down pick row 0.
// A page of 100 with rows of 20 moves by 5, and by at least 1 in a very small view.
void SListBox::OnKeyDown(UINT nChar, UINT, UINT) {
  int target = m_iSelItem;
  const int page = std::max(1, GetClientRect().Height() / std::max(1, GetItemHeight()));
  switch (nChar) {
    case VK_UP: target = std::max(0, m_iSelItem - 1); break;
    case VK_DOWN: target = std::min(GetCount() - 1, m_iSelItem + 1); break;
    case VK_PRIOR: target = std::max(0, m_iSelItem - page); break;
    case VK_NEXT: target = std::min(GetCount() - 1, m_iSelItem + page); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = GetCount() - 1; break;
    default: SetMsgHandled(FALSE); return;
  }
  // Catches the empty list, where Home gives 0 and End gives -1, and avoids events when the
  // selection would not move.
  if (target < 0 || target >= GetCount() || target == m_iSelItem) return;
  if (NotifySelChange(m_iSelItem, target)) EnsureVisible(target);
}

// Skins are looked up by name and scale, so the names kept by the attribute handlers are resolved
// again here.
void SListBox::OnScaleChanged(int scale) {
  SScrollView::OnScaleChanged(scale);
  if (!m_strItemSkin.IsEmpty()) m_pItemSkin = GETSKIN(m_strItemSkin, scale);
  if (!m_strIconSkin.IsEmpty()) m_pIconSkin = GETSKIN(m_strIconSkin, scale);
}

HRESULT SListBox::OnAttrItemSkin(const SStringW& value, BOOL) {
  m_strItemSkin = value;
  m_pItemSkin = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SListBox::OnAttrIconSkin(const SStringW& value, BOOL) {
  m_strIconSkin = value;
  m_pIconSkin = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
