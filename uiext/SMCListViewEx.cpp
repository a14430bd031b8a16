/*
 * Shows an adapter's items as rows of columns under a header, keeping panels just for the rows in
 * view. The locator turns item indexes into pixel offsets, the adapter fills the row panels, and
 * the header supplies column order and widths. Data changes, vertical scrolling and resizing end
 * in UpdateVisibleItems, which rebuilds m_lstItems, the run of consecutive rows that hit testing,
 * painting and selection share. Mouse input enters through OnMouseEvent, which sorts presses into
 * modified selection, a rubber band or a drag of selected rows. A locator has to be in place
 * before SetAdapter, which returns FALSE without one; CreateChildren installs one when the XML has
 * a template.
 */
#include "uiext/SMCListViewEx.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "soui/SEvents.h"
#include "win/time.h"

namespace SOUI {

namespace {

// The state bits that a layout pass sets or clears on a row, so that a reused panel does not keep
// them from its earlier item.
constexpr DWORD kRowStateBits = 0xFF;
constexpr int kMeasureHeight = 100000;  // room a measured row may take

}  // namespace

// --- observer ---

void SMCListViewDataSetObserverEx::onChanged() {
  // m_view is null once Detach has been called, so a late notification from an adapter that still
  // holds the observer does nothing.
  if (m_view) m_view->OnDataSetChanged();
}

void SMCListViewDataSetObserverEx::onInvalidated() {
  if (m_view) m_view->OnDataSetInvalidated();
}

// The index is not used: a change to one item is handled as a change of the whole data set.
void SMCListViewDataSetObserverEx::OnItemChanged(int) {
  if (m_view) m_view->OnDataSetChanged();
}

// --- construction ---

SMCListViewEx::SMCListViewEx() {
  m_bFocusable = TRUE;
  m_bClipClient = TRUE;
  m_observer.Attach(new SMCListViewDataSetObserverEx(this));
  m_evtSet.addEvent(EventLVSelChanging::EventID, EventLVSelChanging::EventName());
  m_evtSet.addEvent(EventLVSelChanged::EventID, EventLVSelChanged::EventName());
}

SMCListViewEx::~SMCListViewEx() {
  // The adapter may outlive the view: it must not tell a view that is gone.
  m_observer->Detach();
  if (m_adapter) m_adapter->unregisterDataSetObserver(m_observer);
  DestroyAllRows();
}

// Drag delays are differences of two readings, with 0 meaning that no press is being timed. The
// 64-bit counter does not wrap after 49.7 days as the 32-bit one does.
ULONGLONG SMCListViewEx::TickNow() const { return GetTickCount64(); }

SWindow* SMCListViewEx::CreateChildByName(const wchar_t* name) {
  // The row template is data for the adapter, never a child window.
  if (SStringW(name).CompareNoCase(L"template") == 0) return nullptr;
  return SPanel::CreateChildByName(name);
}

// Fails when no header is found among the direct children, since column widths and row placement
// depend on it. The base class runs first because the header is one of the children it creates.
BOOL SMCListViewEx::CreateChildren(pugi::xml_node node) {
  if (!SPanel::CreateChildren(node)) return FALSE;
  pugi::xml_node tmpl;
  for (pugi::xml_node child = node.first_child(); child && !tmpl; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && SStringW(XmlW(child.name())).CompareNoCase(L"template") == 0) tmpl = child;
  }
  if (tmpl) {
    // The view keeps its own copy, because the adapter is handed this node again at each row fill,
    // long after loading is over.
    m_xmlTemplate.reset();
    m_xmlTemplate.append_copy(tmpl);
    SLayoutSize height = SLayoutSize::fromString(ResolveNamedDim(XmlW(tmpl.attribute("itemHeight").value())));
    SAutoRefPtr<IListViewItemLocator> locator;
    // A fixed locator needs an itemHeight that comes to more than 0 pixels at the current scale. A
    // missing, unspecified or zero height selects the flexible locator, which starts from
    // defHeight, or 30dp without one, and learns real heights as rows are measured.
    if (tmpl.attribute("itemHeight") && height.isSpecifiedSize() && height.toPixelSize(GetScale()) > 0) {
      locator.Attach(new SListViewItemLocatorFix(height, m_nDividerSize));
    } else {
      const char* def = tmpl.attribute("defHeight") ? tmpl.attribute("defHeight").value() : "30dp";
      locator.Attach(new SListViewItemLocatorFlex(SLayoutSize::fromString(ResolveNamedDim(XmlW(def))), m_nDividerSize));
    }
    SetItemLocator(locator);
  }
  for (SWindow* child = GetWindow(GSW_FIRSTCHILD); child; child = child->GetWindow(GSW_NEXTSIBLING)) {
    if (child->IsClass(SHeaderCtrl::GetClassName())) {
      m_pHeader = static_cast<SHeaderCtrl*>(child);
      break;
    }
  }
  if (!m_pHeader) return FALSE;
  SStringW pos;
  pos.Format(L"0,0,-0,%dpx", GetHeaderHeight());  // pixels already: the default unit may be dp
  m_pHeader->SetAttribute(SStringW(L"pos"), pos, TRUE);
  m_pHeader->SubscribeEvent(EventHeaderItemChanging::EventID, Subscriber(&SMCListViewEx::OnHeaderSizeChanging, this));
  m_pHeader->SubscribeEvent(EventHeaderItemSwap::EventID, Subscriber(&SMCListViewEx::OnHeaderSwap, this));
  m_pHeader->SubscribeEvent(EventHeaderClick::EventID, Subscriber(&SMCListViewEx::OnHeaderClick, this));
  // This toolkit's header reports every width change (a weighted header resizing its columns
  // included) by its relayout event; the rows follow it as they follow a drag.
  m_pHeader->SubscribeEvent(EventHeaderRelayout::EventID, Subscriber(&SMCListViewEx::OnHeaderSizeChanging, this));
  return TRUE;
}

// --- adapter and locator ---

BOOL SMCListViewEx::SetAdapter(IMcAdapterEx* adapter) {
  // Changing the adapter destroys the rows, and a handler further up the call stack may still be
  // working on one of them.
  assert(m_handlerDepth == 0 && "SetAdapter from inside the list view's own handler");
  if (!m_lvItemLocator) return FALSE;
  if (m_adapter) {
    m_adapter->unregisterDataSetObserver(m_observer);
    DestroyAllRows();
  }
  m_adapter = adapter;
  // Null is passed on too, so the locator does not go on asking an adapter that the view has
  // dropped.
  m_lvItemLocator->SetAdapter(adapter);
  if (!m_adapter) return TRUE;
  m_adapter->InitByTemplate(m_xmlTemplate.first_child());
  m_adapter->registerDataSetObserver(m_observer);
  // One bin per view type, and at least one. DestroyAllRows empties this vector, so it has to be
  // sized again before OnDataSetChanged lays out rows; RecycleRow hides a row whose type has no
  // bin but does not keep it.
  m_itemRecycle.resize(static_cast<size_t>(std::max(1, m_adapter->getViewTypeCount())));
  OnDataSetChanged();
  return TRUE;
}

void SMCListViewEx::SetItemLocator(IListViewItemLocator* locator) {
  m_lvItemLocator = locator;
  if (!m_lvItemLocator) return;
  m_lvItemLocator->SetScale(GetScale());
  m_lvItemLocator->SetAdapter(m_adapter);
  if (m_adapter) OnDataSetChanged();
}

void SMCListViewEx::OnDataSetChanged() {
  // The locator is refreshed first because the bars are computed from its total height. A selected
  // index past the new end is dropped without selection events: with 5 items left, index 5 becomes
  // -1 and index 4 stays.
  if (!m_adapter || !m_lvItemLocator) return;
  HandlerScope scope(this);
  m_lvItemLocator->OnDataSetChanged();
  if (m_iSelItem >= m_adapter->getCount()) m_iSelItem = -1;
  UpdateScrollBar();
  UpdateHeaderCtrl();
  // Placing the header can change its column widths, and with them the total width, so the bars
  // are worked out a second time before the rows are laid out.
  UpdateScrollBar();
  UpdateVisibleItems();
}

void SMCListViewEx::OnDataSetInvalidated() {
  // The layout waits for OnPaint, so several invalidations before one paint cost a single layout.
  m_bDataSetInvalidated = true;
  Invalidate();
}

void SMCListViewEx::OnItemDataChanged(int iItem) {
  // Acts on rows in view: with 5 rows from item 10, indexes 10 to 14. Fixed-height rows are
  // refilled in place, but a row of variable height may grow or shrink and move those below it, so
  // that case needs a full layout.
  if (!m_adapter || !m_lvItemLocator) return;
  const int count = static_cast<int>(m_lstItems.size());
  if (m_iFirstVisible < 0 || iItem < m_iFirstVisible || iItem >= m_iFirstVisible + count) return;
  if (!m_lvItemLocator->IsFixHeight()) {
    UpdateVisibleItems();
    return;
  }
  SItemPanel* panel = GetItemPanel(iItem);
  if (!panel) return;
  m_adapter->getView(iItem, panel, m_xmlTemplate.first_child());
  panel->UpdateChildrenPosition();
  PlaceColumns(panel, panel->GetWindowRect().Height());
  panel->Invalidate();
}

// --- geometry ---

CRect SMCListViewEx::GetListRect() const {
  CRect rc = GetClientRect();
  // The clamp gives an empty rectangle, not an inverted one, when the header is taller than the
  // client area.
  rc.top = std::min(rc.bottom, rc.top + GetHeaderHeight());
  return rc;
}

CRect SMCListViewEx::RowRect(int iItem) const {
  // Row panels are kept at origin 0,0; their place in the view is computed here from index and
  // scroll position, so scrolling does not have to move them. With client top 0, a header of 24,
  // item offset 90 and scroll position 60, the row's top is 54.
  CRect client = GetClientRect();
  const int left = client.left - GetScrollPos(FALSE);
  const int top = client.top + GetHeaderHeight() + m_lvItemLocator->Item2Position(iItem) - GetScrollPos(TRUE);
  return CRect(left, top, left + HeaderWidth(), top + m_lvItemLocator->GetItemHeight(iItem));
}

BOOL SMCListViewEx::OnItemGetRect(const SItemPanel* pItem, CRect& rcItem) const {
  const int index = static_cast<int>(pItem->GetItemIndex());
  if (!m_lvItemLocator || index < 0) return FALSE;
  rcItem = RowRect(index);
  return TRUE;
}

SItemPanel* SMCListViewEx::HitTest(CPoint& pt) const {
  // On a hit, pt is changed to row coordinates; on a miss it stays as it was. Callers that still
  // need the view point pass a copy. The divider gap below a row belongs to no row.
  if (!GetListRect().PtInRect(pt)) return nullptr;
  for (const ItemInfo& info : m_lstItems) {
    CRect rc;
    OnItemGetRect(info.pItem, rc);
    if (!rc.PtInRect(pt)) continue;
    pt -= rc.TopLeft();
    return info.pItem;
  }
  return nullptr;
}

SItemPanel* SMCListViewEx::GetItemPanel(int iItem) const {
  // Null also for a valid item that is scrolled out of view, so callers must be ready for a
  // selected item without a panel.
  if (!m_adapter || iItem < 0 || iItem >= m_adapter->getCount()) return nullptr;
  for (const ItemInfo& info : m_lstItems)
    if (static_cast<int>(info.pItem->GetItemIndex()) == iItem) return info.pItem;
  return nullptr;
}

SItemPanel* SMCListViewEx::FirstVisibleRow() const { return m_lstItems.empty() ? nullptr : m_lstItems.front().pItem.get(); }
SItemPanel* SMCListViewEx::LastVisibleRow() const { return m_lstItems.empty() ? nullptr : m_lstItems.back().pItem.get(); }

int SMCListViewEx::GetScrollLineSize(BOOL bVertical) {
  if (bVertical && m_lvItemLocator) return m_lvItemLocator->GetScrollLineSize();
  return SPanel::GetScrollLineSize(bVertical);
}

// --- scroll bars, header, rows ---

void SMCListViewEx::UpdateScrollBar() {
  if (!m_lvItemLocator) return;
  const int W = HeaderWidth();
  const int H = m_adapter ? m_lvItemLocator->GetTotalHeight() : 0;
  // The base rectangle still includes the space of the bars, which is why the code below subtracts
  // sb itself. The panel's own rectangle shrinks with the bars and would make the result depend on
  // the previous state.
  CRect R = SWindow::GetClientRect();
  R.top += GetHeaderHeight();
  R.bottom = std::max(R.bottom, R.top);
  const int cx = R.Width(), cy = R.Height();
  const int sb = GetSbWidth();
  const int oldBars = m_wBarVisible;
  int bars = SSB_NULL;

  auto setInfo = [](SCROLLINFO& si, int max, int page) {
    si.nMin = 0;
    si.nMax = std::max(0, max);
    si.nPage = static_cast<UINT>(std::max(0, page));
  };
  // No vertical bar if the rows fit and go on fitting once a needed horizontal bar takes its
  // strip. Example: cy 100, H 90, sb 17, cx 200, W 300. The rows fit in 100 but not in the 83 left
  // above a horizontal bar, so the other branch shows both bars.
  if (cy >= H && (cy >= H + sb || cx >= W || !m_bHScrollShow)) {
    setInfo(m_siVer, cy - 1, cy);
    m_siVer.nPos = 0;
    if (m_bHScrollShow && cx < W) {
      bars |= SSB_HORZ;
      setInfo(m_siHoz, W - 1, cx);
    } else {
      setInfo(m_siHoz, cx - 1, cx);
      m_siHoz.nPos = 0;
    }
  } else {
    if (m_bVScrollShow) {
      bars |= SSB_VERT;
      setInfo(m_siVer, H - 1, cy);
    }
    // The vertical bar narrows the view, so columns that fitted in cx may not fit in cx - sb.
    if (m_bHScrollShow && cx - sb < W) {
      bars |= SSB_HORZ;
      m_siVer.nPage = static_cast<UINT>(std::max(cy - sb, 0));
      setInfo(m_siHoz, W - 1, std::max(cx - sb, 0));
    } else {
      setInfo(m_siHoz, cx - 1, cx);
      m_siHoz.nPos = 0;
    }
  }
  // After content shrinks or the view grows, the position is pulled back so that the last page is
  // full: with H 500, a page of 100 and position 450, it becomes 400.
  if ((bars & SSB_VERT) && m_siVer.nPos + static_cast<int>(m_siVer.nPage) > H) m_siVer.nPos = std::max(0, H - static_cast<int>(m_siVer.nPage));
  if ((bars & SSB_HORZ) && m_siHoz.nPos + static_cast<int>(m_siHoz.nPage) > W) m_siHoz.nPos = std::max(0, W - static_cast<int>(m_siHoz.nPage));
  m_siVer.nPos = std::clamp(m_siVer.nPos, m_siVer.nMin, GetScrollMaxPos(TRUE));
  m_siHoz.nPos = std::clamp(m_siHoz.nPos, m_siHoz.nMin, GetScrollMaxPos(FALSE));
  // Stored before the children are placed, because the rectangle they are placed in depends on
  // which bars are visible.
  m_wBarVisible = bars;
  // The client rectangle changed with the bars: the header follows (the non-client update).
  if (bars != oldBars) UpdateChildrenPosition();
  Invalidate();
}

void SMCListViewEx::UpdateHeaderCtrl() {
  if (!m_pHeader) return;
  CRect client = GetClientRect();
  // The left edge moves with the horizontal scroll while the right edge stays at the client's: a
  // client of 0 to 300 scrolled by 50 gives a header from -50 to 300, still covering the full
  // width.
  CRect rc(client.left - GetScrollPos(FALSE), client.top, client.right, client.top + GetHeaderHeight());
  m_pHeader->Move(rc);
}

void SMCListViewEx::UpdateChildrenPosition() {
  SPanel::UpdateChildrenPosition();
  // The base class lays the header out by its pos attribute, which knows nothing of scrolling, so
  // the offset is applied again afterwards.
  UpdateHeaderCtrl();
}

SAutoRefPtr<SItemPanel> SMCListViewEx::TakeRow(int type) {
  SAutoRefPtr<SItemPanel> row;
  if (type >= 0 && type < static_cast<int>(m_itemRecycle.size()) && !m_itemRecycle[type].empty()) {
    row = m_itemRecycle[type].front();
    m_itemRecycle[type].pop_front();
    return row;
  }
  row.Attach(SItemPanel::Create(this, pugi::xml_node(), this));
  // Subscribed once, at creation. A recycled row returns above with the subscription it already
  // has, so its clicks are not reported twice.
  row->GetEventSet()->subscribeEvent(EventItemPanelClick::EventID, Subscriber(&SMCListViewEx::OnItemClick, this));
  return row;
}

void SMCListViewEx::RecycleRow(ItemInfo& info) {
  SItemPanel* row = info.pItem;
  // Hover and focus are taken away through the normal leave and focus calls while the row still
  // stands for its old item, so its child windows reset before it shows another one.
  if (row->GetState() & WndState_Hover) {
    row->OnFrameMouseLeave();
    row->SSendMessage(WM_MOUSELEAVE);
  }
  if (row->GetState() & WndState_Check) {
    row->OnSetSwndFocus(0);
    row->ModifyState(0, WndState_Check);
  }
  row->SetVisible(FALSE);
  if (info.nType >= 0 && info.nType < static_cast<int>(m_itemRecycle.size())) m_itemRecycle[info.nType].push_back(info.pItem);
}

void SMCListViewEx::PlaceColumns(SItemPanel* pItem, int rowHeight) {
  if (!m_pHeader || !m_adapter) return;
  int x = 0;
  for (int index : m_pHeader->GetOrderedItems()) {
    // Cells are matched to columns by name, in display order. A hidden column takes no width,
    // while a column without a matching cell still does: visible 100, hidden 50 and visible 80 put
    // the cells at 0-100 and 100-180.
    SWindow* cell = pItem->FindChildByName(m_adapter->GetColumnName(index).c_str(), -1);
    if (!m_pHeader->IsItemVisible(index)) {
      if (cell) cell->SetVisible(FALSE);
      continue;
    }
    const int right = x + m_pHeader->GetItemWidth(index);
    if (cell) {
      cell->SetVisible(TRUE);
      cell->Move(CRect(x, 0, right, rowHeight));
    }
    x = right;
  }
}

void SMCListViewEx::UpdateVisibleItems() {
  // Adapter calls and row messages during a layout can lead back here. A nested pass would swap
  // m_lstItems under the running loop, so it is dropped.
  if (m_inLayout) return;
  m_inLayout = true;
  // Measured rows may change the total height, which moves the bars: lay out until stable.
  for (int pass = 0; pass < 8 && !LayoutVisibleItemsOnce(); ++pass) UpdateScrollBar();
  m_inLayout = false;
  Invalidate();
}

bool SMCListViewEx::LayoutVisibleItemsOnce() {
  if (!m_adapter || !m_lvItemLocator) return true;
  const int oldTotal = m_lvItemLocator->GetTotalHeight();
  // Hover is remembered by item index, since the panel itself may serve another item after this
  // pass.
  const int oldHover = m_pHoverItem ? static_cast<int>(m_pHoverItem->GetItemIndex()) : -1;
  m_pHoverItem = nullptr;
  std::list<ItemInfo> old;
  old.swap(m_lstItems);

  const int count = m_adapter->getCount();
  const int pos = GetScrollPos(TRUE);
  const int page = GetListRect().Height();
  const int width = HeaderWidth();
  int i = m_lvItemLocator->Position2Item(pos);
  int top = i >= 0 ? m_lvItemLocator->Item2Position(i) : 0;
  const int first = i;
  // Setting i to count skips the loop, so all old rows are recycled and m_iFirstVisible becomes
  // -1.
  if (i < 0 || top >= pos + page) i = count;  // nothing to show
  for (; i < count; ++i) {
    DWORD state = i == oldHover ? WndState_Hover : 0;
    if (m_adapter->IsSelected(i)) state |= WndState_Check;
    const int type = m_adapter->getItemViewType(i, state);
    SAutoRefPtr<SItemPanel> row;
    // An item that stays in view keeps its own panel, and so the state of its child windows. The
    // type has to match as well, because the view type can depend on the state computed above.
    for (auto it = old.begin(); it != old.end(); ++it) {
      if (static_cast<int>(it->pItem->GetItemIndex()) == i && it->nType == type) {
        row = it->pItem;
        old.erase(it);
        break;
      }
    }
    if (!row) row = TakeRow(type);
    row->SetItemIndex(i);
    row->SetVisible(TRUE);
    const int fixHeight = m_lvItemLocator->IsFixHeight() ? m_lvItemLocator->GetItemHeight(i) : kMeasureHeight;
    row->Move(CRect(0, 0, width, fixHeight));
    // Sets the wanted bits and removes all others in the mask. Index and state are set before
    // getView, so the adapter can read them from the row.
    row->ModifyState(state, kRowStateBits & ~state);
    if (i == oldHover) m_pHoverItem = row;
    m_adapter->getView(i, row, m_xmlTemplate.first_child());
    row->SSendMessage(UM_SETCOLORIZE, m_crColorize);
    int height = fixHeight;
    if (!m_lvItemLocator->IsFixHeight()) {
      // The row was given kMeasureHeight of room so that its content is not cut while measured.
      // The height is then read back from the locator, whose value also decides the positions of
      // later rows.
      SIZE size = m_adapter->getViewDesiredSize(i, row, width, kMeasureHeight);
      m_lvItemLocator->SetItemHeight(i, size.cy);
      height = m_lvItemLocator->GetItemHeight(i);
      row->Move(CRect(0, 0, width, height));
    }
    row->UpdateChildrenPosition();
    PlaceColumns(row, height);
    m_lstItems.push_back(ItemInfo{row, type});
    // top runs in content coordinates, and the row that reaches the page's end is the last one.
    // With position 60, a page of 100 and 30-pixel rows without dividers, top goes 60, 90, 120,
    // 150, 180, so items 2 to 5 are shown.
    top += height + m_lvItemLocator->GetDividerSize();
    if (top >= pos + page) break;
  }
  // Left until after the loop, so a panel that a later item could still claim is not handed to an
  // earlier one through the pool.
  for (ItemInfo& info : old) RecycleRow(info);
  m_iFirstVisible = m_lstItems.empty() ? -1 : first;
  return m_lvItemLocator->IsFixHeight() || m_lvItemLocator->GetTotalHeight() == oldTotal;
}

void SMCListViewEx::DestroyAllRows() {
  // These go first, so that code reached from WM_DESTROY below does not find a dying row through
  // them.
  m_pHoverItem = nullptr;
  m_itemCapture = nullptr;
  m_pressedRow = nullptr;
  // A row someone else still holds must not reach this view afterwards; its children go in
  // the row's own destructor, while it is whole.
  auto destroy = [](SItemPanel* row) {
    row->SSendMessage(WM_DESTROY);
    row->DetachFromView();
  };
  for (ItemInfo& info : m_lstItems) destroy(info.pItem);
  for (auto& bin : m_itemRecycle)
    for (auto& row : bin) destroy(row);
  m_lstItems.clear();
  m_itemRecycle.clear();
  m_iFirstVisible = -1;
}

// --- selection ---

void SMCListViewEx::SetSel(int iItem) {
  // Any negative index clears the selection; one past the end is ignored. The adapter is updated
  // before the changing event, so handlers see the new selection, and a cancel puts the old index
  // back in both view and adapter. The changing event fires even for an unchanged index, the
  // changed event does not.
  if (!m_adapter || iItem >= m_adapter->getCount()) return;
  const int newSel = iItem < 0 ? -1 : iItem;
  const int oldSel = m_iSelItem;
  m_iSelItem = newSel;
  m_adapter->SelectOnly(newSel);
  EventLVSelChanging changing(this);
  changing.iOldSel = oldSel;
  changing.iNewSel = newSel;
  FireEvent(changing);
  if (changing.bCancel) {
    m_iSelItem = oldSel;
    m_adapter->SelectOnly(oldSel);
    return;
  }
  if (oldSel == newSel) return;
  // Rows out of view have no panel and need no update here: the next layout takes their checked
  // state from the adapter.
  if (SItemPanel* row = GetItemPanel(oldSel)) {
    row->OnSetSwndFocus(0);
    row->ModifyItemState(0, WndState_Check);
    row->Invalidate();
  }
  if (SItemPanel* row = GetItemPanel(newSel)) {
    row->ModifyItemState(WndState_Check, 0);
    row->Invalidate();
  }
  EventLVSelChanged changed(this);
  changed.iOldSel = oldSel;
  changed.iNewSel = newSel;
  FireEvent(changed);
}

BOOL SMCListViewEx::OnItemClick(EventArgs* pEvt) {
  // Rows report presses and releases; a press is the click (as for the toolkit's list).
  const UINT msg = static_cast<EventItemPanelClick*>(pEvt)->uMsg;
  if (msg != WM_LBUTTONDOWN && msg != WM_RBUTTONDOWN) return FALSE;
  HandlerScope scope(this);
  auto* row = static_cast<SItemPanel*>(pEvt->sender);
  const int index = static_cast<int>(row->GetItemIndex());
  // A press on the row already selected raises no event, since SetSel would fire the changing
  // event even for the same index.
  if (index != m_iSelItem) SetSel(index);
  return TRUE;
}

void SMCListViewEx::EnsureVisible(int iItem) {
  if (!m_adapter || !m_lvItemLocator || iItem < 0 || iItem >= m_adapter->getCount()) return;
  const int first = m_iFirstVisible;
  const int last = first + static_cast<int>(m_lstItems.size()) - 1;
  // The first and last rows in m_lstItems may be partly cut off, so they are scrolled too; rows
  // strictly between them are already whole.
  if (first < 0 || iItem <= first) {
    OnScroll(TRUE, SB_THUMBPOSITION, m_lvItemLocator->Item2Position(iItem));
    return;
  }
  if (iItem < last) return;
  // The last item has no following item whose offset could mark its end.
  if (iItem == m_adapter->getCount() - 1) {
    OnScroll(TRUE, SB_BOTTOM, 0);
    return;
  }
  // Puts the end of the item at the bottom of the list: with 30-pixel rows and a height of 100,
  // item 9 gives 300 - 100 = 200, and the row then fills the last 30 pixels.
  OnScroll(TRUE, SB_THUMBPOSITION, m_lvItemLocator->Item2Position(iItem + 1) - GetListRect().Height());
}

BOOL SMCListViewEx::ScrollToItem(int iItem, BOOL bVertical, BOOL bAlignTop) {
  if (iItem < 0 || !m_lvItemLocator) return FALSE;
  const int itemPos = m_lvItemLocator->Item2Position(iItem);
  const int itemHeight = m_lvItemLocator->GetItemHeight(iItem);
  const int pos = GetScrollPos(bVertical);
  const int extent = bVertical ? GetListRect().Height() : GetListRect().Width();
  // An item that is already wholly in view causes no scrolling. Otherwise its start is aligned
  // with the top, or its end including the divider with the bottom: offset 270, height 30, divider
  // 1 and extent 100 give 201.
  if (itemPos >= pos && itemPos + itemHeight <= pos + extent) return TRUE;
  int target = itemPos;
  if (!bAlignTop) target = itemPos + m_lvItemLocator->GetDividerSize() + itemHeight - extent;
  OnScroll(bVertical, SB_THUMBPOSITION, target);
  return TRUE;
}

// --- columns ---

int SMCListViewEx::InsertColumn(int nIndex, const wchar_t* text, int nWidth, LPARAM lParam) {
  if (!m_pHeader) return -1;
  const int index = m_pHeader->InsertItem(nIndex, text, nWidth, ST_NULL, lParam);
  UpdateScrollBar();
  return index;
}

BOOL SMCListViewEx::DeleteColumn(int nIndex) {
  if (!m_pHeader || !m_pHeader->DeleteItem(nIndex)) return FALSE;
  UpdateScrollBar();
  return TRUE;
}

BOOL SMCListViewEx::SetColumnVisible(int iColumn, BOOL bVisible) {
  if (!m_pHeader || iColumn < 0 || iColumn >= m_pHeader->GetItemCount()) return FALSE;
  m_pHeader->SetItemVisible(iColumn, bVisible);
  // The result is the column's visibility after the call, so hiding a column returns FALSE.
  return m_pHeader->IsItemVisible(iColumn);
}

BOOL SMCListViewEx::OnHeaderClick(EventArgs* pEvt) {
  HandlerScope scope(this);
  if (!m_adapter || !m_pHeader) return TRUE;
  const int n = m_pHeader->GetItemCount();
  // The adapter sees columns in display order, while the header numbers them by its own index;
  // display maps the first to the second. Header items 0, 1, 2 with orders 2, 0, 1 give display 1,
  // 2, 0, and a click on item 0 reaches OnSort as column 2.
  std::vector<UINT> flags(static_cast<size_t>(n));
  std::vector<int> display(static_cast<size_t>(n), -1);
  int column = -1;
  const int clicked = static_cast<EventHeaderClick*>(pEvt)->iItem;
  for (int i = 0; i < n; ++i) {
    SHDITEM item;
    item.mask = SHDI_SORTFLAG | SHDI_ORDER;
    m_pHeader->GetItem(i, &item);
    if (item.iOrder < 0 || item.iOrder >= n) continue;
    flags[item.iOrder] = item.stFlag;
    display[item.iOrder] = i;
    if (i == clicked) column = item.iOrder;
  }
  if (!m_adapter->OnSort(column, flags.data(), n)) return TRUE;
  // OnSort changes the flags in place; they are written back to the header through the same
  // mapping, and then the rows are reloaded in their new order.
  for (int o = 0; o < n; ++o) {
    if (display[o] < 0) continue;
    SHDITEM item;
    item.mask = SHDI_SORTFLAG;
    item.stFlag = static_cast<SHDSORTFLAG>(flags[o]);
    m_pHeader->SetItem(display[o], &item);
  }
  OnDataSetChanged();
  return TRUE;
}

BOOL SMCListViewEx::OnHeaderSizeChanging(EventArgs*) {
  RelayoutAfterHeaderChange();
  return TRUE;
}

BOOL SMCListViewEx::OnHeaderSwap(EventArgs*) {
  RelayoutAfterHeaderChange();
  return TRUE;
}

void SMCListViewEx::RelayoutAfterHeaderChange() {
  // Moving the header below can make it report a relayout, which leads back here.
  if (m_inHeaderChange) return;
  HandlerScope scope(this);
  m_inHeaderChange = true;
  UpdateScrollBar();
  UpdateHeaderCtrl();
  const int width = HeaderWidth();
  for (ItemInfo& info : m_lstItems) {
    // Column changes keep the row heights and do not call getView; the existing cells are just
    // moved.
    const int height = info.pItem->GetWindowRect().Height();
    info.pItem->Move(CRect(0, 0, width, height));
    PlaceColumns(info.pItem, height);
  }
  InvalidateRect(GetListRect());
  m_inHeaderChange = false;
}

// --- item container ---

void SMCListViewEx::OnItemSetCapture(SItemPanel* pItem, BOOL bCapture) {
  if (bCapture) {
    // The view takes the mouse capture on the row's behalf and remembers which row asked;
    // OnSetCursor prefers that row to the hovered one.
    SetCapture();
    m_itemCapture = pItem;
    return;
  }
  m_itemCapture = nullptr;
  if (!pItem) ReleaseCapture();
}

void SMCListViewEx::OnItemRequestRelayout(SItemPanel* pItem) { pItem->UpdateChildrenPosition(); }

void SMCListViewEx::ReleaseRowCapture() {
  if (!m_itemCapture) return;
  // Cleared before the release, so that a call back into this method returns at once.
  m_itemCapture = nullptr;
  ReleaseCapture();
}

// --- painting ---

void SMCListViewEx::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  // A pending invalidation is settled before drawing, because the loop below paints whatever
  // m_lstItems holds.
  if (m_bDataSetInvalidated) {
    m_bDataSetInvalidated = false;
    UpdateVisibleItems();
  }
  if (m_iFirstVisible != -1 && m_lvItemLocator) {
    CRect list = GetListRect();
    // Without the clip, a first row that is partly scrolled out would be drawn over the header.
    rt->PushClipRect(&list);
    CRect clip;
    rt->GetClipBox(&clip);
    const int divider = m_lvItemLocator->GetDividerSize();
    for (ItemInfo& info : m_lstItems) {
      CRect rc = RowRect(static_cast<int>(info.pItem->GetItemIndex()));
      CRect visible = rc & clip;
      if (!visible.IsRectEmpty()) info.pItem->Draw(rt, rc);
      if (divider > 0 && m_pSkinDivider) {
        CRect gap(rc.left, rc.bottom, rc.right, rc.bottom + divider);
        m_pSkinDivider->DrawByIndex(rt, gap, 0);
      }
    }
    rt->PopClip();
  }
  if (m_bBandActive) PaintBand(rt);
  else if (m_bSwapping && m_pHoverItem) PaintDropLine(rt);
  AfterPaint(rt, painter);
}

CRect SMCListViewEx::GetBandRect() const {
  CRect rc(m_ptBandStart, m_ptBandEnd);
  // The drag may run up or left: a start of 200,150 and an end of 50,40 become the rectangle from
  // 50,40 to 200,150.
  rc.NormalizeRect();
  return rc;
}

void SMCListViewEx::PaintBand(IRenderTarget* rt) {
  CRect B = GetBandRect();
  const CRect R = GetListRect();
  // Taken before the band is cut to the row area, since afterwards every side would seem to lie
  // inside it.
  const bool top = B.top >= R.top, bottom = B.bottom <= R.bottom;
  const bool left = B.left >= R.left, right = B.right <= R.right;
  B &= R;
  if (B.IsRectEmpty()) return;
  const BYTE k = static_cast<BYTE>(m_nDropBkAlpha & 0xFF);
  COLORREF fill = m_crDropBk;
  if (k != 255) {
    // Scales the fill's own alpha: 255 with k at 128 gives 127. The value 255 skips this, as the
    // shift by 8 would turn 255 into 254. The edges below keep the unscaled colour.
    const UINT a = (GetAValue(m_crDropBk) * static_cast<UINT>(k)) >> 8;
    fill = (m_crDropBk & 0x00FFFFFF) | (a << 24);
  }
  rt->FillSolidRect(&B, fill);
  // One-pixel edges, each only where the band does not run past the row area.
  if (top) rt->FillSolidRect(CRect(B.left, B.top, B.right, B.top + 1), m_crDropBk);
  if (bottom) rt->FillSolidRect(CRect(B.left + 1, B.bottom - 1, B.right - 1, B.bottom), m_crDropBk);
  if (left) rt->FillSolidRect(CRect(B.left, B.top, B.left + 1, B.bottom), m_crDropBk);
  if (right) rt->FillSolidRect(CRect(B.right - 1, B.top + 1, B.right, B.bottom - 1), m_crDropBk);
}

void SMCListViewEx::PaintDropLine(IRenderTarget* rt) {
  CRect rc;
  if (!OnItemGetRect(m_pHoverItem, rc)) return;
  if (m_bDropAbove) rc.bottom = rc.top + m_nDropLineHeight;
  else rc.top = rc.bottom - m_nDropLineHeight;
  rc &= GetClientRect();
  if (!rc.IsRectEmpty()) rt->FillSolidRect(&rc, m_crSwapLine);
}

// --- mouse ---

LRESULT SMCListViewEx::OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  LRESULT ignored = 0;
  // The scroll bars are the panel's: on Windows they are the non-client area, whose messages
  // never reach this handler; here they arrive as client messages.
  if (!m_adapter || (!m_bBandActive && !m_bSwapping && (HitBar(pt) >= 0 || m_dragBar >= 0))) {
    SPanel::ProcessSwndMessage(uMsg, wParam, lParam, ignored);
    return 0;
  }
  HandlerScope scope(this);
  AddRef();  // a handler may release the last other reference
  m_ptLastPointer = pt;
  CPoint rowPt = pt;
  // Held by reference, because the handlers called below may cause a layout that gives up the row.
  SAutoRefPtr<SItemPanel> hit = HitTest(rowPt);

  if (uMsg == WM_MOUSEMOVE && (wParam & MK_LBUTTON)) OnMoveWithLButton(pt, hit);
  bool done = false;
  if (uMsg == WM_LBUTTONDOWN) {
    // Both press times start afresh with every press, so an old one cannot start a drag.
    m_tmSelPress = 0;
    m_tmBandPress = 0;
    // 4 is MK_SHIFT, 8 is MK_CONTROL, and 1 more is the left button. The exact comparison sends
    // Shift and Ctrl together, 12 or 13, to the last branch, where OnLButtonDownEx ignores it.
    if (wParam == 4 || wParam == 5) {
      if (hit) {
        m_tmSelPress = TickNow();
        m_adapter->SelectRangeTo(static_cast<int>(hit->GetItemIndex()));
        m_adapter->OnSelectionChanged();
      }
      // A modified press is not passed on to the row, whose click would end in SetSel and reduce
      // the selection to that single row.
      done = true;
    } else if (wParam == 8 || wParam == 9) {
      if (hit) {
        m_tmSelPress = TickNow();
        const int index = static_cast<int>(hit->GetItemIndex());
        m_adapter->ToggleSelection(index);
        if (m_adapter->IsSelected(index)) hit->ModifyItemState(WndState_Check, 0);
        else hit->ModifyItemState(0, WndState_Check);
        hit->Invalidate();
        m_adapter->OnSelectionChanged();
      }
      done = true;
    } else {
      OnLButtonDownEx(wParam, pt, hit);
    }
  }
  if (!done) {
    RouteHover(uMsg, wParam, lParam, hit);
    SPanel::ProcessSwndMessage(uMsg, wParam, lParam, ignored);
    if (uMsg == WM_LBUTTONUP) {
      OnLButtonUpEx(wParam, pt, hit);
      SPanel::ProcessSwndMessage(uMsg, wParam, lParam, ignored);
    } else if (uMsg == WM_RBUTTONUP || uMsg == WM_MBUTTONUP) {
      SPanel::ProcessSwndMessage(uMsg, wParam, lParam, ignored);
    }
  }
  Release();
  return 0;
}

void SMCListViewEx::OnMoveWithLButton(CPoint pt, SItemPanel* hit) {
  const ULONGLONG now = TickNow();
  if (m_tmSelPress && now - m_tmSelPress > kDragDelayMs && m_bCanSwapItem) m_bSwapping = TRUE;
  if (m_tmBandPress && now - m_tmBandPress > kDragDelayMs && hit) m_adapter->OnDragHover(static_cast<int>(hit->GetItemIndex()));
  if (m_bBandActive) {
    m_bAutoScrollUp = m_bAutoScrollDown = FALSE;
    CRect old = GetBandRect();
    // One pixel more on each side, for the old and the new band alike, so that the edge lines are
    // repainted too.
    old.InflateRect(1, 1);
    InvalidateRect(old);
    m_ptBandEnd = pt;
    CRect now_ = GetBandRect();
    now_.InflateRect(1, 1);
    InvalidateRect(now_);
    CRect R = GetWindowRect();
    R.top += GetHeaderHeight();
    if (hit) {
      ExtendTo(hit);
    } else {
      // The pointer may be beside the columns but level with a row, so the row is looked for at
      // the x where the band began.
      CPoint probe(m_ptBandStart.x, pt.y);
      if (SItemPanel* row = HitTest(probe)) ExtendTo(row);
      if (pt.y < R.top) m_bAutoScrollUp = TRUE;
      else if (pt.y > R.bottom) m_bAutoScrollDown = TRUE;
    }
    // The timer starts with the first move of a band and runs until it ends; its ticks scroll when
    // one of the direction flags is set.
    if (!m_bAutoScrollTimer) {
      SetTimer(LV_AUTOSCROLL_TIMER, kAutoScrollMs);
      m_bAutoScrollTimer = TRUE;
    }
    return;
  }
  if (!m_bSwapping) return;
  m_bMoved = TRUE;
  if (!hit) return;
  CRect rc;
  OnItemGetRect(hit, rc);
  // The upper half of a row means dropping above it: for a row at 100 with height 30, y 114 is
  // above and 115 is below.
  m_bDropAbove = pt.y < rc.top + rc.Height() / 2;
  hit->Invalidate();
  Invalidate();  // the drop line may leave another row
  const CRect client = GetClientRect();
  if (rc.bottom >= client.bottom) OnScroll(TRUE, SB_LINEDOWN, 0);
  else if (rc.top <= client.top + GetHeaderHeight()) OnScroll(TRUE, SB_LINEUP, 0);
}

void SMCListViewEx::OnLButtonDownEx(WPARAM wParam, CPoint pt, SItemPanel* hit) {
  if (wParam != MK_LBUTTON) return;
  // A press on a selected row leaves the selection alone, since it may begin a drag of all
  // selected rows. Whether it does is decided in OnMoveWithLButton, once the delay has passed.
  if (hit && m_adapter->IsSelected(static_cast<int>(hit->GetItemIndex())) && m_bCanSwapItem) {
    m_bSwapping = FALSE;
    m_bMoved = FALSE;
    m_tmSelPress = TickNow();
    m_pressedRow = hit;
    return;
  }
  // Clearing the selection makes the press count as a change when RouteHover forwards it and the
  // row reports it to OnItemClick, which ignores an index equal to m_iSelItem.
  if (hit) SetSel(-1);
  m_ptBandStart = m_ptBandEnd = pt;
  m_bBandActive = TRUE;
  m_adapter->BeginSelection(hit ? static_cast<int>(hit->GetItemIndex()) : -1);
  if (hit) m_tmBandPress = TickNow();
}

void SMCListViewEx::RouteHover(UINT uMsg, WPARAM wParam, LPARAM lParam, SItemPanel* hit) {
  if (hit != m_pHoverItem) {
    if (m_pHoverItem) {
      m_pHoverItem->OnFrameMouseLeave();
      m_pHoverItem->SSendMessage(WM_MOUSELEAVE);
      m_pHoverItem->Invalidate();
    }
    m_pHoverItem = hit;
    if (hit) {
      CRect rc;
      OnItemGetRect(hit, rc);
      // The hover message carries row coordinates, so the row's offset in the view is subtracted.
      hit->SSendMessage(WM_MOUSEHOVER, wParam, MAKELPARAM(GET_X_LPARAM(lParam) - rc.left, GET_Y_LPARAM(lParam) - rc.top));
      hit->Invalidate();
    }
  }
  if (m_pHoverItem) {
    // Rows get no mouse events during a drag of rows. The temporary reference keeps the row alive
    // while its own handler runs.
    if (!m_bSwapping) SAutoRefPtr<SItemPanel>(m_pHoverItem)->DoFrameEvent(uMsg, wParam, lParam);
    return;
  }
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_MBUTTONDOWN) SetSel(-1);
}

void SMCListViewEx::OnLButtonUpEx(WPARAM wParam, CPoint pt, SItemPanel* hit) {
  m_tmBandPress = 0;
  if (!(wParam & (MK_SHIFT | MK_CONTROL))) m_tmSelPress = 0;
  if (m_bSwapping) {
    int target = -1;
    if (hit) {
      const int index = static_cast<int>(hit->GetItemIndex());
      if (!m_bMoved) {
        // The click the drag held back.
        hit->DoFrameEvent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        hit->DoFrameEvent(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
      }
      // The target is an insertion position: on row 4 the upper half gives 4 and the lower half 5.
      // It stays -1 when the button is released outside the rows.
      target = index + (m_bDropAbove ? 0 : 1);
    }
    // Cleared before the adapter is told, so that a layout or repaint started by the drop no
    // longer sees a drag.
    m_bSwapping = FALSE;
    m_adapter->OnDropRows(target);
  }
  // The row pressed before a drag got its button-down: give it the release too, outside
  // itself, so its pushed child lets go without firing a command.
  if (SAutoRefPtr<SItemPanel> pressed = m_pressedRow) {
    m_pressedRow = nullptr;
    if (m_bMoved) {
      CRect rc;
      OnItemGetRect(pressed, rc);
      pressed->DoFrameEvent(WM_LBUTTONUP, 0, MAKELPARAM(rc.left - 1, rc.top - 1));
    }
  }
  m_bMoved = FALSE;
  if (m_bBandActive) EndBand();
  if (m_pHoverItem) m_pHoverItem->Invalidate();
  ReleaseRowCapture();
}

void SMCListViewEx::ExtendTo(SItemPanel* row) {
  if (row) m_adapter->ExtendSelection(static_cast<int>(row->GetItemIndex()));
}

void SMCListViewEx::EndBand() {
  m_bBandActive = FALSE;
  StopAutoScroll();
  CRect rc = GetBandRect();
  rc.InflateRect(1, 1);
  InvalidateRect(rc);
  // The adapter hears of the finished selection here, once per band, and not from ExtendTo on each
  // move.
  m_adapter->OnSelectionChanged();
}

void SMCListViewEx::StopAutoScroll() {
  if (m_bAutoScrollTimer) KillTimer(LV_AUTOSCROLL_TIMER);
  m_bAutoScrollTimer = FALSE;
  m_bAutoScrollUp = m_bAutoScrollDown = FALSE;
}

void SMCListViewEx::EndPointerStates() {
  // Used when focus is lost. A drag of rows is abandoned without OnDropRows, whereas a band is
  // ended normally and keeps what it has selected.
  m_bSwapping = FALSE;
  if (m_bBandActive && m_adapter) EndBand();
  m_bBandActive = FALSE;
  StopAutoScroll();
  if (SAutoRefPtr<SItemPanel> pressed = m_pressedRow) {
    m_pressedRow = nullptr;
    CRect rc;
    OnItemGetRect(pressed, rc);
    pressed->DoFrameEvent(WM_LBUTTONUP, 0, MAKELPARAM(rc.left - 1, rc.top - 1));
  }
  m_bMoved = FALSE;
  m_tmSelPress = m_tmBandPress = 0;
  ReleaseRowCapture();
}

void SMCListViewEx::OnTimer(char cTimerID) {
  if (cTimerID != LV_AUTOSCROLL_TIMER) {
    SetMsgHandled(FALSE);
    return;
  }
  HandlerScope scope(this);
  // OnScroll also extends the band's selection, so it goes on growing while the pointer rests
  // outside the rows.
  if (m_bAutoScrollDown) OnScroll(TRUE, SB_LINEDOWN, 0);
  if (m_bAutoScrollUp) OnScroll(TRUE, SB_LINEUP, 0);
}

BOOL SMCListViewEx::OnScroll(BOOL bVertical, UINT uCode, int nPos) {
  const int before = GetScrollPos(bVertical);
  SPanel::OnScroll(bVertical, uCode, nPos);
  // Comparing positions shows whether the view really moved, which is also the return value. At
  // the end of the range nothing moves, but an active band may still have to take in the rows at
  // the edge.
  const int after = GetScrollPos(bVertical);
  if (before == after) {
    if (bVertical) FollowBandAfterScroll(FALSE);
    return FALSE;
  }
  if (bVertical) {
    // The rows are rebuilt before the band looks for the one under the pointer; otherwise it would
    // find a row of the old position. The band start then moves with the content: scrolling from
    // 60 to 90 turns y 200 into 170.
    UpdateVisibleItems();
    if (m_bBandActive) {
      FollowBandAfterScroll(TRUE);
      m_ptBandStart.y += before - after;  // the band stays anchored to its first row
    }
  } else {
    // Rows take their horizontal offset from RowRect when drawn, so the header is the one thing to
    // move.
    UpdateHeaderCtrl();
  }
  if (uCode == SB_THUMBTRACK) Invalidate();
  return TRUE;
}

void SMCListViewEx::FollowBandAfterScroll(BOOL changed) {
  if (!m_bBandActive || !m_adapter) return;
  // Uses the last pointer position because a scroll from the timer or a key brings no mouse
  // position of its own.
  CPoint P(m_ptBandStart.x, m_ptLastPointer.y);
  CPoint probe = P;
  SItemPanel* row = HitTest(probe);
  const int rowsTop = GetWindowRect().top + GetHeaderHeight();
  if (changed) {
    // After a real scroll, a pointer outside the rows selects up to the first or last row now in
    // view, depending on the side it is on.
    if (!row) row = P.y < rowsTop ? FirstVisibleRow() : LastVisibleRow();
    ExtendTo(row);
    return;
  }
  if (row) {
    ExtendTo(row);
    return;
  }
  // Without a scroll, a pointer above the rows changes nothing. Below them the selection grows to
  // the last row in view, provided it is not empty and does not begin with -1.
  if (P.y < rowsTop) return;
  const McSelection& sel = m_adapter->GetSelection();
  if (!sel.empty() && sel.front() != -1 && LastVisibleRow()) ExtendTo(LastVisibleRow());
}

BOOL SMCListViewEx::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  HandlerScope scope(this);
  // The selected row is offered the wheel first, so that a control inside it can scroll; if it
  // declines or is out of view, the list scrolls.
  if (SItemPanel* row = GetItemPanel(m_iSelItem)) {
    if (row->DoFrameEvent(WM_MOUSEWHEEL, MAKEWPARAM(nFlags, zDelta), MAKELPARAM(pt.x, pt.y))) return TRUE;
  }
  return SPanel::OnMouseWheel(nFlags, zDelta, pt);
}

void SMCListViewEx::OnMouseLeave() {
  SPanel::OnMouseLeave();
  if (!m_pHoverItem) return;
  SAutoRefPtr<SItemPanel> row = m_pHoverItem;
  // Cleared before the leave messages, with the local reference keeping the row alive, so that
  // handlers no longer find it as the hovered row.
  m_pHoverItem = nullptr;
  row->OnFrameMouseLeave();
  row->SSendMessage(WM_MOUSELEAVE);
  row->Invalidate();
}

BOOL SMCListViewEx::OnSetCursor(const CPoint& pt) {
  SItemPanel* row = m_itemCapture ? m_itemCapture : m_pHoverItem;
  if (row) {
    CRect rc;
    OnItemGetRect(row, rc);
    const CPoint local(pt.x - rc.left, pt.y - rc.top);
    SWindow* child = SWindowMgr::GetWindow(row->SwndFromPointInRow(local));
    if (child && child->OnSetCursor(local)) return TRUE;
  }
  return SPanel::OnSetCursor(pt);
}

BOOL SMCListViewEx::UpdateToolTip(CPoint pt, SwndToolTipInfo& tipInfo) {
  // The row under the point itself: the host asks before the move reaches the view, so the
  // view's hover row may still be the previous one.
  CPoint local = pt;
  SItemPanel* row = HitTest(local);
  if (!row) return SPanel::UpdateToolTip(pt, tipInfo);
  CRect rc;
  OnItemGetRect(row, rc);
  SWindow* child = SWindowMgr::GetWindow(row->SwndFromPointInRow(local));
  // A row's texts take no input but carry tips (the full name of a shortened one).
  SWindow* text = SWindowMgr::GetWindow(row->SwndFromPoint(local, TRUE));
  if (text && text != child && text->UpdateToolTip(local, tipInfo)) child = text;
  else if (!child || !child->UpdateToolTip(local, tipInfo)) return FALSE;
  // The child reports its rectangle in row coordinates; the host needs it in the view's.
  tipInfo.rcTarget.OffsetRect(rc.left, rc.top);
  return TRUE;
}

UINT SMCListViewEx::OnGetDlgCode() const {
  if (m_bWantTab) return SC_WANTALLKEYS;
  return SC_WANTARROWS | SC_WANTSYSKEY;
}

// --- keys and focus ---

void SMCListViewEx::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!m_adapter) {
    SetMsgHandled(FALSE);
    return;
  }
  HandlerScope scope(this);
  if (m_bWantTab) {
    if (SItemPanel* row = GetItemPanel(m_iSelItem)) {
      // The focused child of the selected row gets the key first, or the row itself when no child
      // has focus. An unhandled key goes on to list navigation.
      SWindow* target = SWindowMgr::GetWindow(row->GetFocus());
      BOOL handled = FALSE;
      (target ? target : row)->SSendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags), &handled);
      if (handled) return;
    }
  }
  if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
    if (m_pOwner) m_pOwner->SSendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
    else SetMsgHandled(FALSE);  // the host's own Esc and Enter handling
    return;
  }
  const int count = m_adapter->getCount();
  // -1 means no move. Down with nothing selected goes from -1 to item 0, while Up on item 0 and
  // Down on the last item change nothing.
  int target = -1;
  // Scrolls first and then picks the row now at the edge, so the new selection follows the page
  // just shown; an empty list gives -1.
  auto byBar = [&](UINT code, bool first) {
    OnScroll(TRUE, code, 0);
    SItemPanel* row = first ? FirstVisibleRow() : LastVisibleRow();
    return row ? static_cast<int>(row->GetItemIndex()) : -1;
  };
  switch (nChar) {
    case VK_DOWN: target = m_iSelItem < count - 1 ? m_iSelItem + 1 : -1; break;
    case VK_UP: target = m_iSelItem > 0 ? m_iSelItem - 1 : -1; break;
    case VK_PRIOR: target = byBar(SB_PAGEUP, true); break;
    case VK_NEXT: target = byBar(SB_PAGEDOWN, false); break;
    case VK_HOME: target = byBar(SB_TOP, true); break;
    case VK_END: target = byBar(SB_BOTTOM, false); break;
    default: return;
  }
  if (target == -1) return;
  // Done before SetSel, so that the target has a panel whose state can be updated; it also brings
  // a partly cut edge row fully into view.
  EnsureVisible(target);
  SetSel(target);
}

LRESULT SMCListViewEx::OnKeyEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Key-down is left to OnKeyDown, which does its own forwarding; other key messages go to the
  // selected row.
  SItemPanel* row = uMsg == WM_KEYDOWN ? nullptr : GetItemPanel(m_iSelItem);
  if (!row) {
    SetMsgHandled(FALSE);
    return 0;
  }
  HandlerScope scope(this);
  SWindow* target = SWindowMgr::GetWindow(row->GetFocus());
  BOOL handled = FALSE;
  LRESULT result = (target ? target : row)->SSendMessage(uMsg, wParam, lParam, &handled);
  SetMsgHandled(handled);
  return result;
}

void SMCListViewEx::OnSetFocus(SWND wndOld) {
  SPanel::OnSetFocus(wndOld);
  SItemPanel* row = GetItemPanel(m_iSelItem);
  // Taking the value out of the field means a remembered child is tried at most once, even when
  // the row is out of view now.
  const SWND stored = std::exchange(m_rowFocusStored, 0);
  SWindow* child = SWindowMgr::GetWindow(stored);
  // Only while the same row still holds that child (rows are recycled for other items).
  if (row && child && child->IsDescendant(row)) row->OnSetSwndFocus(stored);
}

void SMCListViewEx::OnKillFocus(SWND wndFocus) {
  SPanel::OnKillFocus(wndFocus);
  EndPointerStates();
  if (SItemPanel* row = GetItemPanel(m_iSelItem)) {
    // Read before the focus is cleared, so that OnSetFocus can give it back to the same child.
    m_rowFocusStored = row->GetFocus();
    row->OnSetSwndFocus(0);
  }
}

void SMCListViewEx::OnSize(UINT nType, CSize size) {
  SetMsgHandled(FALSE);
  HandlerScope scope(this);
  UpdateScrollBar();
  UpdateHeaderCtrl();
  if (!m_lvItemLocator) return;
  const int width = HeaderWidth();
  for (ItemInfo& info : m_lstItems)
    info.pItem->Move(CRect(0, 0, width, m_lvItemLocator->GetItemHeight(static_cast<int>(info.pItem->GetItemIndex()))));
  UpdateVisibleItems();
}

void SMCListViewEx::OnDestroy() {
  m_observer->Detach();
  if (m_adapter) m_adapter->unregisterDataSetObserver(m_observer);
  // Handlers that run after this see no adapter and return early, and the destructor's own
  // clean-up finds no rows left.
  m_adapter = nullptr;
  StopAutoScroll();
  DestroyAllRows();
  SetMsgHandled(FALSE);
}

// --- scale, colour, attributes ---

void SMCListViewEx::OnScaleChanged(int scale) {
  if (m_lvItemLocator) m_lvItemLocator->SetScale(scale);
  for (ItemInfo& info : m_lstItems) info.pItem->SSendMessage(UM_SETSCALE, scale);
  // Pooled rows are told as well, or they would come back into view at the old scale.
  for (auto& bin : m_itemRecycle)
    for (auto& row : bin) row->SSendMessage(UM_SETSCALE, scale);
  SPanel::OnScaleChanged(scale);
  // Skins are fetched per scale, which is why the name is kept beside the pointer.
  if (!m_strDividerSkin.IsEmpty()) m_pSkinDivider = GETSKIN(m_strDividerSkin, scale);
  if (m_pHeader) {
    SStringW pos;
    pos.Format(L"0,0,-0,%dpx", GetHeaderHeight());  // pixels already: the default unit may be dp
    m_pHeader->SetAttribute(SStringW(L"pos"), pos, TRUE);
  }
  OnDataSetChanged();
}

void SMCListViewEx::OnColorize(COLORREF cr) {
  SPanel::OnColorize(cr);
  // Pooled rows are not told here: LayoutVisibleItemsOnce sends m_crColorize to each row it shows.
  for (ItemInfo& info : m_lstItems) info.pItem->SSendMessage(UM_SETCOLORIZE, cr);
}

HRESULT SMCListViewEx::OnAttrDividerSkin(const SStringW& value, BOOL loading) {
  m_strDividerSkin = value;
  m_pSkinDivider = value.IsEmpty() ? nullptr : GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SMCListViewEx::OnAttrColorSwapLine(const SStringW& value, BOOL) {
  // An empty value is refused and the present colour stays.
  if (value.IsEmpty()) return E_INVALIDARG;
  m_crSwapLine = ParseColor(value);
  return S_FALSE;
}

HRESULT SMCListViewEx::OnAttrColorDropBk(const SStringW& value, BOOL) {
  if (value.IsEmpty()) return E_INVALIDARG;
  m_crDropBk = ParseColor(value);
  return S_FALSE;
}

}  // namespace SOUI
