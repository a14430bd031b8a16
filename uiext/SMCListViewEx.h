#pragma once
// "mclistviewex": the program's multi-column list view. Rows are item panels built from the
// layout's "template" and filled by an IMcAdapterEx; the first "header" child gives the
// columns, and each row's child named after a column's GetColumnName sits under it. Only the
// visible rows exist; rows scrolled out wait in a bin per view type.
//
// Pointer input: click, Ctrl+click (toggle), Shift+click (range) and a rubber band dragged
// with the left button (auto-scrolling above and below the rows) go to the adapter's
// selection model; with "canSwapItem" selected rows can be dragged to another place, with a
// drop line. "hscrollshow"/"vscrollshow" 0 keep a bar from ever showing.
//
// SetAdapter must not be called from inside the view's own handlers (mouse, keys, row or
// header events, adapter notifications): it destroys the rows those handlers run on. Debug
// builds assert it.

#include <list>
#include <vector>

#include "soui/SHeaderCtrl.h"
#include "soui/SItemPanel.h"
#include "soui/SListViewItemLocator.h"
#include "soui/SPanel.h"
#include "uiext/IMcAdapterEx.h"

namespace SOUI {

class SMCListViewEx;

// Registered with the view's adapter; forwards the notifications to the view while it lives.
class SMCListViewDataSetObserverEx : public TObjRefImpl<ILvDataSetObserver> {
 public:
  explicit SMCListViewDataSetObserverEx(SMCListViewEx* view) : m_view(view) {}
  void onChanged() override;
  void onInvalidated() override;
  // The whole view is refreshed, not only that item.
  void OnItemChanged(int iItem) override;
  // The view is going: later notifications do nothing.
  void Detach() { m_view = nullptr; }

 private:
  SMCListViewEx* m_view;
};

class SMCListViewEx : public SPanel, protected IItemContainer {
  SOUI_CLASS_NAME(SMCListViewEx, SPanel, L"mclistviewex")

 public:
  // The band's auto-scroll timer, every kAutoScrollMs.
  static constexpr char LV_AUTOSCROLL_TIMER = 110;
  static constexpr UINT kAutoScrollMs = 10;
  // A press on a selected row becomes a drag, a band press a hover report, after this long.
  static constexpr ULONGLONG kDragDelayMs = 100;

  SMCListViewEx();
  ~SMCListViewEx() override;

  // False before the children (template, header) were created.
  BOOL SetAdapter(IMcAdapterEx* adapter);
  IMcAdapterEx* GetAdapter() const { return m_adapter; }
  IListViewItemLocator* GetItemLocator() const { return m_lvItemLocator; }
  void SetItemLocator(IListViewItemLocator* locator);
  SHeaderCtrl* GetHeaderCtrl() const { return m_pHeader; }

  // The current item (-1 none); selects it alone in the adapter and fires the selection events.
  void SetSel(int iItem);
  int GetSel() const { return m_iSelItem; }
  void EnsureVisible(int iItem);
  BOOL ScrollToItem(int iItem, BOOL bVertical, BOOL bAlignTop);

  int InsertColumn(int nIndex, const wchar_t* text, int nWidth, LPARAM lParam);
  BOOL DeleteColumn(int nIndex);
  int GetColumnCount() const { return m_pHeader ? m_pHeader->GetItemCount() : 0; }
  BOOL SetColumnVisible(int iColumn, BOOL bVisible);

  int GetHeaderHeight() const { return m_nHeaderHeight.toPixelSize(GetScale()); }
  // The client rectangle below the header.
  CRect GetListRect() const;
  // The visible row at pt (host coordinates below the header); pt becomes relative to it.
  SItemPanel* HitTest(CPoint& pt) const;
  SItemPanel* GetItemPanel(int iItem) const;
  int GetFirstVisibleIndex() const { return m_iFirstVisible; }
  int GetVisibleRowCount() const { return static_cast<int>(m_lstItems.size()); }
  // Refills a visible item (fixed rows) or lays the visible rows out again (measured rows).
  void OnItemDataChanged(int iItem);

  void OnDataSetChanged();
  void OnDataSetInvalidated();

  // Pointer state, for the tests and the paint.
  BOOL IsBandActive() const { return m_bBandActive; }
  BOOL IsSwapping() const { return m_bSwapping; }
  BOOL IsAutoScrollRunning() const { return m_bAutoScrollTimer; }
  CRect GetBandRect() const;

  BOOL OnScroll(BOOL bVertical, UINT uCode, int nPos) override;
  void UpdateChildrenPosition() override;
  BOOL UpdateToolTip(CPoint pt, SwndToolTipInfo& tipInfo) override;
  BOOL OnSetCursor(const CPoint& pt) override;
  UINT OnGetDlgCode() const override;

 protected:
  struct ItemInfo {
    SAutoRefPtr<SItemPanel> pItem;
    int nType;
  };

  // The millisecond clock of the press times (GetTickCount64); tests step it.
  virtual ULONGLONG TickNow() const;

  BOOL CreateChildren(pugi::xml_node node) override;
  SWindow* CreateChildByName(const wchar_t* name) override;
  void OnScaleChanged(int scale) override;
  void OnColorize(COLORREF cr) override;
  int GetScrollLineSize(BOOL bVertical) override;

  // IItemContainer
  void OnItemSetCapture(SItemPanel* pItem, BOOL bCapture) override;
  BOOL OnItemGetRect(const SItemPanel* pItem, CRect& rcItem) const override;
  BOOL IsItemRedrawDelay() const override { return TRUE; }
  void OnItemRequestRelayout(SItemPanel* pItem) override;

  void UpdateScrollBar();
  void UpdateHeaderCtrl();
  void UpdateVisibleItems();
  // One pass of UpdateVisibleItems; false when measured rows changed the total height.
  bool LayoutVisibleItemsOnce();
  void PlaceColumns(SItemPanel* pItem, int rowHeight);
  SAutoRefPtr<SItemPanel> TakeRow(int type);
  void RecycleRow(ItemInfo& info);
  void DestroyAllRows();
  CRect RowRect(int iItem) const;
  int HeaderWidth() const { return m_pHeader ? m_pHeader->GetTotalWidth() : 0; }

  // Pointer handling.
  void OnLButtonDownEx(WPARAM wParam, CPoint pt, SItemPanel* hit);
  void OnLButtonUpEx(WPARAM wParam, CPoint pt, SItemPanel* hit);
  void OnMoveWithLButton(CPoint pt, SItemPanel* hit);
  void RouteHover(UINT uMsg, WPARAM wParam, LPARAM lParam, SItemPanel* hit);
  void FollowBandAfterScroll(BOOL changed);
  void EndBand();
  void StopAutoScroll();
  void EndPointerStates();
  void ReleaseRowCapture();
  void ExtendTo(SItemPanel* row);
  SItemPanel* FirstVisibleRow() const;
  SItemPanel* LastVisibleRow() const;
  void PaintBand(IRenderTarget* rt);
  void PaintDropLine(IRenderTarget* rt);

  // Message handlers.
  void OnPaint(IRenderTarget* rt);
  void OnSize(UINT nType, CSize size);
  LRESULT OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnMouseLeave();
  void OnTimer(char cTimerID);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  LRESULT OnKeyEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnSetFocus(SWND wndOld);
  void OnKillFocus(SWND wndFocus);
  void OnDestroy();

  // Event handlers.
  BOOL OnItemClick(EventArgs* pEvt);
  BOOL OnHeaderClick(EventArgs* pEvt);
  BOOL OnHeaderSizeChanging(EventArgs* pEvt);
  BOOL OnHeaderSwap(EventArgs* pEvt);
  void RelayoutAfterHeaderChange();

  HRESULT OnAttrDividerSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrColorSwapLine(const SStringW& value, BOOL loading);
  HRESULT OnAttrColorDropBk(const SStringW& value, BOOL loading);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_SIZE(OnSize)
    MSG_WM_MOUSEWHEEL(OnMouseWheel)
    MSG_WM_MOUSELEAVE(OnMouseLeave)
    MESSAGE_RANGE_HANDLER_EX(WM_MOUSEMOVE, 0x20E, OnMouseEvent)
    MSG_WM_TIMER_EX(OnTimer)
    MSG_WM_KEYDOWN(OnKeyDown)
    MESSAGE_RANGE_HANDLER_EX(WM_KEYFIRST, WM_KEYLAST, OnKeyEvent)
    MESSAGE_RANGE_HANDLER_EX(0x10D, 0x10F, OnKeyEvent)
    MESSAGE_HANDLER_EX(WM_IME_CHAR, OnKeyEvent)
    MESSAGE_HANDLER_EX(0x0288, OnKeyEvent)  // WM_IME_REQUEST
    MSG_WM_SETFOCUS_EX(OnSetFocus)
    MSG_WM_KILLFOCUS_EX(OnKillFocus)
    MSG_WM_DESTROY(OnDestroy)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_LAYOUTSIZE(L"headerHeight", m_nHeaderHeight, FALSE)
    ATTR_INT(L"hotTrack", m_bHotTrack, FALSE)
    ATTR_CUSTOM(L"dividerSkin", OnAttrDividerSkin)
    ATTR_LAYOUTSIZE(L"dividerSize", m_nDividerSize, FALSE)
    ATTR_INT(L"wantTab", m_bWantTab, FALSE)
    ATTR_INT(L"canSwapItem", m_bCanSwapItem, FALSE)
    ATTR_CUSTOM(L"colorSwapLine", OnAttrColorSwapLine)
    ATTR_CUSTOM(L"colorDropBk", OnAttrColorDropBk)
    ATTR_INT(L"dropBkAlpha", m_nDropBkAlpha, FALSE)
    ATTR_BOOL(L"hscrollshow", m_bHScrollShow, FALSE)
    ATTR_BOOL(L"vscrollshow", m_bVScrollShow, FALSE)
    ATTR_INT(L"droplineheight", m_nDropLineHeight, TRUE)
  SOUI_ATTRS_END()

  SAutoRefPtr<IMcAdapterEx> m_adapter;
  SAutoRefPtr<SMCListViewDataSetObserverEx> m_observer;
  SAutoRefPtr<IListViewItemLocator> m_lvItemLocator;
  int m_iFirstVisible { -1 };
  std::list<ItemInfo> m_lstItems;  // visible rows, top to bottom
  SItemPanel* m_itemCapture { nullptr };  // the row that asked for the capture (held by the lists)
  CPoint m_ptBandStart;
  CPoint m_ptBandEnd;
  CPoint m_ptLastPointer;  // of the last mouse message; the band follows it when the view scrolls
  BOOL m_bBandActive { FALSE };
  BOOL m_bSwapping { FALSE };
  BOOL m_bMoved { FALSE };
  BOOL m_bDropAbove { FALSE };
  int m_iSelItem { -1 };
  SItemPanel* m_pHoverItem { nullptr };  // held by the lists
  // The row a pending drag was pressed on: it gets its button-up after the drag.
  SAutoRefPtr<SItemPanel> m_pressedRow;
  COLORREF m_crSwapLine { 0xFF000000 };
  COLORREF m_crDropBk { 0x00FF0000 };
  BOOL m_bAutoScrollUp { FALSE };
  BOOL m_bAutoScrollDown { FALSE };
  std::vector<std::list<SAutoRefPtr<SItemPanel>>> m_itemRecycle;  // idle rows by view type
  pugi::xml_document m_xmlTemplate;
  SStringW m_strDividerSkin;
  ISkinObj* m_pSkinDivider { nullptr };  // borrowed from the skin pools
  SLayoutSize m_nDividerSize { 0.0f, SLayoutSize::px };
  int m_bWantTab { 0 };
  bool m_bDataSetInvalidated { true };
  int m_bCanSwapItem { 1 };
  int m_nDropBkAlpha { 88 };
  BOOL m_bHScrollShow { TRUE };
  BOOL m_bVScrollShow { TRUE };
  ULONGLONG m_tmSelPress { 0 };   // press on a selected row (with a modifier or for a drag)
  ULONGLONG m_tmBandPress { 0 };  // press that began a band on a row
  SHeaderCtrl* m_pHeader { nullptr };  // a child, owned by the tree
  SLayoutSize m_nHeaderHeight { 0.0f, SLayoutSize::px };
  int m_bHotTrack { 0 };
  BOOL m_bAutoScrollTimer { FALSE };
  int m_nDropLineHeight { 1 };
  SWND m_rowFocusStored { 0 };  // the current row's focused child while the view has no focus

  // Guards the layout against the header's own relayout events and the observer against
  // notifications sent from inside a layout pass.
  bool m_inLayout { false };
  bool m_inHeaderChange { false };
  // Depth of the view's own handlers; SetAdapter asserts it is 0.
  int m_handlerDepth { 0 };
  struct HandlerScope {
    explicit HandlerScope(SMCListViewEx* view) : m_view(view) { ++m_view->m_handlerDepth; }
    ~HandlerScope() { --m_view->m_handlerDepth; }
    SMCListViewEx* m_view;
  };
};

}  // namespace SOUI
