#pragma once
// The task list: the listed images in insertion order, keyed by source path, and the flag of a
// whole-batch stop. Its rows (getView) are drawn by the conversion page's list; until that
// list exists the adapter only holds the data.

#include <memory>

#include "conversion/CIImage.h"
#include "conversion/QLVector.h"
#include "soui/SAdapterBase.h"

class CIAdapterData : public SOUI::SMcAdapterBase {
 public:
  int getCount() override { return static_cast<int>(m_items.GetSize()); }
  void getView(int, SOUI::SWindow*, pugi::xml_node) override {}

  QLVector<SOUI::SStringW, std::shared_ptr<CIImage>>& Items() { return m_items; }
  const QLVector<SOUI::SStringW, std::shared_ptr<CIImage>>& Items() const { return m_items; }
  // The listed item of a path, or null.
  std::shared_ptr<CIImage> Find(const SOUI::SStringW& path) const;
  void SetCancelling(bool cancelling) { m_cancelling = cancelling; }
  bool IsCancelling() const { return m_cancelling; }
  // Every registered observer is told that the data changed.
  void NotifyChanged() { notifyDataSetChanged(); }
  size_t ObserverCount() const { return m_obzMgr.Count(); }

 protected:
  bool m_cancelling { false };
  QLVector<SOUI::SStringW, std::shared_ptr<CIImage>> m_items;
};

class CIAdapterList : public CIAdapterData {};
