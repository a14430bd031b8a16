#pragma once
// "header2": a column header whose columns, with "matchParent" 1, share the whole width in
// proportion to the widths the layout gave them (the first one takes the rounding rest), with
// one-pixel dividers ("dividerSkin") between columns and optionally after the last.

#include <vector>

#include "uiext/HeaderItems.h"

namespace SOUI {

class SHeaderCtrlEx : public SHeaderCtrl {
  SOUI_CLASS_NAME(SHeaderCtrlEx, SHeaderCtrl, L"header2")

 public:
  SHeaderCtrlEx() = default;

  void Relayout() {
    if (IsMatchParent()) LayoutByWeight();
  }
  BOOL IsMatchParent() const { return m_nMatchParent == 1; }

 protected:
  BOOL CreateChildren(pugi::xml_node node) override;
  void DrawItem(IRenderTarget* rt, const CRect& rcItem, const LPSHDITEM pItem) override;
  BOOL OnSetCursor(const CPoint& pt) override { return SWindow::OnSetCursor(pt); }
  void OnScaleChanged(int scale) override;
  void OnSize(UINT type, CSize size);
  void LayoutByWeight();

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_SIZE(OnSize)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_INT(L"matchParent", m_nMatchParent, FALSE)
    ATTR_CUSTOM(L"dividerSkin", OnAttrDividerSkin)
    ATTR_BOOL(L"dividerRight", m_dividers.right, TRUE)
  SOUI_ATTRS_END()

  HRESULT OnAttrDividerSkin(const SStringW& value, BOOL loading) {
    return m_dividers.SetSkin(value, GetScale(), loading);
  }

  std::vector<int> m_weights;
  int m_nMatchParent = 0;
  headeritems::Dividers m_dividers;
};

}  // namespace SOUI
