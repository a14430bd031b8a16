#pragma once
// "ctrlheader": the column header of the task list. With "matchParent" 1 its columns keep
// base widths (device-independent) and share the free width by their integer weights, so
// the header always fills its parent; the first weighted column takes the rounding rest.
// One-pixel dividers ("dividerSkin") separate the columns, optionally after the last one.

#include <vector>

#include "uiext/HeaderItems.h"

namespace SOUI {

class SCtrlHeaderCtrl : public SHeaderCtrl {
  SOUI_CLASS_NAME(SCtrlHeaderCtrl, SHeaderCtrl, L"ctrlheader")

 public:
  SCtrlHeaderCtrl() = default;

  BOOL SetColumnText(int index, const wchar_t* text);
  // The base width and the column's width (device-independent); the layout is not re-run.
  BOOL SetBaseWidth(int index, int width);
  // The last column whose displayed text is text.
  BOOL SetBaseWidthByText(const wchar_t* text, int width);
  BOOL IsMatchParent() const { return m_nMatchParent == 1; }
  void Relayout();
  int GetColumnCount() const { return GetItemCount(); }
  // The column's width in device-independent units.
  int GetColumnWidthDip(int index) const;

 protected:
  BOOL CreateChildren(pugi::xml_node node) override;
  void DrawItem(IRenderTarget* rt, const CRect& rcItem, const LPSHDITEM pItem) override;
  BOOL OnSetCursor(const CPoint& pt) override { return SWindow::OnSetCursor(pt); }
  void OnScaleChanged(int scale) override;
  void OnSize(UINT type, CSize size);
  void LayoutByWeight();
  void SetWidthDip(int index, int width);
  int SumBase() const;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_SIZE(OnSize)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_INT(L"matchParent", m_nMatchParent, FALSE)
    ATTR_CUSTOM(L"dividerSkin", OnAttrDividerSkin)
    ATTR_BOOL(L"dividerRight", m_dividers.right, TRUE)
    ATTR_BOOL(L"weightEx", m_bWeightEx, FALSE)
  SOUI_ATTRS_END()

  HRESULT OnAttrDividerSkin(const SStringW& value, BOOL loading) {
    return m_dividers.SetSkin(value, GetScale(), loading);
  }

  std::vector<int> m_baseWidths;
  std::vector<int> m_weights;
  int m_nMatchParent = 0;
  headeritems::Dividers m_dividers;
  BOOL m_bWeightEx = FALSE;
};

}  // namespace SOUI
