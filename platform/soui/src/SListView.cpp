/*
 * Shows an adapter's items in a scrolling panel while holding row windows just for the items in
 * view. Data changes, scrolling and layout end in UpdateVisibleItems, which puts the current rows
 * back into bins by view type, walks the items from the scroll position down and fills a row for
 * each through the adapter. A locator converts between item indexes and pixel positions, so
 * painting, hit testing and scrolling agree on where a row lies. SetAdapter fails until a locator
 * exists, so CreateChildren or SetItemLocator has to come first.
 */
#include "soui/SListView.h"

#include "soui/SEvents.h"

namespace SOUI {

namespace {

// Holds a plain pointer to the view, so it must be unregistered before the view goes; the view's
// destructor does that first.
class SListViewDataSetObserver : public TObjRefImpl<ILvDataSetObserver> {
 public:
  explicit SListViewDataSetObserver(SListView* view) : m_view(view) {}
  void onChanged() override { m_view->onDataSetChanged(); }
  void onInvalidated() override { m_view->onDataSetInvalidated(); }
  void OnItemChanged(int iItem) override { m_view->onItemDataChanged(iItem); }

 private:
  SListView* m_view;
};

}  // namespace

SListView::SListView() {
  m_bFocusable = TRUE;
  m_observer.Attach(new SListViewDataSetObserver(this));
  m_evtSet.addEvent(EventLVSelChanging::EventID, EventLVSelChanging::EventName());
  m_evtSet.addEvent(EventLVSelChanged::EventID, EventLVSelChanged::EventName());
}

SListView::~SListView() {
  if (m_adapter) m_adapter->unregisterDataSetObserver(m_observer);
  // Moves the shown rows into the bins, so that the loop below reaches them together with the
  // spare ones.
  RecycleAll();
  // A row someone else still holds must not reach this view once it is gone.
  for (auto& bin : m_itemRecycle) {
    for (SItemPanel* p : bin) {
      p->SSendMessage(WM_DESTROY);
      p->DetachFromView();
    }
  }
  m_itemRecycle.clear();
}

// Picks the locator from the template, the last one if there are several. A positive itemHeight
// such as 40dp gives fixed rows; a missing or zero one gives rows measured one by one, with
// defHeight or 30dp standing in until a row has been measured.
BOOL SListView::CreateChildren(pugi::xml_node node) {
  pugi::xml_node tmpl;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (SStringW(XmlW(child.name())).CompareNoCase(L"template") == 0) tmpl = child;
  }
  m_xmlTemplate.reset();
  if (tmpl) m_xmlTemplate.append_copy(tmpl);
  SLayoutSize height = SLayoutSize::fromString(XmlW(tmpl.attribute("itemHeight").value()));
  SLayoutSize divider = SLayoutSize::fromString(XmlW(node.attribute("dividerSize").value()));
  if (!node.attribute("dividerSize")) divider = SLayoutSize(0.0f, SLayoutSize::px);
  if (tmpl.attribute("itemHeight") && height.isSpecifiedSize() && height.fSize > 0) {
    m_lvItemLocator.Attach(new SListViewItemLocatorFix(height, divider));
  } else {
    const char* def = tmpl.attribute("defHeight") ? tmpl.attribute("defHeight").value() : "30dp";
    m_lvItemLocator.Attach(new SListViewItemLocatorFlex(SLayoutSize::fromString(XmlW(def)), divider));
  }
  m_lvItemLocator->SetScale(GetScale());
  return TRUE;
}

// The order matters: shown rows go into the bins and the bins are then emptied, so no row built
// for the old adapter is reused. The new bins must exist before onDataSetChanged fills rows,
// because RecycleAll keeps a row only if its type has a bin. A null adapter leaves the list empty.
BOOL SListView::SetAdapter(ILvAdapter* adapter) {
  if (!m_lvItemLocator) return FALSE;
  RecycleAll();
  m_itemRecycle.clear();
  if (m_adapter) m_adapter->unregisterDataSetObserver(m_observer);
  m_adapter = adapter;
  m_lvItemLocator->SetAdapter(adapter);
  if (m_adapter) {
    m_adapter->registerDataSetObserver(m_observer);
    m_adapter->InitByTemplate(m_xmlTemplate.first_child());
    m_itemRecycle.resize(static_cast<size_t>(std::max(1, m_adapter->getViewTypeCount())));
  }
  // An index into the old data means nothing in the new, so the selection is dropped without an
  // event.
  m_iSelItem = -1;
  onDataSetChanged();
  return TRUE;
}

void SListView::SetItemLocator(IListViewItemLocator* locator) {
  m_lvItemLocator = locator;
  if (!m_lvItemLocator) return;
  m_lvItemLocator->SetAdapter(m_adapter);
  m_lvItemLocator->SetScale(GetScale());
  if (m_adapter) onDataSetChanged();
}

// The locator goes first, since the scroll range and the rows are computed from it. The selection
// is an index, not an item: with item 9 selected and the count falling from 10 to 9 it is cleared,
// while an index still in range stays selected whatever item it now names.
void SListView::onDataSetChanged() {
  if (!m_lvItemLocator) return;
  m_lvItemLocator->OnDataSetChanged();
  if (m_adapter && m_iSelItem >= m_adapter->getCount()) m_iSelItem = -1;
  UpdateScrollBar();
  UpdateVisibleItems();
}

void SListView::onDataSetInvalidated() { onDataSetChanged(); }

// An item without a shown row needs nothing here, because getView fills it when it scrolls into
// view.
void SListView::onItemDataChanged(int iItem) {
  if (SItemPanel* panel = GetItemPanel(iItem)) {
    m_adapter->getView(iItem, panel, m_xmlTemplate.first_child());
    panel->Invalidate();
  }
}

void SListView::UpdateScrollBar() {
  // Decided on the room without a bar, then sized with the room the bar leaves.
  const int shown = m_wBarVisible;
  m_wBarVisible &= ~SSB_VERT;
  const int room = GetListRect().Height();
  m_wBarVisible = shown;
  const int total = m_lvItemLocator && m_adapter ? m_lvItemLocator->GetTotalHeight() : 0;
  ShowScrollBar(SSB_VERT, total > room);
  // The range is inclusive, hence total - 1: rows of 500 pixels in a room of 200 give 0 to 499
  // with page 200, so the last position is 499 - 200 + 1 = 300, which puts the last row at the
  // bottom edge.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max(0, total - 1),
                static_cast<UINT>(std::max(0, GetListRect().Height())), 0, 0};
  SetScrollInfo(si, TRUE);
}

void SListView::RecycleAll() {
  for (ItemInfo& info : m_lstItems) {
    // The hovered row is told before it leaves the list, and the pointer is cleared, since the row
    // may show another item next.
    if (info.pItem == m_pHoverItem) {
      info.pItem->OnFrameMouseLeave();
      m_pHoverItem = nullptr;
    }
    if (info.nType >= 0 && info.nType < static_cast<int>(m_itemRecycle.size()))
      m_itemRecycle[info.nType].push_back(std::move(info.pItem));
  }
  m_lstItems.clear();
  m_iFirstVisible = -1;
}

// Hands out a spare row of the same type, still with the children it was given earlier, or a new
// empty one. The click subscription is made once at creation and stays with the row through reuse,
// so subscribing again would report a click twice.
SAutoRefPtr<SItemPanel> SListView::TakeRow(int type) {
  SAutoRefPtr<SItemPanel> p;
  if (type >= 0 && type < static_cast<int>(m_itemRecycle.size()) && !m_itemRecycle[type].empty()) {
    p = std::move(m_itemRecycle[type].front());
    m_itemRecycle[type].pop_front();
    return p;
  }
  p.Attach(SItemPanel::Create(this, pugi::xml_node(), this));
  p->GetEventSet()->subscribeEvent(EventItemPanelClick::EventID, Subscriber(&SListView::OnItemClick, this));
  return p;
}

void SListView::UpdateVisibleItems() {
  // Filling rows can call back into the view; a nested call returns here instead of recycling rows
  // the outer loop is still using.
  if (m_updating) return;
  m_updating = true;
  SItemPanel* capture = m_itemCapture;
  RecycleAll();
  (void)capture;
  m_itemCapture = nullptr;  // the captured row may be serving another item now
  if (m_adapter && m_lvItemLocator) {
    CRect client = GetListRect();
    const int count = m_adapter->getCount();
    const int pos = GetScrollPos(TRUE);
    int first = std::max(0, m_lvItemLocator->Position2Item(pos));
    // The locator answers -1 when no row lies at the position. The max above turns that into 0, so
    // it is asked again, and starting at count makes the loop add nothing.
    if (m_lvItemLocator->Position2Item(pos) < 0) first = count;  // scrolled past the rows
    for (int i = first; i < count; ++i) {
      if (m_lvItemLocator->Item2Position(i) >= pos + client.Height()) break;
      const DWORD state = i == m_iSelItem ? WndState_Check : 0;
      const int type = m_adapter->getItemViewType(i, state);
      SAutoRefPtr<SItemPanel> panel = TakeRow(type);
      panel->SetItemIndex(i);
      // A reused row may still carry the check and hover state of its former item.
      panel->ModifyState(state, WndState_Check | WndState_Hover);
      m_adapter->getView(i, panel, m_xmlTemplate.first_child());
      // Measured inside the loop because Item2Position for the next row sums the heights of the
      // rows above it, and that decides when the loop stops.
      if (!m_lvItemLocator->IsFixHeight()) {
        SIZE size = m_adapter->getViewDesiredSize(i, panel, client.Width(), client.Height());
        m_lvItemLocator->SetItemHeight(i, size.cy);
      }
      // The size is set before OnRowFilled, which may read the row's height to place cells.
      panel->SetRowSize(GetRowWidth(), m_lvItemLocator->GetItemHeight(i));
      OnRowFilled(panel, i);
      m_lstItems.push_back(ItemInfo{std::move(panel), type});
      if (m_iFirstVisible < 0) m_iFirstVisible = i;
    }
  }
  // Fixed rows cannot change the total height, so the scroll range still holds and the work ends
  // here.
  if (!m_lvItemLocator || m_lvItemLocator->IsFixHeight()) {
    m_updating = false;
    Invalidate();
    return;
  }
  // Measured rows may change the total height.
  const int oldMax = GetScrollMaxPos(TRUE);
  UpdateScrollBar();
  m_updating = false;
  // Ten items assumed at 30 pixels total 300; if three shown rows measure 50, the total becomes
  // 360 and the range moves. The rows are then laid out again, this time starting from the
  // measured heights. The flag must be off before the nested call, or it would return at once and
  // leave the list without rows.
  if (GetScrollMaxPos(TRUE) != oldMax) {
    m_updating = true;
    RecycleAll();
    m_updating = false;
    UpdateVisibleItems();
    return;
  }
  Invalidate();
}

void SListView::UpdateChildrenPosition() {
  SPanel::UpdateChildrenPosition();
  UpdateScrollBar();
  UpdateVisibleItems();
}

// The base class moves the scroll position first, because the refill reads it.
BOOL SListView::OnScroll(BOOL bVertical, UINT uCode, int nPos) {
  if (!SPanel::OnScroll(bVertical, uCode, nPos)) return FALSE;
  UpdateVisibleItems();
  return TRUE;
}

int SListView::GetScrollLineSize(BOOL bVertical) {
  if (bVertical && m_lvItemLocator) return m_lvItemLocator->GetScrollLineSize();
  return SPanel::GetScrollLineSize(bVertical);
}

// Returns null for an item that is not shown, and for -1, so callers can pass an old selection
// without checking it.
SItemPanel* SListView::GetItemPanel(int iItem) const {
  for (const ItemInfo& info : m_lstItems)
    if (static_cast<int>(info.pItem->GetItemIndex()) == iItem) return info.pItem;
  return nullptr;
}

BOOL SListView::OnItemGetRect(const SItemPanel* pItem, CRect& rcItem) const {
  const int index = static_cast<int>(pItem->GetItemIndex());
  if (!m_lvItemLocator || index < 0) return FALSE;
  CRect client = GetListRect();
  // Item positions count from the top of all rows: one at 120 with the list scrolled by 100 and a
  // client top of 5 is drawn at 25.
  const int top = client.top + m_lvItemLocator->Item2Position(index) - GetScrollPos(TRUE);
  const int left = client.left - GetScrollPos(FALSE);
  rcItem = CRect(left, top, left + GetRowWidth(), top + m_lvItemLocator->GetItemHeight(index));
  return TRUE;
}

// The view takes the window's capture on behalf of the row and remembers the row, so that
// OnMouseEvent can send it mouse messages from outside its rectangle.
void SListView::OnItemSetCapture(SItemPanel* pItem, BOOL bCapture) {
  if (bCapture) {
    SetCapture();
    m_itemCapture = pItem;
  } else {
    ReleaseCapture();
    m_itemCapture = nullptr;
  }
}

void SListView::OnItemRequestRelayout(SItemPanel* pItem) { pItem->UpdateChildrenPosition(); }

// On a hit, pt is changed to be relative to the row's corner; on a miss it is left alone.
SItemPanel* SListView::HitTest(CPoint& pt) const {
  for (const ItemInfo& info : m_lstItems) {
    CRect rc;
    OnItemGetRect(info.pItem, rc);
    if (rc.PtInRect(pt)) {
      pt -= rc.TopLeft();
      return info.pItem;
    }
  }
  return nullptr;
}

// Scrolls by the least that shows the item. With position 0 and page 100, an item from 120 to 150
// needs 150 - 100 = 50; an item above the view moves to the top edge.
void SListView::EnsureVisible(int iItem) {
  if (!m_adapter || !m_lvItemLocator || iItem < 0 || iItem >= m_adapter->getCount()) return;
  const int top = m_lvItemLocator->Item2Position(iItem);
  const int bottom = top + m_lvItemLocator->GetItemHeight(iItem);
  const int pos = GetScrollPos(TRUE), page = GetListRect().Height();
  if (top < pos) OnScroll(TRUE, SB_THUMBPOSITION, top);
  else if (bottom > pos + page) OnScroll(TRUE, SB_THUMBPOSITION, bottom - page);
}

// Any negative index clears the selection, an index past the end is ignored, and choosing the
// current item fires nothing. With bNotify off the change is silent.
void SListView::SetSel(int iItem, BOOL bNotify) {
  if (!m_adapter || iItem >= m_adapter->getCount()) return;
  if (iItem < 0) iItem = -1;
  if (iItem == m_iSelItem) return;
  const int old = m_iSelItem;
  if (bNotify) {
    EventLVSelChanging changing(this);
    changing.iOldSel = old;
    changing.iNewSel = iItem;
    FireEvent(changing);
    // Nothing has been changed up to here, so a handler's cancel needs no undoing.
    if (changing.bCancel) return;
  }
  m_iSelItem = iItem;
  if (SItemPanel* p = GetItemPanel(old)) p->ModifyItemState(0, WndState_Check);
  if (SItemPanel* p = GetItemPanel(iItem)) p->ModifyItemState(WndState_Check, 0);
  if (bNotify) {
    EventLVSelChanged changed(this);
    changed.iOldSel = old;
    changed.iNewSel = iItem;
    FireEvent(changed);
  }
}

// Selection follows the press, not the release; other mouse messages from the row are left
// unhandled.
BOOL SListView::OnItemClick(EventArgs* evt) {
  auto* click = static_cast<EventItemPanelClick*>(evt);
  if (click->uMsg != WM_LBUTTONDOWN && click->uMsg != WM_RBUTTONDOWN) return FALSE;
  auto* panel = static_cast<SItemPanel*>(evt->sender);
  SetSel(static_cast<int>(panel->GetItemIndex()), TRUE);
  return TRUE;
}

void SListView::OnPaint(IRenderTarget* rt) {
  CRect client = GetListRect();
  rt->PushClipRect(&client);
  for (ItemInfo& info : m_lstItems) {
    CRect rc;
    OnItemGetRect(info.pItem, rc);
    info.pItem->Draw(rt, rc);
  }
  rt->PopClip();
}

LRESULT SListView::OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  // A captured row keeps its messages even over a scroll bar, and a bar being dragged keeps them
  // even when the pointer has left it.
  if (!m_itemCapture && (HitBar(pt) >= 0 || m_dragBar >= 0)) {
    SetMsgHandled(FALSE);  // the panel's scroll bars
    return 0;
  }
  if (uMsg == WM_LBUTTONDOWN) SetFocus();
  if (m_itemCapture) return m_itemCapture->DoFrameEvent(uMsg, wParam, lParam);
  CPoint rowPt = pt;
  SItemPanel* hit = HitTest(rowPt);
  // The old row is left before the new one is marked. A null hit, as below the last row, just ends
  // the hover.
  if (hit != m_pHoverItem) {
    if (m_pHoverItem) {
      m_pHoverItem->OnFrameMouseLeave();
      m_pHoverItem->ModifyItemState(0, WndState_Hover);
    }
    m_pHoverItem = hit;
    if (hit) hit->ModifyItemState(WndState_Hover, 0);
  }
  return hit ? hit->DoFrameEvent(uMsg, wParam, lParam) : 0;
}

void SListView::OnMouseLeave() {
  SWindow::OnMouseLeave();
  if (!m_pHoverItem) return;
  m_pHoverItem->OnFrameMouseLeave();
  m_pHoverItem->ModifyItemState(0, WndState_Hover);
  m_pHoverItem = nullptr;
}

void SListView::OnKeyDown(UINT nChar, UINT, UINT) {
  if (!m_adapter) return;
  const int count = m_adapter->getCount();
  int target = m_iSelItem;
  // Without a selection, Up and Down both aim at item 0: max(0, -2) and min(count - 1, 0). In an
  // empty list Down and End give -1 and stop below, while SetSel refuses the 0 from Up and Home.
  switch (nChar) {
    case VK_UP: target = std::max(0, m_iSelItem - 1); break;
    case VK_DOWN: target = std::min(count - 1, m_iSelItem + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: SetMsgHandled(FALSE); return;
  }
  if (target < 0 || target == m_iSelItem) return;
  SetSel(target, TRUE);
  EnsureVisible(target);
}

void SListView::OnScaleChanged(int scale) {
  SPanel::OnScaleChanged(scale);
  if (m_lvItemLocator) m_lvItemLocator->SetScale(scale);
  for (ItemInfo& info : m_lstItems) info.pItem->SSendMessage(UM_SETSCALE, scale);
  // Spare rows are rescaled too, because TakeRow hands them out again without building them anew.
  for (auto& bin : m_itemRecycle)
    for (SItemPanel* p : bin) p->SSendMessage(UM_SETSCALE, scale);
}

}  // namespace SOUI
