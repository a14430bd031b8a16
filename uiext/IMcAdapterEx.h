#pragma once
// The adapter of the multi-column list view SMCListViewEx: the toolkit's multi-column adapter
// plus a row-selection model and a row-drop hook that the view calls on pointer input.
//
// The view relies on this: every operation that changes the selection (SelectRangeTo,
// SelectOnly, BeginSelection, ExtendSelection, and OnDropRows when rows moved) tells every
// registered observer "invalidated" (ILvDataSetObserver::onInvalidated), after which the view
// lays its rows out again at its next paint; ToggleSelection and ClearSelection tell nobody.
// Notifications come on the UI thread only.

#include <list>

#include "soui/SAdapterBase.h"

namespace SOUI {

// Selected row indexes in the order they were added. A band begun outside every row starts
// the list with the single entry -1.
using McSelection = std::list<int>;

struct IMcAdapterEx : public IMcAdapter {
  // Ctrl+click: removes the row when selected, else appends it.
  virtual void ToggleSelection(int iItem) = 0;
  // Shift+click: every row from the last appended one to iItem, inclusive.
  virtual void SelectRangeTo(int iItem) = 0;
  virtual void ClearSelection() = 0;
  // The selection becomes iItem alone (also -1).
  virtual void SelectOnly(int iItem) = 0;
  virtual bool IsSelected(int iItem) const = 0;
  // A plain press (-1: outside the rows): the anchor and the only selected row become iItem.
  virtual void BeginSelection(int iItem) = 0;
  // The rubber band reached iItem: the rows from the anchor to iItem.
  virtual void ExtendSelection(int iItem) = 0;
  // After a band ends and after each Ctrl+ or Shift+click.
  virtual void OnSelectionChanged() = 0;
  // Selected rows dropped before iTarget (-1: dropped outside the rows).
  virtual void OnDropRows(int iTarget) = 0;
  // Moves the listed rows so that they stand before iTarget; true when they moved.
  virtual bool MoveSelectedRows(int iTarget, const McSelection& selection) = 0;
  virtual const McSelection& GetSelection() const = 0;
  // The pointer is over iItem while a band begun on a row is dragged.
  virtual void OnDragHover(int iItem) = 0;
};

}  // namespace SOUI
