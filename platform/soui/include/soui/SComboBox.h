#pragma once
// "combobox": a combo base whose drop-down list is a list box configured by the "liststyle"
// child (any case) and filled from "items". The list is not a child: it lives in the
// drop-down while that is open, and the combo owns it. Its events reach the combo as their
// owner: a click on an item closes the drop-down, a selection change becomes the combo's.

#include "soui/SAutoRefPtr.h"
#include "soui/SComboBase.h"

namespace SOUI {

class SComboBox : public SComboBase {
  SOUI_CLASS_NAME(SComboBox, SComboBase, L"combobox")

 public:
  SComboBox() = default;
  ~SComboBox() override;

  int GetCurSel() const override { return m_pListBox ? m_pListBox->GetCurSel() : -1; }
  int GetCount() const override { return m_pListBox ? m_pListBox->GetCount() : 0; }
  BOOL SetCurSel(int index) override;
  SStringW GetLBText(int index, BOOL rawText = FALSE) override;
  SListBox* GetDropDownList() override { return m_pListBox; }
  SListBox* GetListBox() const { return m_pListBox; }

  int InsertItem(int index, const wchar_t* text, int image = -1, LPARAM data = 0);
  BOOL DeleteString(int index);
  void ResetContent();
  LPARAM GetItemData(int index) const { return m_pListBox ? m_pListBox->GetItemData(index) : 0; }
  BOOL SetItemData(int index, LPARAM data) { return m_pListBox && m_pListBox->SetItemData(index, data); }

 protected:
  BOOL CreateListBox(pugi::xml_node node) override;
  int GetListBoxHeight() override;
  void OnScaleChanged(int scale) override;

  SAutoRefPtr<SListBox> m_pListBox;
};

}  // namespace SOUI
