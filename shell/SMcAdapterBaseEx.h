#pragma once
// The list view's adapter base: the multi-column adapter with the row-selection model the
// view drives (plain, ctrl, shift click, rubber band) and a row-drop hook that moves nothing
// unless a derived adapter says so.

#include "uiext/IMcAdapterEx.h"

namespace SOUI {

class SMcAdapterBaseEx : public TAdapterImpl<IMcAdapterEx> {
 public:
  SStringW GetColumnName(int) const override { return SStringW(); }
  // A header click sorts nothing.
  bool OnSort(int, UINT*, int) override { return false; }

  void ToggleSelection(int iItem) override;
  void SelectRangeTo(int iItem) override;
  void ClearSelection() override { m_selection.clear(); }
  void SelectOnly(int iItem) override;
  bool IsSelected(int iItem) const override;
  void BeginSelection(int iItem) override;
  void ExtendSelection(int iItem) override;
  void OnSelectionChanged() override {}
  void OnDropRows(int iTarget) override;
  const McSelection& GetSelection() const override { return m_selection; }
  void OnDragHover(int) override {}

 protected:
  // The selection becomes every row from `from` to `to`, inclusive.
  void SelectSpan(int from, int to);

  McSelection m_selection;
  int m_anchor { -1 };
};

}  // namespace SOUI
