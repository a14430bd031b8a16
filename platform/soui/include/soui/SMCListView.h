#pragma once
// "mclistview": a list view with a header (the first child that is a "header") whose columns
// place each row's column children: the child named by the adapter's GetColumnName(i) is put
// under column i. "headerHeight" sizes the header strip above the rows; wide columns scroll
// sideways with the header. A header click asks the adapter to sort.

#include "soui/SHeaderCtrl.h"
#include "soui/SListView.h"

namespace SOUI {

class SMCListView : public SListView {
  SOUI_CLASS_NAME(SMCListView, SListView, L"mclistview")

 public:
  SMCListView() = default;

  BOOL SetAdapter(IMcAdapter* adapter) { return SListView::SetAdapter(adapter); }
  SHeaderCtrl* GetHeaderCtrl() const { return m_pHeader; }
  int InsertColumn(int nIndex, const wchar_t* text, int nWidth, LPARAM lParam);
  BOOL DeleteColumn(int nIndex);
  int GetColumnCount() const { return m_pHeader ? m_pHeader->GetItemCount() : 0; }
  int GetHeaderHeight() const { return m_nHeaderHeight.toPixelSize(GetScale()); }

  CRect GetListRect() const override;
  void UpdateChildrenPosition() override;
  BOOL OnScroll(BOOL bVertical, UINT uCode, int nPos) override;

 protected:
  BOOL CreateChildren(pugi::xml_node node) override;
  int GetRowWidth() const override;
  void OnRowFilled(SItemPanel* pItem, int iItem) override;
  BOOL OnHeaderChanged(EventArgs* evt);
  BOOL OnHeaderClick(EventArgs* evt);
  void PlaceHeader();

  SOUI_ATTRS_BEGIN()
    ATTR_LAYOUTSIZE(L"headerHeight", m_nHeaderHeight, FALSE)
  SOUI_ATTRS_END()

  SHeaderCtrl* m_pHeader = nullptr;  // a child, owned by the tree
  SLayoutSize m_nHeaderHeight{0.0f, SLayoutSize::px};
};

}  // namespace SOUI
