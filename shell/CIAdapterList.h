#pragma once
// The task list: the listed images in insertion order, keyed by source path, the flag of a
// whole-batch stop, and the rows of the conversion page's list view. Rows are not updated
// item by item: the page's 400 ms refresh tells the observers that the data changed and the
// view binds its visible rows again, reading the progress the workers write.

#include <functional>
#include <memory>

#include "conversion/CIImage.h"
#include "conversion/QLVector.h"
#include "shell/SMcAdapterBaseEx.h"

class CImgTaskResult;

// How a row looks for one item state. Null texts and skins leave what an earlier binding set.
struct TaskRowLook {
  SOUI::SStringW resultText;
  bool setResultText { false };
  int progress { -1 };  // -1: unchanged
  const wchar_t* actionSkin { nullptr };
  const wchar_t* actionTip { nullptr };
  const wchar_t* tipSkin { nullptr };
  const wchar_t* progressSkin { L"skin_progress_full_radius" };
  bool actionEnabled { true };
  bool tipVisible { false };
};

// The look of a row with the item's state and progress; a queued item of a list that is being
// stopped already looks cancelling.
TaskRowLook TaskRowLookOf(int32_t state, int32_t progress, bool cancelling);

class CIAdapterData : public SOUI::SMcAdapterBaseEx {
 public:
  using ItemList = QLVector<SOUI::SStringW, std::shared_ptr<CIImage>>;

  int getCount() override { return static_cast<int>(m_items.GetSize()); }
  void getView(int, SOUI::SWindow*, pugi::xml_node) override {}
  SOUI::SStringW GetColumnName(int iCol) const override;
  // The task list keeps one selected row: ctrl, shift and band selection do nothing.
  void ToggleSelection(int) override {}
  void SelectRangeTo(int) override {}
  void ExtendSelection(int) override {}
  bool MoveSelectedRows(int, const SOUI::McSelection&) override { return true; }

  ItemList& Items() { return m_items; }
  const ItemList& Items() const { return m_items; }

  // A path already listed keeps its place and gets the new item.
  std::shared_ptr<CIImage> AddItem(const SOUI::SStringW& path);
  void AddItem(const SOUI::SStringW& path, std::shared_ptr<CIImage> item);
  int GetCount() const { return static_cast<int>(m_items.GetSize()); }
  // Null when the index is out of range.
  std::shared_ptr<CIImage> GetAt(int index) const;
  // The listed item of a path, or null.
  std::shared_ptr<CIImage> Find(const SOUI::SStringW& path) const;
  int IndexOf(const SOUI::SStringW& path) const;
  void UpdateInfo(const SOUI::SStringW& path, const CImgTaskResult& result);
  void SetState(const SOUI::SStringW& path, int32_t state);
  bool SetProgress(const SOUI::SStringW& path, int32_t value);
  void SetErrorText(const SOUI::SStringW& path, const SOUI::SStringW& text);
  void SetStateAt(int index, int32_t state);
  bool SetProgressAt(int index, int32_t value);
  void RemoveAt(int index);
  void Remove(const SOUI::SStringW& path);
  void Clear() { m_items.Clear(); }

  void SetCancelling(bool cancelling) { m_cancelling = cancelling; }
  bool IsCancelling() const { return m_cancelling; }
  // Every registered observer is told that the data changed.
  void NotifyChanged() { notifyDataSetChanged(); }
  size_t ObserverCount() const { return m_obzMgr.Count(); }

 protected:
  bool m_cancelling { false };
  ItemList m_items;
};

// The rows of the conversion page: their buttons go to the business controller.
class CIAdapterList : public CIAdapterData {
 public:
  void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;

 private:
  BOOL OnActionClick(SOUI::EventArgs* evt);
  BOOL OnOpenFolderClick(SOUI::EventArgs* evt);
  BOOL OnRemoveClick(SOUI::EventArgs* evt);
  BOOL OnButtonMouseLeave(SOUI::EventArgs* evt);
  // The item whose row the sending button belongs to, or null.
  std::shared_ptr<CIImage> ItemOfSender(SOUI::EventArgs* evt) const;
};
