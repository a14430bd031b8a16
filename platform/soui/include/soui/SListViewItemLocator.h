#pragma once
// Row locators of the list views: item index <-> vertical position. Fix: every row
// "itemHeight" high plus a divider; Flex: rows of their own measured heights (a default until
// measured), each followed by the divider.

#include <vector>

#include "soui/SAdapterBase.h"
#include "soui/SLayoutSize.h"

namespace SOUI {

struct IListViewItemLocator : public IObjRef {
  virtual void SetAdapter(ILvAdapter* adapter) = 0;
  virtual void OnDataSetChanged() = 0;
  virtual bool IsFixHeight() const = 0;
  virtual int GetItemHeight(int iItem) const = 0;
  virtual void SetItemHeight(int iItem, int nHeight) = 0;
  virtual int GetTotalHeight() = 0;
  // The top of item iItem; Position2Item: the item at a position, -1 past the rows.
  virtual int Item2Position(int iItem) = 0;
  virtual int Position2Item(int position) = 0;
  virtual int GetScrollLineSize() const = 0;
  virtual int GetDividerSize() const = 0;
  virtual void SetScale(int scale) = 0;
  virtual int GetScale() const = 0;
};

class SListViewItemLocatorFix : public TObjRefImpl<IListViewItemLocator> {
 public:
  SListViewItemLocatorFix(SLayoutSize nItemHei, SLayoutSize nDividerSize = SLayoutSize(0.0f, SLayoutSize::px));

  void SetAdapter(ILvAdapter* adapter) override { m_adapter = adapter; }
  void OnDataSetChanged() override {}
  bool IsFixHeight() const override { return true; }
  int GetItemHeight(int) const override { return m_nItemHeight.toPixelSize(m_scale); }
  void SetItemHeight(int, int) override {}
  int GetTotalHeight() override;
  int Item2Position(int iItem) override;
  int Position2Item(int position) override;
  int GetScrollLineSize() const override { return GetItemHeight(0); }
  int GetDividerSize() const override { return m_nDividerSize.toPixelSize(m_scale); }
  void SetScale(int scale) override { m_scale = scale; }
  int GetScale() const override { return m_scale; }

 protected:
  int Count() const { return m_adapter ? m_adapter->getCount() : 0; }
  int Stride() const { return GetItemHeight(0) + GetDividerSize(); }

  SLayoutSize m_nItemHeight;
  SLayoutSize m_nDividerSize;
  SAutoRefPtr<ILvAdapter> m_adapter;
  int m_scale = 100;
};

class SListViewItemLocatorFlex : public TObjRefImpl<IListViewItemLocator> {
 public:
  SListViewItemLocatorFlex(SLayoutSize nItemHei, SLayoutSize nDividerSize = SLayoutSize(0.0f, SLayoutSize::px));

  void SetAdapter(ILvAdapter* adapter) override;
  // Every row back to the default height.
  void OnDataSetChanged() override;
  bool IsFixHeight() const override { return false; }
  int GetItemHeight(int iItem) const override;
  void SetItemHeight(int iItem, int nHeight) override;
  int GetTotalHeight() override;
  int Item2Position(int iItem) override;
  int Position2Item(int position) override;
  int GetScrollLineSize() const override { return m_nItemHeight.toPixelSize(m_scale); }
  int GetDividerSize() const override { return m_nDividerSize.toPixelSize(m_scale); }
  void SetScale(int scale) override { m_scale = scale; }
  int GetScale() const override { return m_scale; }

 protected:
  SLayoutSize m_nItemHeight;  // the default
  SLayoutSize m_nDividerSize;
  SAutoRefPtr<ILvAdapter> m_adapter;
  std::vector<int> m_heights;  // measured, in pixels; -1: the default
  int m_scale = 100;
};

}  // namespace SOUI
