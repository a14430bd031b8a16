#pragma once
// "listsearch": the list of the searchable combo box. Every item is indexed under every
// substring of its (case-folded) text, so that a filter is one map step per typed character
// and a copy of the matching node's items. The visible items are always exactly the items
// whose folded text contains the folded pattern, in full-list order.

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "soui/SEvents.h"
#include "uiext/SListBoxEx.h"

namespace SOUI {

SOUI_EVENT_DEF(EventCBSerachResult, 10001015, L"on_combobox_search_result")
  int nCount = 0;  // visible items after filtering
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventCBSeSelChange, 10001016, L"on_combosearch_sel_change")
  int nIndex = -1;  // the chosen item's position in the full list
SOUI_EVENT_END()

// A node of the substring index: the items whose folded text contains the characters that
// lead here from the root, ordered by full-list position.
struct LBMapNode {
  wchar_t ch = 0;
  std::vector<LPLBITEM> items;
  std::map<wchar_t, std::shared_ptr<LBMapNode>> children;
};

class SListSearch : public SListBoxEx {
  SOUI_CLASS_NAME(SListSearch, SListBoxEx, L"listsearch")

 public:
  SListSearch();
  ~SListSearch() override;

  int InsertItem(int nIndex, LPLBITEM pItem) override;
  BOOL DeleteString(int nIndex) override;
  void DeleteAll() override;
  BOOL SetCurSel(int nIndex) override;
  // Shows the items containing text; fires EventCBSerachResult with the visible count.
  void Filter(const SStringW& text);
  // A user's choice of the visible item k (-1 clears): remembers it and tells the owner.
  void ChooseItem(int k);

  int GetFullCount() const { return static_cast<int>(m_root->items.size()); }
  // The full-list position of the visible item, -1 out of range.
  int GetFullIndex(int visibleIndex) const;
  SStringW GetPattern() const { return m_pattern; }
  BOOL HasEmptySkin() const { return m_pEmptySkin != nullptr; }
  BOOL IsMatchCase() const { return m_bMatchCase; }
  const LBMapNode* GetRootNode() const { return m_root.get(); }

 protected:
  SStringW Fold(const SStringW& text) const;
  // Every node that a walk over the substrings of text meets, each once, in walk order.
  template <class Visit>
  void WalkSubstrings(const SStringW& text, Visit visit);
  void Renumber(int from);
  int Position(const LBITEM* item) const;
  // Binary search by position; end() when the item is not there.
  std::vector<LPLBITEM>::iterator Find(std::vector<LPLBITEM>& items, const LBITEM* item);
  // Shows the items of the node reached by the folded pattern from the root.
  void ApplyPattern(const SStringW& folded);
  void ShowItems(const std::vector<LPLBITEM>& items);
  // The remembered item's index among the visible ones, -1 when hidden or none.
  int RememberedIndex() const;
  void AfterItemsChanged();

  BOOL OnEraseBkgnd(IRenderTarget* rt);
  void OnScaleChanged(int scale) override;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_ERASEBKGND_EX(OnEraseBkgnd)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_BOOL(L"MatchUpperLower", m_bMatchCase, TRUE)
    ATTR_CUSTOM(L"SearchEmptyBkgSkin", OnAttrEmptySkin)
  SOUI_ATTRS_END()

  HRESULT OnAttrEmptySkin(const SStringW& value, BOOL loading);

  BOOL m_bMatchCase = FALSE;
  SStringW m_strEmptySkin;
  ISkinObj* m_pEmptySkin = nullptr;
  LPLBITEM m_remembered = nullptr;
  SStringW m_pattern;  // folded
  std::shared_ptr<LBMapNode> m_current;  // none: the pattern matches nothing
  std::shared_ptr<LBMapNode> m_root;
  std::unordered_map<const LBITEM*, int> m_positions;  // full-list positions
};

}  // namespace SOUI
