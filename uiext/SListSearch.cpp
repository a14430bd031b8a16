/*
 * Keeps a full list of items in the root node of a character tree and shows a filtered copy of it.
 * InsertItem and DeleteString take the item's folded text through WalkSubstrings and keep the
 * tree, the full list and m_positions in step; the binary searches work by those positions. Filter
 * and ApplyPattern follow a pattern down the tree, and ShowItems copies the items of the node they
 * reach. The user's choice is held as a record, not an index, so that it survives filtering.
 */
#include "uiext/SListSearch.h"

#include <algorithm>
#include <cwctype>

namespace SOUI {

SListSearch::SListSearch() : m_root(std::make_shared<LBMapNode>()) {
  // Set here because m_current is declared before m_root: an initializer would copy a pointer not
  // yet built.
  m_current = m_root;
  m_bHotTrack = TRUE;
  m_evtSet.addEvent(EventCBSerachResult::EventID, EventCBSerachResult::EventName());
}

SListSearch::~SListSearch() {
  // The root holds every item, the visible array only some: the root's copy owns them.
  m_arrItems.clear();
  for (LPLBITEM item : m_root->items) delete item;
  m_root->items.clear();
}

SStringW SListSearch::Fold(const SStringW& text) const {
  // Insert, delete and filter must fold alike, because the tree is keyed by folded characters:
  // changing m_bMatchCase while items are listed would send their walks down other paths. Folding
  // goes character by character and keeps the length.
  if (m_bMatchCase) return text;
  SStringW folded = text;
  for (int i = 0; i < folded.GetLength(); ++i) folded.SetAt(i, static_cast<wchar_t>(std::towupper(folded.GetAt(i))));
  return folded;
}

int SListSearch::Position(const LBITEM* item) const {
  auto it = m_positions.find(item);
  return it == m_positions.end() ? -1 : it->second;
}

std::vector<LPLBITEM>::iterator SListSearch::Find(std::vector<LPLBITEM>& items, const LBITEM* item) {
  // Needs items in full-list order and the item still in m_positions, so DeleteString drops the
  // position after its walk.
  const int pos = Position(item);
  auto it = std::lower_bound(items.begin(), items.end(), pos,
                             [this](const LBITEM* a, int p) { return Position(a) < p; });
  return it != items.end() && *it == item ? it : items.end();
}

void SListSearch::Renumber(int from) {
  for (int k = std::max(0, from); k < static_cast<int>(m_root->items.size()); ++k) m_positions[m_root->items[k]] = k;
}

int SListSearch::GetFullIndex(int visibleIndex) const {
  if (visibleIndex < 0 || visibleIndex >= GetCount()) return -1;
  return Position(m_arrItems[visibleIndex]);
}

// Paths start at every character: at each step the root opens a new path and every open path
// moves on by the character. visit(parent, ch) returns the next node of the path or null to
// end it.
template <class Visit>
void SListSearch::WalkSubstrings(const SStringW& text, Visit visit) {
  // For "aba" the steps reach a; then b and ab; then a again, ba and aba. A node can thus come up
  // more than once, which is why the callers keep a visited set.
  std::vector<std::shared_ptr<LBMapNode>> paths;
  for (int j = 0; j < text.GetLength(); ++j) {
    const wchar_t ch = text.GetAt(j);
    std::vector<std::shared_ptr<LBMapNode>> next;
    next.reserve(paths.size() + 1);
    if (auto child = visit(m_root, ch)) next.push_back(child);
    for (auto& node : paths) {
      if (auto child = visit(node, ch)) next.push_back(child);
    }
    paths.swap(next);
  }
}

int SListSearch::InsertItem(int nIndex, LPLBITEM pItem) {
  if (!pItem) return -1;
  const int visible = GetCount();
  int p;
  // A visible index becomes a full-list position. With visible items at positions 2 and 5,
  // inserting at 1 gives 5 and appending gives 6; with nothing visible the item goes to the front.
  if (nIndex < 0 || nIndex >= visible) {
    nIndex = visible;
    p = visible > 0 ? Position(m_arrItems[visible - 1]) + 1 : 0;
  } else {
    p = Position(m_arrItems[nIndex]);
  }
  m_arrItems.insert(m_arrItems.begin() + nIndex, pItem);
  m_root->items.insert(m_root->items.begin() + p, pItem);
  m_positions[pItem] = p;

  // Items already listed at p and after still carry their old positions, so the new item goes
  // before the first of them.
  std::unordered_set<const LBMapNode*> visited;
  WalkSubstrings(Fold(pItem->strText.GetText()), [&](const std::shared_ptr<LBMapNode>& parent, wchar_t ch) {
    auto it = parent->children.find(ch);
    if (it == parent->children.end()) {
      auto child = std::make_shared<LBMapNode>();
      child->ch = ch;
      child->items.push_back(pItem);
      parent->children.emplace(ch, child);
      visited.insert(child.get());
      return child;
    }
    std::shared_ptr<LBMapNode> child = it->second;
    // A repeated substring leads to the same node again; without this test the item would be
    // listed there twice.
    if (visited.insert(child.get()).second) {
      auto at = std::lower_bound(child->items.begin(), child->items.end(), p,
                                 [this](const LBITEM* a, int pos) { return Position(a) < pos; });
      child->items.insert(at, pItem);
    }
    return child;
  });
  // Must come before ApplyPattern, whose search for the remembered item goes by position.
  Renumber(p);

  if (m_iSelItem >= nIndex) ++m_iSelItem;
  if (m_iHoverItem >= nIndex) ++m_iHoverItem;
  // Under a pattern the new item shows only where the pattern finds it.
  if (!m_pattern.IsEmpty()) {
    ApplyPattern(m_pattern);
    // An item the pattern hides has been added all the same, but has no visible index to return,
    // so the result is -1.
    nIndex = static_cast<int>(std::find(m_arrItems.begin(), m_arrItems.end(), pItem) - m_arrItems.begin());
    if (nIndex >= GetCount()) nIndex = -1;
  }
  AfterItemsChanged();
  return nIndex;
}

BOOL SListSearch::DeleteString(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  LPLBITEM item = m_arrItems[nIndex];
  const int p = Position(item);
  m_root->items.erase(m_root->items.begin() + p);

  std::unordered_set<const LBMapNode*> visited;
  WalkSubstrings(Fold(item->strText.GetText()), [&](const std::shared_ptr<LBMapNode>& parent, wchar_t ch) {
    auto it = parent->children.find(ch);
    // A node taken away earlier in this walk ends every path that comes to it.
    if (it == parent->children.end()) return std::shared_ptr<LBMapNode>();
    std::shared_ptr<LBMapNode> child = it->second;
    if (!visited.insert(child.get()).second) return child;
    // With no other item here, none can be further down either, so the whole branch goes with one
    // erase.
    if (child->items.size() == 1 && child->items[0] == item) {
      parent->children.erase(it);
      return std::shared_ptr<LBMapNode>();
    }
    auto at = Find(child->items, item);
    if (at != child->items.end()) child->items.erase(at);
    return child;
  });
  m_positions.erase(item);
  Renumber(p);
  // Cleared before the record is freed, since RememberedIndex would otherwise compare with a dead
  // pointer.
  if (m_remembered == item) m_remembered = nullptr;
  SListBox::DeleteString(nIndex);  // frees the record
  // Nodes may have gone from under the pattern: find it again from the root.
  if (!m_pattern.IsEmpty()) ApplyPattern(m_pattern);
  AfterItemsChanged();
  return TRUE;
}

void SListSearch::DeleteAll() {
  // Every item, shown or not, goes.
  m_arrItems = m_root->items;
  SListBox::DeleteAll();
  m_root->items.clear();
  m_root->children.clear();
  m_positions.clear();
  m_remembered = nullptr;
  m_current = m_root;
  m_pattern.Empty();
}

BOOL SListSearch::SetCurSel(int nIndex) {
  if (nIndex < 0) nIndex = -1;
  if (nIndex >= GetCount() || nIndex == m_iSelItem) return FALSE;
  const int old = m_iSelItem;
  ChooseItem(nIndex);
  if (IsVisible(TRUE)) {
    if (old >= 0) RedrawItem(old);
    if (nIndex >= 0) RedrawItem(nIndex);
  }
  return TRUE;
}

void SListSearch::ChooseItem(int k) {
  if (k < 0 || k >= GetCount()) {
    m_iSelItem = -1;
    m_remembered = nullptr;
    return;
  }
  m_iSelItem = k;
  m_remembered = m_arrItems[k];
  SWindow* owner = GetOwner();
  EventCBSeSelChange evt(owner ? static_cast<SObject*>(owner) : this);
  // The event carries the full-list position, which a filter does not change; clearing the choice
  // fires nothing.
  evt.nIndex = Position(m_remembered);
  if (owner) owner->FireEvent(evt);
}

int SListSearch::RememberedIndex() const {
  if (!m_remembered) return -1;
  const int pos = Position(m_remembered);
  auto it = std::lower_bound(m_arrItems.begin(), m_arrItems.end(), pos,
                             [this](const LBITEM* a, int p) { return Position(a) < p; });
  return it != m_arrItems.end() && *it == m_remembered ? static_cast<int>(it - m_arrItems.begin()) : -1;
}

void SListSearch::ShowItems(const std::vector<LPLBITEM>& items) {
  m_arrItems = items;
  m_iHoverItem = -1;
  // No event, because a filter is not a choice. A remembered item that is hidden gives -1 here and
  // is selected again once a filter shows it.
  m_iSelItem = RememberedIndex();
}

void SListSearch::ApplyPattern(const SStringW& folded) {
  // Starts at the root, since a change of items may have removed or added nodes below it;
  // m_current becomes null when the path breaks off.
  std::shared_ptr<LBMapNode> node = m_root;
  for (int i = 0; node && i < folded.GetLength(); ++i) {
    auto it = node->children.find(folded.GetAt(i));
    node = it == node->children.end() ? nullptr : it->second;
  }
  m_current = node;
  ShowItems(node ? node->items : std::vector<LPLBITEM>());
  m_pattern = folded;
}

void SListSearch::Filter(const SStringW& text) {
  if (text.IsEmpty()) {
    ShowItems(m_root->items);
    m_current = m_root;
    m_pattern.Empty();
  } else {
    const SStringW folded = Fold(text);
    std::shared_ptr<LBMapNode> node = m_root;
    int skip = 0;
    // Typing on extends the pattern: carry on from where it led.
    if (!m_pattern.IsEmpty() && folded.Left(m_pattern.GetLength()) == m_pattern) {
      // With pattern "AB" and new text "ABC" just the C is followed. If "AB" already found
      // nothing, m_current is null and the longer text cannot match either, so the empty list
      // stays.
      node = m_current;
      skip = m_pattern.GetLength();
    }
    if (node) {
      for (int i = skip; node && i < folded.GetLength(); ++i) {
        auto it = node->children.find(folded.GetAt(i));
        node = it == node->children.end() ? nullptr : it->second;
      }
      m_current = node;
      ShowItems(node ? node->items : std::vector<LPLBITEM>());
    }
    m_pattern = folded;
  }
  AfterItemsChanged();
  EventCBSerachResult evt(this);
  evt.nCount = GetCount();
  FireEvent(evt);
}

void SListSearch::AfterItemsChanged() {
  UpdateScrollBar();
  Invalidate();
}

BOOL SListSearch::OnEraseBkgnd(IRenderTarget* rt) {
  // The empty skin stands in when no item is visible, also when a filter hid them all.
  ISkinObj* skin = GetCount() == 0 && m_pEmptySkin ? m_pEmptySkin : GetBkgndSkin();
  if (!skin) return SWindow::OnEraseBkgnd(rt);
  skin->DrawByState(rt, GetClientRect(), GetState());
  return TRUE;
}

void SListSearch::OnScaleChanged(int scale) {
  if (!m_strEmptySkin.IsEmpty()) m_pEmptySkin = GETSKIN(m_strEmptySkin, scale);
  SListBoxEx::OnScaleChanged(scale);
}

HRESULT SListSearch::OnAttrEmptySkin(const SStringW& value, BOOL) {
  m_strEmptySkin = value;
  m_pEmptySkin = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
