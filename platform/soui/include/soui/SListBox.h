#pragma once
// "listbox": a list of single-line items (translatable text, image index into "iconSkin",
// data, an owned icon) of "itemHeight" each, scrolled vertically. Selection by click (or by
// button-up with "hotTrack"), keys and code; a user's selection change fires
// EventLBSelChanging (12000, a subscriber may cancel) and then EventLBSelChanged (12001).
// Subclasses draw items in DrawItem and reach the item array directly.

#include <vector>

#include "soui/SPanel.h"

namespace SOUI {

struct LBITEM {
  explicit LBITEM(const ITrCtxProvider* ctx) : strText(ctx) {}
  ~LBITEM();
  LBITEM(const LBITEM&) = delete;
  LBITEM& operator=(const LBITEM&) = delete;

  STrText strText;
  int nImage = -1;
  LPARAM lParam = 0;
  HICON hIcon = nullptr;  // owned: destroyed with the item
};
typedef LBITEM* LPLBITEM;

class SListBox : public SScrollView {
  SOUI_CLASS_NAME(SListBox, SScrollView, L"listbox")

 public:
  SListBox();
  ~SListBox() override;

  int GetCount() const { return static_cast<int>(m_arrItems.size()); }
  int GetCurSel() const { return m_iSelItem; }
  // Selects from code (no events); -1 clears. FALSE for an index out of range.
  virtual BOOL SetCurSel(int nIndex);
  int GetTopIndex() const;
  BOOL SetTopIndex(int nIndex);
  int GetItemHeight() const { return m_nItemHei.toPixelSize(GetScale()); }
  void SetItemHeight(int height);
  LPARAM GetItemData(int nIndex) const;
  BOOL SetItemData(int nIndex, LPARAM lParam);
  SStringW GetText(int nIndex, BOOL bRawText = FALSE) const;
  BOOL SetItemText(int nIndex, const wchar_t* text);
  int GetItemImage(int nIndex) const;
  BOOL SetItemImage(int nIndex, int iImage);

  // Appends; returns the new index.
  int AddString(const wchar_t* text, int nImage = -1, LPARAM lParam = 0);
  // nIndex < 0 or past the end appends; returns the index used.
  int InsertString(int nIndex, const wchar_t* text, int nImage = -1, LPARAM lParam = 0);
  // Takes over the item.
  virtual int InsertItem(int nIndex, LPLBITEM pItem);
  virtual BOOL DeleteString(int nIndex);
  virtual void DeleteAll();
  int FindString(int iFindAfter, const wchar_t* text) const;
  void EnsureVisible(int nIndex);
  // The item under a point (host coordinates), -1 for none. Subclasses that place items
  // otherwise override both, and the height of all items, together.
  virtual int HitTest(CPoint pt) const;
  virtual CRect GetItemRect(int nIndex) const;
  virtual int GetItemsHeight() const { return GetCount() * GetItemHeight(); }

  CSize GetDesiredSize(int parentWidth, int parentHeight) override;
  void UpdateChildrenPosition() override;

 protected:
  virtual void DrawItem(IRenderTarget* rt, CRect& rc, int iItem);
  virtual void RedrawItem(int iItem);
  // A user's change: Changing (may be cancelled), then Changed. FALSE when refused.
  virtual BOOL NotifySelChange(int nOldSel, int nNewSel);
  void OnScaleChanged(int scale) override;
  void UpdateScrollBar();

  void OnPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnMouseLeave();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  UINT OnGetDlgCode() const override { return SC_WANTARROWS; }
  int GetScrollLineSize(BOOL bVertical) override { return bVertical ? GetItemHeight() : m_nScrollSpeed; }
  HRESULT OnAttrItemSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrIconSkin(const SStringW& value, BOOL loading);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_MOUSELEAVE(OnMouseLeave)
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_LAYOUTSIZE(L"itemHeight", m_nItemHei, FALSE)
    ATTR_CUSTOM(L"itemSkin", OnAttrItemSkin)
    ATTR_CUSTOM(L"iconSkin", OnAttrIconSkin)
    ATTR_COLOR(L"colorItemBkgnd", m_crItemBg, FALSE)
    ATTR_COLOR(L"colorItemBkgnd2", m_crItemBg2, FALSE)
    ATTR_COLOR(L"colorItemSelBkgnd", m_crItemSelBg, FALSE)
    ATTR_COLOR(L"colorItemHotBkgnd", m_crItemHotBg, FALSE)
    ATTR_COLOR(L"colorText", m_crText, FALSE)
    ATTR_COLOR(L"colorSelText", m_crSelText, FALSE)
    ATTR_LAYOUTSIZE(L"icon-x", m_ptIcon[0], FALSE)
    ATTR_LAYOUTSIZE(L"icon-y", m_ptIcon[1], FALSE)
    ATTR_LAYOUTSIZE(L"text-x", m_ptText[0], FALSE)
    ATTR_LAYOUTSIZE(L"text-y", m_ptText[1], FALSE)
    ATTR_BOOL(L"hotTrack", m_bHotTrack, FALSE)
    ATTR_CUSTOM(L"curSel", OnAttrCurSel)
  SOUI_ATTRS_END()

  HRESULT OnAttrCurSel(const SStringW& value, BOOL loading);
  void OnInitFinished(pugi::xml_node node) override;
  // Its child nodes are item data ("items"), not controls.
  BOOL CreateChildren(pugi::xml_node) override { return TRUE; }

  std::vector<LPLBITEM> m_arrItems;  // owned
  SLayoutSize m_nItemHei{20.0f, SLayoutSize::dp};
  SStringW m_strItemSkin, m_strIconSkin;
  ISkinObj* m_pItemSkin = nullptr;  // borrowed from the skin pools
  ISkinObj* m_pIconSkin = nullptr;
  COLORREF m_crItemBg = CR_INVALID;
  COLORREF m_crItemBg2 = CR_INVALID;
  COLORREF m_crItemSelBg = RGBA(57, 145, 209, 255);
  COLORREF m_crItemHotBg = CR_INVALID;
  COLORREF m_crText = CR_INVALID;
  COLORREF m_crSelText = CR_INVALID;
  // Unset (-1000) places the icon at the left, vertically centred, and the text after it.
  SLayoutSize m_ptIcon[2] = {SLayoutSize(-1000.0f, SLayoutSize::px), SLayoutSize(-1000.0f, SLayoutSize::px)};
  SLayoutSize m_ptText[2] = {SLayoutSize(-1000.0f, SLayoutSize::px), SLayoutSize(-1000.0f, SLayoutSize::px)};
  BOOL m_bHotTrack = FALSE;
  int m_iSelItem = -1;
  int m_iHoverItem = -1;
  int m_iPendingSel = -1;

  static bool IsSet(const SLayoutSize& s) { return s.fSize > -1000.0f; }
};

}  // namespace SOUI
