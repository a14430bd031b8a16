#pragma once
// "listview": a vertical list of rows (SItemPanel) filled by an adapter (ILvAdapter) from the
// layout's "template" child. Only the visible rows exist; rows scrolled out go to a bin per
// view type and are filled again for other items. "itemHeight" on the template gives fixed
// rows (SListViewItemLocatorFix); without it rows are measured (SListViewItemLocatorFlex,
// "defHeight" until measured). A press on a row selects it: EventLVSelChanging (15100, may
// be cancelled), then EventLVSelChanged (15101).

#include <list>
#include <vector>

#include "soui/SAdapterBase.h"
#include "soui/SItemPanel.h"
#include "soui/SListViewItemLocator.h"
#include "soui/SPanel.h"

namespace SOUI {

class SListView : public SPanel, protected IItemContainer {
  SOUI_CLASS_NAME(SListView, SPanel, L"listview")

 public:
  SListView();
  ~SListView() override;

  // FALSE before the children (the template) were created.
  BOOL SetAdapter(ILvAdapter* adapter);
  ILvAdapter* GetAdapter() const { return m_adapter; }
  IListViewItemLocator* GetItemLocator() const { return m_lvItemLocator; }
  void SetItemLocator(IListViewItemLocator* locator);
  void EnsureVisible(int iItem);
  // Selects from code; with notify, the selection events fire as for a click.
  void SetSel(int iItem, BOOL bNotify = FALSE);
  int GetSel() const { return m_iSelItem; }
  // The visible row at pt; pt becomes relative to it.
  SItemPanel* HitTest(CPoint& pt) const;
  SItemPanel* GetItemPanel(int iItem) const;
  int GetVisibleRowCount() const { return static_cast<int>(m_lstItems.size()); }

  void onDataSetChanged();
  void onDataSetInvalidated();
  void onItemDataChanged(int iItem);

  BOOL OnScroll(BOOL bVertical, UINT uCode, int nPos) override;
  void UpdateChildrenPosition() override;
  // Where the rows show (host coordinates): the client rectangle here.
  virtual CRect GetListRect() const { return GetClientRect(); }

 protected:
  // The rows' width; after a row is filled and sized, subclasses may arrange it.
  virtual int GetRowWidth() const { return GetListRect().Width(); }
  virtual void OnRowFilled(SItemPanel* pItem, int iItem) {}
  struct ItemInfo {
    SAutoRefPtr<SItemPanel> pItem;
    int nType;
  };

  BOOL CreateChildren(pugi::xml_node node) override;
  void UpdateVisibleItems();
  void UpdateScrollBar();
  SAutoRefPtr<SItemPanel> TakeRow(int type);
  void RecycleAll();
  BOOL OnItemClick(EventArgs* evt);

  // IItemContainer
  void OnItemSetCapture(SItemPanel* pItem, BOOL bCapture) override;
  BOOL OnItemGetRect(const SItemPanel* pItem, CRect& rcItem) const override;
  BOOL IsItemRedrawDelay() const override { return TRUE; }
  void OnItemRequestRelayout(SItemPanel* pItem) override;

  void OnPaint(IRenderTarget* rt);
  LRESULT OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnMouseLeave();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  UINT OnGetDlgCode() const override { return SC_WANTARROWS; }
  void OnScaleChanged(int scale) override;
  int GetScrollLineSize(BOOL bVertical) override;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MESSAGE_RANGE_HANDLER_EX(WM_MOUSEMOVE, WM_MBUTTONDBLCLK, OnMouseEvent)
    MSG_WM_MOUSELEAVE(OnMouseLeave)
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()

  SAutoRefPtr<ILvAdapter> m_adapter;
  SAutoRefPtr<ILvDataSetObserver> m_observer;
  SAutoRefPtr<IListViewItemLocator> m_lvItemLocator;
  pugi::xml_document m_xmlTemplate;
  std::list<ItemInfo> m_lstItems;  // visible rows, top to bottom
  int m_iFirstVisible = -1;
  std::vector<std::list<SAutoRefPtr<SItemPanel>>> m_itemRecycle;  // idle rows by view type
  int m_iSelItem = -1;
  SItemPanel* m_pHoverItem = nullptr;
  SItemPanel* m_itemCapture = nullptr;
  bool m_updating = false;
};

}  // namespace SOUI
