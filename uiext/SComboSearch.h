#pragma once
// "combosearch": a combo box whose drop-down holds a search edit above a list filtered as the
// user types. Choosing an item fires EventCBSeSelChange (10001016) with its position in the
// full list; every search fires EventCBSerachResult (10001015) with the visible count.

#include "uiext/SComboBoxEx.h"
#include "uiext/SListSearch.h"
#include "uiext/SSearchEdit.h"

namespace SOUI {

#define IDC_CB_SEARCH_EDIT (-130)

// The drop-down of the search combo. The drop-down never takes the keyboard focus, so the
// keys and wheel turns the thread receives elsewhere are handed to it as well.
class SDropDownWnd_Search : public SDropDownWnd {
 public:
  explicit SDropDownWnd_Search(ISDropDownOwner* owner) : SDropDownWnd(owner) {}
  BOOL PreTranslateMessage(MSG* msg) override;
};

class SComboSearch : public SComboBoxEx {
  SOUI_CLASS_NAME(SComboSearch, SComboBoxEx, L"combosearch")

 public:
  SComboSearch();
  ~SComboSearch() override;

  SSearchEdit* GetSearchEdit() const { return m_pEdit; }
  SListSearch* GetSearchList() const { return static_cast<SListSearch*>(static_cast<SListBoxEx*>(m_pListBox)); }

  BOOL FireEvent(EventArgs& evt) override;
  void OnCreateDropDown(SDropDownWnd* dropDown) override;
  void OnDestroyDropDown(SDropDownWnd* dropDown) override;

 protected:
  BOOL CreateListBox(pugi::xml_node node) override;
  int GetListBoxHeight() override;
  SDropDownWnd* CreateDropDownWnd() override { return new SDropDownWnd_Search(this); }
  void OnScaleChanged(int scale) override;
  // The drop-down's height for a number of visible items; the same terms before opening and
  // after every search.
  int ContentHeight(int count) const;
  void OnSearchResult(int count);

  SOUI_ATTRS_BEGIN()
    ATTR_BOOL(L"AutoDropHeight", m_bAutoDropHeight, TRUE)
  SOUI_ATTRS_END()

  BOOL m_bAutoDropHeight = FALSE;
  PartHandle<SSearchEdit> m_pEdit;
};

}  // namespace SOUI
