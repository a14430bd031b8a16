#pragma once
// List-view adapters: the data-set observer a view registers, the single-column adapter
// interface, the multi-column one, and base implementations that keep the observers and tell
// them of changes. Adapters fill row panels (SItemPanel) from a template.

#include <algorithm>
#include <vector>

#include <pugixml.hpp>

#include "soui/SAutoRefPtr.h"
#include "soui/SWnd.h"

namespace SOUI {

struct ILvDataSetObserver : public IObjRef {
  virtual void onChanged() = 0;
  virtual void onInvalidated() = 0;
  virtual void OnItemChanged(int iItem) = 0;
};

struct ILvAdapter : public IObjRef {
  virtual void registerDataSetObserver(ILvDataSetObserver* observer) = 0;
  virtual void unregisterDataSetObserver(ILvDataSetObserver* observer) = 0;
  virtual int getCount() = 0;
  // Fills (and on first use builds from xmlTemplate) the row panel of position.
  virtual void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) = 0;
  virtual int getItemViewType(int position, DWORD dwState) = 0;
  virtual int getViewTypeCount() = 0;
  virtual SIZE getViewDesiredSize(int position, SWindow* pItem, int wid, int hei) = 0;
  virtual bool isEmpty() = 0;
  virtual ULONG_PTR getItemData(int position) = 0;
  virtual SStringW getItemDesc(int position) = 0;
  virtual void InitByTemplate(pugi::xml_node xmlTemplate) = 0;
};

struct IMcAdapter : public ILvAdapter {
  // The name of the row child placed under column iCol.
  virtual SStringW GetColumnName(int iCol) const = 0;
  // Sorts by column iCol; stFlags holds every column's sort flag. TRUE when it sorted.
  virtual bool OnSort(int iCol, UINT* stFlags, int nCols) = 0;
};

// Observers registered with an adapter, each kept alive while registered.
class SLvObserverMgr {
 public:
  void registerObserver(ILvDataSetObserver* observer) {
    if (!observer || Find(observer) != m_observers.end()) return;
    m_observers.emplace_back(observer);
  }
  void unregisterObserver(ILvDataSetObserver* observer) {
    auto it = Find(observer);
    if (it != m_observers.end()) m_observers.erase(it);
  }
  // A copy is walked: an observer may unregister (and go) while it is told.
  void notifyChanged() {
    for (auto& o : Snapshot()) o->onChanged();
  }
  void notifyInvalidated() {
    for (auto& o : Snapshot()) o->onInvalidated();
  }
  void notifyItemChanged(int iItem) {
    for (auto& o : Snapshot()) o->OnItemChanged(iItem);
  }
  size_t Count() const { return m_observers.size(); }

 private:
  using Observers = std::vector<SAutoRefPtr<ILvDataSetObserver>>;
  Observers::iterator Find(ILvDataSetObserver* observer) {
    return std::find_if(m_observers.begin(), m_observers.end(),
                        [observer](const SAutoRefPtr<ILvDataSetObserver>& o) { return o.get() == observer; });
  }
  Observers Snapshot() const { return m_observers; }
  Observers m_observers;
};

template <class BaseInterface>
class TAdapterImpl : public TObjRefImpl<BaseInterface> {
 public:
  void notifyDataSetChanged() { m_obzMgr.notifyChanged(); }
  void notifyDataSetInvalidated() { m_obzMgr.notifyInvalidated(); }
  void notifyItemDataChanged(int iItem) { m_obzMgr.notifyItemChanged(iItem); }

  void registerDataSetObserver(ILvDataSetObserver* observer) override { m_obzMgr.registerObserver(observer); }
  void unregisterDataSetObserver(ILvDataSetObserver* observer) override { m_obzMgr.unregisterObserver(observer); }
  int getItemViewType(int, DWORD) override { return 0; }
  int getViewTypeCount() override { return 1; }
  SIZE getViewDesiredSize(int, SWindow* pItem, int wid, int hei) override {
    return pItem ? SIZE(pItem->GetDesiredSize(wid, hei)) : SIZE{0, 0};
  }
  bool isEmpty() override { return this->getCount() <= 0; }
  ULONG_PTR getItemData(int) override { return 0; }
  SStringW getItemDesc(int) override { return SStringW(); }
  void InitByTemplate(pugi::xml_node) override {}

 protected:
  SLvObserverMgr m_obzMgr;
};

class SAdapterBase : public TAdapterImpl<ILvAdapter> {};

class SMcAdapterBase : public TAdapterImpl<IMcAdapter> {
 public:
  SStringW GetColumnName(int) const override { return SStringW(); }
  bool OnSort(int, UINT*, int) override { return false; }
};

}  // namespace SOUI
