#pragma once
// "header": the column header of list views. Items have a width (a layout size, so it
// follows the scale), a translatable text, a sort flag, user data, a state (frame of
// "itemSkin"), an order and visibility. A click fires EventHeaderClick (18000) and, with
// "sortHeader", flips the sort mark ("sortSkin" frames: up 0, down 1). Unless "fixWidth",
// the strip at an item's right edge drags its width (EventHeaderItemChanging, 18001, while
// dragging; EventHeaderItemChanged, 18002, at the end); with "itemSwapEnable" an item
// dropped on another swaps their orders (EventHeaderItemSwap, 18003). Every change of
// widths, orders or visibility fires EventHeaderRelayout (18004).

#include <vector>

#include "soui/SEvents.h"
#include "soui/SWnd.h"

namespace SOUI {

enum SHDSORTFLAG { ST_NULL = 0, ST_UP = 1, ST_DOWN = 2 };

#define SHDI_WIDTH 0x0001
#define SHDI_TEXT 0x0002
#define SHDI_SORTFLAG 0x0004
#define SHDI_LPARAM 0x0008
#define SHDI_ORDER 0x0010
#define SHDI_VISIBLE 0x0020
#define SHDI_ALL 0xFFFF

struct SHDITEM {
  explicit SHDITEM(const ITrCtxProvider* ctx = nullptr) : strText(ctx) {}
  UINT mask = 0;
  SLayoutSize cx{0.0f, SLayoutSize::px};
  STrText strText;
  SHDSORTFLAG stFlag = ST_NULL;
  LPARAM lParam = 0;
  DWORD state = WndState_Normal;
  int iOrder = 0;
  bool bVisible = true;
};
typedef SHDITEM* LPSHDITEM;

SOUI_EVENT_DEF(EventHeaderItemChanged, 18002, L"on_header_item_changed")
  int iItem = -1;
  int nWidth = 0;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventHeaderRelayout, 18004, L"on_header_relayout")
SOUI_EVENT_END()

class SHeaderCtrl : public SWindow {
  SOUI_CLASS_NAME(SHeaderCtrl, SWindow, L"header")

 public:
  SHeaderCtrl();

  // nWidth in pixels, or in the default unit when dpiAware; iItem past the end appends.
  int InsertItem(int iItem, const wchar_t* pszText, int nWidth, SHDSORTFLAG stFlag, LPARAM lParam, BOOL dpiAware = FALSE);
  int InsertItem(int iItem, const wchar_t* pszText, const SLayoutSize& width, SHDSORTFLAG stFlag, LPARAM lParam);
  BOOL DeleteItem(int iItem);
  void DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_arrItems.size()); }
  BOOL GetItem(int iItem, SHDITEM* pItem) const;
  BOOL SetItem(int iItem, const SHDITEM* pItem);
  // Pixels at the current scale.
  int GetItemWidth(int iItem) const;
  BOOL SetItemWidth(int iItem, int nWidth);
  BOOL SetItemText(int iItem, const wchar_t* text);
  BOOL SetItemVisible(int iItem, BOOL visible);
  BOOL IsItemVisible(int iItem) const;
  // The sum of the visible items' widths.
  int GetTotalWidth() const;
  // By display order; host coordinates.
  CRect GetItemRect(int iItem) const;
  // The item at a point, -1 for none.
  int HitTest(CPoint pt) const;
  // Orders of display: item indexes left to right.
  std::vector<int> GetOrderedItems() const;
  BOOL IsFixWidth() const { return m_bFixWidth; }
  // While locked, changes do not repaint (many columns at once).
  void LockUpdate() { ++m_nLockUpdate; }
  void UnlockUpdate();

 protected:
  virtual void DrawItem(IRenderTarget* rt, const CRect& rcItem, const LPSHDITEM pItem);
  // <items><item width="" sortFlag="" userData="">text</item></items>: columns, widths in
  // the default unit.
  BOOL CreateChildren(pugi::xml_node node) override;
  void OnPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnMouseLeave();
  BOOL OnSetCursor(const CPoint& pt) override;
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrItemSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrSortSkin(const SStringW& value, BOOL loading);
  // The item whose right edge is under pt (the resize strip), -1 for none.
  int HitDivider(CPoint pt) const;
  void FireRelayout();
  void Redraw();
  void SetItemState(int iItem, DWORD state);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_MOUSELEAVE(OnMouseLeave)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"itemSkin", OnAttrItemSkin)
    ATTR_CUSTOM(L"sortSkin", OnAttrSortSkin)
    ATTR_BOOL(L"fixWidth", m_bFixWidth, FALSE)
    ATTR_BOOL(L"itemSwapEnable", m_bItemSwapEnable, FALSE)
    ATTR_BOOL(L"sortHeader", m_bSortHeader, FALSE)
  SOUI_ATTRS_END()

  std::vector<SHDITEM*> m_arrItems;  // owned, by index
  SStringW m_strItemSkin, m_strSortSkin;
  ISkinObj* m_pSkinItem = nullptr;  // borrowed from the skin pools
  ISkinObj* m_pSkinSort = nullptr;
  BOOL m_bFixWidth = FALSE;
  BOOL m_bItemSwapEnable = TRUE;
  BOOL m_bSortHeader = TRUE;
  int m_nLockUpdate = 0;
  int m_iHot = -1;
  int m_iPressed = -1;
  int m_iResizing = -1;
  int m_resizeStartX = 0;
  int m_resizeStartWidth = 0;

 public:
  ~SHeaderCtrl() override;
};

}  // namespace SOUI
