/*
 * Supplies the combo base with a real list box, built from XML and owned here for the whole life
 * of the control. The popup only borrows it, so items and selection can be read and changed while
 * it is closed. Item calls are passed on to the list and do nothing useful until CreateListBox has
 * succeeded.
 */
#include "soui/SComboBox.h"

#include "soui/SApplication.h"
#include "soui/SEvents.h"

namespace SOUI {

SComboBox::~SComboBox() {
  // Closing comes first, because it takes the list back out of the popup; only then may the list
  // be destroyed. The base destructor would be too late, as m_pListBox is gone by then.
  if (m_pDropDownWnd) m_pDropDownWnd->EndDropDown();
  if (m_pListBox) {
    m_pListBox->SSendMessage(WM_DESTROY);
    m_pListBox.Release();
  }
}

BOOL SComboBox::CreateListBox(pugi::xml_node node) {
  pugi::xml_node style;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (SStringW(XmlW(child.name())).CompareNoCase(L"liststyle") == 0) style = child;
  }
  SApplication* app = SApplication::getSingletonPtr();
  SWindow* made = app ? app->CreateWindowByName(L"listbox") : nullptr;
  if (!made) return FALSE;
  m_pListBox.Attach(static_cast<SListBox*>(made));
  m_pListBox->SetContainer(GetContainer());
  m_pListBox->InitFromXml(style);
  // Set after the style, so these two values win over it.
  m_pListBox->SetAttribute(L"pos", L"0,0,-0,-0", TRUE);
  m_pListBox->SetAttribute(L"hotTrack", L"1", TRUE);
  AdoptPart(m_pListBox, IDC_CB_LISTBOX);
  for (pugi::xml_node item = node.child("items").child("item"); item; item = item.next_sibling("item")) {
    m_pListBox->AddString(ResolveNamedString(XmlW(item.attribute("text").value())).c_str(),
                          item.attribute("icon").as_int(-1), item.attribute("data").as_llong(0));
  }
  // The items must exist before one can be selected. Going straight to the list raises no
  // EventCBSelChange.
  if (m_iInitSel >= 0) m_pListBox->SetCurSel(m_iInitSel);
  return TRUE;
}

int SComboBox::GetListBoxHeight() {
  const int cap = m_nDropHeight.toPixelSize(GetScale());
  if (!m_pListBox || m_pListBox->GetCount() == 0) return cap;
  CRect margin = m_pListBox->GetStyle().GetMargin(GetScale());
  const int content = m_pListBox->GetItemHeight() * m_pListBox->GetCount() + margin.top + margin.bottom;
  // Five items of 20 plus margins of 1 and 1 need 102; a cap of 80 cuts that to 80, and a cap of 0
  // means no limit.
  return cap > 0 ? std::min(content, cap) : content;
}

BOOL SComboBox::SetCurSel(int index) {
  if (!m_pListBox || !m_pListBox->SetCurSel(index)) return FALSE;
  Invalidate();
  return TRUE;
}

SStringW SComboBox::GetLBText(int index, BOOL rawText) {
  return m_pListBox ? m_pListBox->GetText(index, rawText) : SStringW();
}

int SComboBox::InsertItem(int index, const wchar_t* text, int image, LPARAM data) {
  return m_pListBox ? m_pListBox->InsertString(index, text, image, data) : -1;
}

BOOL SComboBox::DeleteString(int index) {
  if (!m_pListBox || !m_pListBox->DeleteString(index)) return FALSE;
  Invalidate();
  return TRUE;
}

void SComboBox::ResetContent() {
  if (!m_pListBox) return;
  m_pListBox->DeleteAll();
  Invalidate();
}

void SComboBox::OnScaleChanged(int scale) {
  SComboBase::OnScaleChanged(scale);
  // The list is not in this control's tree while closed, so the scale is handed to it explicitly.
  if (m_pListBox) m_pListBox->SSendMessage(UM_SETSCALE, scale);
}

}  // namespace SOUI
