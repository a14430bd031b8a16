#pragma once
// "comboboxEx": the program's drop-down list. Its list is an SListBoxEx (or a class derived
// from it) configured by the "listStyle" child; the drop-down can be shifted, kept between a
// minimum and a maximum width and widened to the list's content; the box shows the item's
// icon before its text with insets and an end or middle ellipsis. A selection change fires
// the toolkit's EventCBSelChange (19000) and then EventCBSelChanging (10001010) with the old
// and the new index.

#include "soui/SComboBase.h"
#include "soui/SEvents.h"
#include "uiext/SListBoxEx.h"

namespace SOUI {

SOUI_EVENT_DEF(EventCBSelChanging, 10001010, L"on_combobox_sel_changing")
  int nOldSel = -1;
  int nNewSel = -1;
SOUI_EVENT_END()

// The combo's drop-down that carries the program's tooltip manager (SMgrTooltip) in place
// of the tip the application's factory made for it.
class SDropDownWndEx_ComboBox : public SDropDownWnd_ComboBox {
 public:
  explicit SDropDownWndEx_ComboBox(SComboBase* owner) : SDropDownWnd_ComboBox(owner) {}
  bool ReplacesTip() const { return m_bReplaceTip; }

 protected:
  int OnCreate(LPCREATESTRUCTW cs) override;
  void OnDestroy() override;

  bool m_bReplaceTip = true;
};

class SComboBoxEx : public SComboBase {
  SOUI_CLASS_NAME(SComboBoxEx, SComboBase, L"comboboxEx")

 public:
  SComboBoxEx();
  ~SComboBoxEx() override;

  int GetCurSel() const override { return m_pListBox ? m_pListBox->GetCurSel() : -1; }
  int GetCount() const override { return m_pListBox ? m_pListBox->GetCount() : 0; }
  BOOL SetCurSel(int index) override;
  SStringW GetLBText(int index, BOOL rawText = FALSE) override;
  SListBoxEx* GetDropDownList() override { return m_pListBox; }
  SListBoxEx* GetListBox() const { return m_pListBox; }
  // Where a long text is cut when "dotted" is set: "middle", else at the end.
  const SStringW& GetDottedMode() const { return m_strDottedMode; }

  LPARAM GetItemData(int index) const { return m_pListBox ? m_pListBox->GetItemData(index) : 0; }
  BOOL SetItemData(int index, LPARAM data) { return m_pListBox && m_pListBox->SetItemData(index, data); }
  // Index past the end appends; image index 0.
  int InsertItem(int index, const wchar_t* text, LPARAM data = 0);
  int InsertItemWithIcon(int index, const wchar_t* text, HICON icon, LPARAM data = 0);
  BOOL DeleteString(int index);
  BOOL RemoveFirstItem() { return DeleteString(0); }
  void ResetContent();
  BOOL HasFocus() const { return IsFocused(); }

 protected:
  BOOL CreateListBox(pugi::xml_node node) override;
  int GetListBoxHeight() override;
  BOOL CalcPopupRect(int height, CRect& rcPopup) override;
  SDropDownWnd* CreateDropDownWnd() override;
  void OnScaleChanged(int scale) override;
  void OnLanguageChanged() override;
  // One part of the combo (its list, a search edit) made from its style: the part's one
  // reference, destroyed (WM_DESTROY, then released) with the combo or when replaced.
  template <class T>
  class PartHandle {
   public:
    PartHandle() = default;
    ~PartHandle() { Reset(); }
    PartHandle(const PartHandle&) = delete;
    PartHandle& operator=(const PartHandle&) = delete;
    // Takes over the one reference of part.
    void Reset(T* part = nullptr) {
      if (m_part) DestroyPart(m_part);
      m_part = part;
    }
    T* operator->() const { return m_part; }
    operator T*() const { return m_part; }

   private:
    T* m_part = nullptr;
  };
  // The list's class and node: the "listStyle" child, or null when there is none.
  pugi::xml_node FindChildNoCase(pugi::xml_node node, const char* name) const;
  // A control of the class the style's "wndclass" names (else defClass) made from the style,
  // when it passes the class test for requiredClass; null otherwise.
  SWindow* MakeFromStyle(pugi::xml_node style, const wchar_t* defClass, const wchar_t* requiredClass);
  void AddItemsFrom(pugi::xml_node node);
  // The text after the ellipsis of the style.
  SStringW FitText(const SStringW& text, const CRect& rc);
  // Fires EventCBSelChanging with the old and the new index after the change.
  void OnListSelChanged(int oldSel, int newSel) override;

  void OnPaint(IRenderTarget* rt);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_BOOL(L"dropDwonWrapContent", m_bDropWrapContent, TRUE)
    ATTR_LAYOUTSIZE(L"dropDwonOffsetX", m_dropOffsetX, TRUE)
    ATTR_LAYOUTSIZE(L"dropDwonMinWidth", m_dropMinWidth, TRUE)
    ATTR_LAYOUTSIZE(L"dropDwonMaxWidth", m_dropMaxWidth, TRUE)
    ATTR_LAYOUTSIZE(L"x-offset", m_textOffsetX, FALSE)
    ATTR_LAYOUTSIZE(L"y-offset", m_textOffsetY, FALSE)
    ATTR_LAYOUTSIZE(L"spacing", m_textSpacing, FALSE)
    ATTR_BOOL(L"cusToolTip", m_bCusToolTip, TRUE)
    ATTR_STRINGW(L"dottedMode", m_strDottedMode, TRUE)
  SOUI_ATTRS_END()

  BOOL m_bCusToolTip = TRUE;
  PartHandle<SListBoxEx> m_pListBox;  // an SListBoxEx or derived
  SLayoutSize m_dropOffsetX;
  SLayoutSize m_dropMinWidth{-1.0f, SLayoutSize::px}, m_dropMaxWidth{-1.0f, SLayoutSize::px};
  BOOL m_bDropWrapContent = FALSE;
  SLayoutSize m_textOffsetX, m_textOffsetY, m_textSpacing;
  SStringW m_strDottedMode{L"right"};
};

}  // namespace SOUI
