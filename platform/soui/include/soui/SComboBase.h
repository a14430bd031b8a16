#pragma once
// The base of combo boxes: a box showing the current item's text and a drop button
// ("btnSkin"), and a drop-down (SDropDownWnd_ComboBox) with the subclass's list, opened
// below the box, or above it when it would cross the bottom of the screen's work area.
// "dropHeight" caps its height, "dropWidth" is its least width, "dropDwonOffsetY" moves it
// away from the box (down below it, up above it) and "animateTime" (ms) lets it grow out of
// the box's edge; "curSel" is the first selection; "canWheel" lets the wheel step through
// the items. Only the drop-down list form ("dropDown" 1) exists: an editable box has no edit
// part here.
// A selection change fires EventCBSelChange (19000).

#include "soui/SDropDownWnd.h"
#include "soui/SListBox.h"
#include "soui/SWnd.h"

namespace SOUI {

#define IDC_CB_EDIT (-100)
#define IDC_CB_LISTBOX (-200)

class SComboBase : public SWindow, public ISDropDownOwner {
  SOUI_CLASS_NAME(SComboBase, SWindow, L"combobase")

 public:
  SComboBase();
  ~SComboBase() override;

  virtual int GetCurSel() const = 0;
  virtual int GetCount() const = 0;
  virtual BOOL SetCurSel(int index) = 0;
  virtual SStringW GetLBText(int index, BOOL rawText = FALSE) = 0;
  // The list shown in the drop-down.
  virtual SListBox* GetDropDownList() = 0;

  void DropDown();
  void CloseUp();
  BOOL IsDropDownOpen() const { return m_pDropDownWnd != nullptr; }
  SDropDownWnd* GetDropDownWnd() const { return m_pDropDownWnd; }
  BOOL IsDropdown() const { return m_bDropdown; }
  SWindow* GetEditWindow() const { return nullptr; }
  CRect GetDropBtnRect() const;
  pugi::xml_node GetDropdownStyle() const { return m_xmlDropdownStyle.first_child(); }
  int GetAnimateTime() const { return m_nAnimTime; }

  // While the drop-down is open a click on an item of the list closes it and the list's
  // selection change becomes the combo's (OnListSelChanged); its owners hear neither.
  BOOL FireEvent(EventArgs& evt) override;

  // ISDropDownOwner. Opening lends the list to the drop-down (after what a subclass lent
  // first), lays it out and gives the list the focus with its selection in view; closing
  // takes back everything lent.
  SWindow* GetDropDownOwner() override { return this; }
  void OnCreateDropDown(SDropDownWnd* dropDown) override;
  void OnDestroyDropDown(SDropDownWnd* dropDown) override;

 protected:
  // Builds the list from the element's children (while they are built).
  virtual BOOL CreateListBox(pugi::xml_node node) = 0;
  virtual int GetListBoxHeight() = 0;
  // The drop-down's screen rectangle for a height; TRUE when it opens below the box.
  virtual BOOL CalcPopupRect(int height, CRect& rcPopup);
  virtual SDropDownWnd* CreateDropDownWnd() { return new SDropDownWnd_ComboBox(this); }
  // After a selection change: repaint and fire EventCBSelChange.
  virtual void OnSelChanged();
  // The open list's selection changed from oldSel to newSel.
  virtual void OnListSelChanged(int oldSel, int newSel) { OnSelChanged(); }
  // The text area of the box (client less the button).
  CRect GetTextRect() const;
  // The drop button's look without a "btnSkin".
  void DrawPlainArrow(IRenderTarget* rt, const CRect& btn, BOOL disabled);
  // A part of the combo (its list, an edit) is no child: it answers to the combo as its
  // owner under an id, at the combo's scale, and the combo destroys it.
  void AdoptPart(SWindow* part, int id);
  static void DestroyPart(SWindow* part);
  // Lends a part (null: nothing) to the open drop-down's root, shown, below what was lent
  // before; the caller lays the root out. TakeBackLentParts returns each, hidden, to the
  // combo's container.
  void HostInDropDown(SDropDownWnd* dropDown, SWindow* part);
  void TakeBackLentParts(SDropDownWnd* dropDown);

  BOOL CreateChildren(pugi::xml_node node) override;
  void OnPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt) { ReleaseCapture(); }
  void OnMouseMove(UINT flags, CPoint pt);
  void OnMouseLeave();
  BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKillFocus(SWND focus);
  UINT OnGetDlgCode() const override { return SC_WANTARROWS; }
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrBtnSkin(const SStringW& value, BOOL loading);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_MOUSELEAVE(OnMouseLeave)
    MSG_WM_MOUSEWHEEL(OnMouseWheel)
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_BOOL(L"dropDown", m_bDropdown, FALSE)
    ATTR_LAYOUTSIZE(L"dropHeight", m_nDropHeight, FALSE)
    ATTR_LAYOUTSIZE(L"dropWidth", m_nDropWidth, FALSE)
    ATTR_LAYOUTSIZE(L"dropDwonOffsetY", m_dropOffsetY, FALSE)
    ATTR_INT(L"curSel", m_iInitSel, FALSE)
    ATTR_CUSTOM(L"btnSkin", OnAttrBtnSkin)
    ATTR_INT(L"animateTime", m_nAnimTime, FALSE)
    ATTR_BOOL(L"autoFitDropBtn", m_bAutoFitDropBtn, TRUE)
    ATTR_BOOL(L"canWheel", m_bCanWheel, FALSE)
  SOUI_ATTRS_END()

  BOOL m_bDropdown = TRUE;
  SLayoutSize m_nDropHeight{200.0f, SLayoutSize::dp};
  SLayoutSize m_nDropWidth{-1.0f, SLayoutSize::px};
  SLayoutSize m_dropOffsetY;
  int m_nAnimTime = 0;
  int m_iInitSel = -1;
  SStringW m_strBtnSkin;
  ISkinObj* m_pSkinBtn = nullptr;  // borrowed from the skin pools
  DWORD m_dwBtnState = WndState_Normal;
  BOOL m_bAutoFitDropBtn = TRUE;
  BOOL m_bCanWheel = TRUE;
  SDropDownWnd* m_pDropDownWnd = nullptr;  // deletes itself when closed
  std::vector<SWindow*> m_lentParts;       // in the open drop-down, in the order lent
  pugi::xml_document m_xmlDropdownStyle;
};

}  // namespace SOUI
