/*
 * Tests the searchable list against a plain scan of the same texts. The list keeps its items in
 * full order together with a tree of nodes, in which the path to a node is a substring and the
 * node holds the items containing it. Visible reads the rows shown after Filter, BruteForce works
 * out what they should be and CheckIndex compares the whole tree. The fixture stores the count
 * from each result event in results. Unless case matters, texts are compared in upper case, the
 * form in which the tree stores its keys.
 */
#include "uiext/SListSearch.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

class SListSearchTest : public uiexttest::CtrlFixture {
 protected:
  void SetUp() override {
    CtrlFixture::SetUp();
    SWindow* root = Build("<listsearch name=\"ls\" pos=\"0,0\" size=\"200,300\" itemHeight=\"26\"/>");
    m_list = root->FindChildByName2<SListSearch>(L"ls");
    ASSERT_TRUE(m_list);
    // Subscribing before any insert means that results holds the count of a search as soon as
    // Filter returns. Reading results.back() needs at least one such event.
    m_list->SubscribeEvent(EventCBSerachResult::EventID, StdFunctionSlot([this](EventArgs* e) {
      results.push_back(static_cast<EventCBSerachResult*>(e)->nCount);
      return TRUE;
    }, this));
  }

  // Has to fold in the same direction as the list, since CheckIndex looks up the folded characters
  // directly among a node's children.
  static std::wstring Fold(const std::wstring& s, bool matchCase) {
    std::wstring out = s;
    if (!matchCase)
      for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(c));
    return out;
  }
  std::vector<std::wstring> Visible() const {
    std::vector<std::wstring> out;
    // Count and text refer to the rows left by the filter, not to the full list.
    for (int i = 0; i < m_list->GetCount(); ++i) out.push_back(m_list->GetText(i).c_str());
    return out;
  }
  // What a plain scan of the full list shows for the pattern.
  std::vector<std::wstring> BruteForce(const std::vector<std::wstring>& full, const std::wstring& pattern) const {
    // The text is returned in its original spelling and order; folding serves the comparison
    // alone. An empty pattern is found in any text, so it yields the whole list.
    std::vector<std::wstring> out;
    const std::wstring p = Fold(pattern, m_list->IsMatchCase());
    for (const std::wstring& t : full)
      if (Fold(t, m_list->IsMatchCase()).find(p) != std::wstring::npos) out.push_back(t);
    return out;
  }
  // Every node holds exactly the items containing its path, in full-list order, and every
  // substring of every item has its node.
  void CheckIndex(const std::vector<std::wstring>& full) const {
    const bool mc = m_list->IsMatchCase();
    const LBMapNode* root = m_list->GetRootNode();
    // The root stands for the empty path, which any text contains, so it has to hold the full
    // list.
    ASSERT_EQ(root->items.size(), full.size());
    std::function<void(const LBMapNode*, const std::wstring&)> walk = [&](const LBMapNode* node, const std::wstring& path) {
      std::vector<std::wstring> expect;
      for (const std::wstring& t : full)
        if (Fold(t, mc).find(path) != std::wstring::npos) expect.push_back(t);
      std::vector<std::wstring> got;
      for (const LBITEM* item : node->items) got.push_back(item->strText.GetText().c_str());
      // A failed ASSERT leaves just this call of walk, so the other branches are still examined
      // and reported.
      ASSERT_EQ(got, expect) << "node \"" << std::string(path.begin(), path.end()) << "\"";
      for (const auto& [ch, child] : node->children) walk(child.get(), path + ch);
    };
    walk(root, L"");
    for (const std::wstring& t : full) {
      const std::wstring f = Fold(t, mc);
      // The walk above checks the nodes that exist but cannot notice a missing one. Following the
      // text from each start i to its end passes through the nodes of all substrings beginning
      // there; for ABAB and i = 1 these are B, BA and BAB.
      for (size_t i = 0; i < f.size(); ++i) {
        const LBMapNode* node = root;
        for (size_t j = i; j < f.size() && node; ++j) {
          auto it = node->children.find(f[j]);
          node = it == node->children.end() ? nullptr : it->second.get();
        }
        ASSERT_TRUE(node) << "substring of item missing";
      }
    }
  }

  SListSearch* m_list = nullptr;
  std::vector<int> results;
};

TEST_F(SListSearchTest, FormatNamesNarrowAndWidenAsTheUserTypes) {
  for (const wchar_t* t : {L"PNG", L"JPG", L"JPEG"}) m_list->InsertString(-1, t);
  struct Step {
    const wchar_t* typed;
    std::vector<std::wstring> shown;
  };
  // The steps cover the ways a pattern can change: longer, shorter again, replaced, and extended
  // from a pattern that already finds nothing. After jpx the list is empty, jpxe must stay empty,
  // and g must recover from there.
  const Step steps[] = {{L"p", {L"PNG", L"JPG", L"JPEG"}},
                        {L"pe", {L"JPEG"}},
                        {L"p", {L"PNG", L"JPG", L"JPEG"}},
                        {L"jp", {L"JPG", L"JPEG"}},
                        {L"jpx", {}},
                        {L"jpxe", {}},
                        {L"g", {L"PNG", L"JPG", L"JPEG"}},
                        {L"", {L"PNG", L"JPG", L"JPEG"}}};
  for (const Step& s : steps) {
    m_list->Filter(s.typed);
    EXPECT_EQ(Visible(), s.shown) << std::string(s.typed, s.typed + wcslen(s.typed));
    EXPECT_EQ(results.back(), static_cast<int>(s.shown.size()));
  }
}

TEST_F(SListSearchTest, MatchCaseFindsOnlyTheSameCase) {
  m_list->SetAttribute(L"MatchUpperLower", L"1");
  for (const wchar_t* t : {L"PNG", L"png2", L"JPG"}) m_list->InsertString(-1, t);
  m_list->Filter(L"png");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"png2"});
  m_list->Filter(L"pn");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"png2"});
  // With case respected, "Png" is part of neither "PNG" nor "png2", so the list is empty and the
  // event reports 0.
  m_list->Filter(L"Png");
  EXPECT_TRUE(Visible().empty());
  EXPECT_EQ(results.back(), 0);
}

TEST_F(SListSearchTest, RepeatedSubstringListsItsItemOnce) {
  m_list->InsertString(-1, L"ABAB");
  m_list->InsertString(-1, L"B");
  // "ab" occurs in ABAB at positions 0 and 2. Both lead to the same node, which must still hold
  // the item once.
  m_list->Filter(L"ab");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"ABAB"});
  m_list->Filter(L"b");
  EXPECT_EQ(Visible(), (std::vector<std::wstring>{L"ABAB", L"B"}));
  CheckIndex({L"ABAB", L"B"});
}

TEST_F(SListSearchTest, ChoosingReportsTheFullListPosition) {
  for (const wchar_t* t : {L"BMP", L"PNG", L"JPG", L"JPEG", L"GIF"}) m_list->InsertString(-1, t);
  m_list->Filter(L"g");  // PNG, JPG, JPEG, GIF
  ASSERT_EQ(m_list->GetCount(), 4);
  EXPECT_TRUE(m_list->SetCurSel(2));  // JPEG, full position 3
  // Row 2 of the filtered list is JPEG, while in the full list BMP, PNG and JPG come before it, so
  // its position there is 3. Callers that keep data beside the list need this number and not the
  // row.
  EXPECT_EQ(m_list->GetFullIndex(2), 3);
  // The remembered item follows the filter: hidden, then found again.
  m_list->Filter(L"bm");
  // JPEG is not among the rows for "bm", so no row is current, but the choice itself is kept.
  EXPECT_EQ(m_list->GetCurSel(), -1);
  m_list->Filter(L"");
  EXPECT_EQ(m_list->GetCurSel(), 3);
  m_list->Filter(L"e");
  // JPEG is the single match for "e", so the same item is now row 0.
  EXPECT_EQ(m_list->GetCurSel(), 0);
}

TEST_F(SListSearchTest, DeletingTheRememberedItemForgetsIt) {
  for (const wchar_t* t : {L"PNG", L"JPG", L"JPEG"}) m_list->InsertString(-1, t);
  ASSERT_TRUE(m_list->SetCurSel(1));
  ASSERT_TRUE(m_list->DeleteString(1));
  // The record is gone: clearing the filter must not select through it.
  m_list->Filter(L"j");
  EXPECT_EQ(m_list->GetCurSel(), -1);
  m_list->Filter(L"");
  EXPECT_EQ(m_list->GetCurSel(), -1);
  EXPECT_EQ(Visible(), (std::vector<std::wstring>{L"PNG", L"JPEG"}));
  // A new record may take the freed one's place: it must not come up selected.
  for (const wchar_t* t : {L"GIF", L"BMP", L"TGA"}) m_list->InsertString(1, t);
  // Searching and clearing again makes the list look up its remembered item twice, which is where
  // a stale record would turn up as a selection.
  m_list->Filter(L"g");
  m_list->Filter(L"");
  EXPECT_EQ(m_list->GetCurSel(), -1);
}

TEST_F(SListSearchTest, DeleteAllStartsAgainFromTheRoot) {
  for (const wchar_t* t : {L"PNG", L"JPG"}) m_list->InsertString(-1, t);
  m_list->Filter(L"x");  // nothing matches: no current node
  m_list->DeleteAll();
  EXPECT_EQ(m_list->GetPattern(), SStringW());
  m_list->InsertString(-1, L"XPM");
  // "x" again must search the new items, not the old empty result.
  m_list->Filter(L"x");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"XPM"});
  // This search extends "x", so it has to go on from the node just found among the new items.
  m_list->Filter(L"xp");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"XPM"});
}

TEST_F(SListSearchTest, ExtendingAPatternStartsAtTheRootNode) {
  // The first search extends the empty pattern from the current node, which is the root.
  m_list->InsertString(-1, L"TIFF");
  m_list->Filter(L"t");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"TIFF"});
}

TEST_F(SListSearchTest, InsertUnderAPatternShowsOnlyMatches) {
  for (const wchar_t* t : {L"PNG", L"JPG"}) m_list->InsertString(-1, t);
  m_list->Filter(L"jp");
  // The text lacks "jp": it enters the full list but gets no row.
  m_list->InsertString(-1, L"BMP");
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"JPG"});
  // The position counts visible rows. Row 0 is JPG at full position 1, so the new text goes in
  // there, after the hidden PNG.
  m_list->InsertString(0, L"JPEG");
  EXPECT_EQ(Visible(), BruteForce({L"PNG", L"JPEG", L"JPG", L"BMP"}, L"jp"));
  m_list->Filter(L"");
  EXPECT_EQ(Visible(), (std::vector<std::wstring>{L"PNG", L"JPEG", L"JPG", L"BMP"}));
}

TEST_F(SListSearchTest, RandomEditsAlwaysMatchAPlainScan) {
  // The fixed seed gives the same sequence in each run, so a failure can be repeated from the
  // round and operation numbers it prints.
  std::mt19937 rng(20261226);
  // Two letters in both cases produce many repeated substrings and texts that differ only in case,
  // where the index could go wrong most easily.
  const wchar_t alphabet[] = L"ABab";
  auto randomText = [&] {
    std::wstring t;
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) t += alphabet[rng() % 4];
    return t;
  };
  for (int round = 0; round < 6; ++round) {
    m_list->SetAttribute(L"MatchUpperLower", round % 2 ? L"1" : L"0");
    m_list->DeleteAll();
    std::vector<std::wstring> full;
    std::wstring pattern;
    for (int op = 0; op < 120; ++op) {
      const int kind = static_cast<int>(rng() % 10);
      if (kind < 4) {
        // Insert at a visible position (or append): the full list gets it at that item's place.
        const int count = m_list->GetCount();
        // With visible rows the value runs from 0 to count, and count means append. Without any it
        // is -1.
        const int at = count ? static_cast<int>(rng() % (count + 1)) : -1;
        const std::wstring t = randomText();
        int pos;
        if (at < 0 || at >= count) {
          // Appending under a filter puts the text right behind the last visible item, not at the
          // end of the full list. If the visible rows have full positions 1 and 3, an append goes
          // to 4, while row 0 gives 1.
          pos = count ? m_list->GetFullIndex(count - 1) + 1 : 0;
        } else {
          pos = m_list->GetFullIndex(at);
        }
        full.insert(full.begin() + pos, t);
        m_list->InsertString(at, t.c_str());
      } else if (kind < 6) {
        const int count = m_list->GetCount();
        if (count) {
          const int at = static_cast<int>(rng() % count);
          // The full position has to be asked for before DeleteString removes the row that it
          // belongs to.
          full.erase(full.begin() + m_list->GetFullIndex(at));
          ASSERT_TRUE(m_list->DeleteString(at));
        }
      } else if (kind < 9) {
        // Type on, back off or start over.
        const int how = static_cast<int>(rng() % 3);
        // Backing off from an empty pattern is impossible, so that case falls through to a new
        // pattern of up to two letters.
        if (how == 0) pattern += alphabet[rng() % 4];
        else if (how == 1 && !pattern.empty()) pattern.pop_back();
        else pattern = randomText().substr(0, 2);
        m_list->Filter(pattern.c_str());
      } else if (rng() % 4 == 0) {
        m_list->DeleteAll();
        full.clear();
        // DeleteAll also clears the list's pattern, so the model has to do the same.
        pattern.clear();
      } else if (m_list->GetCount()) {
        m_list->SetCurSel(static_cast<int>(rng() % m_list->GetCount()));
      }
      ASSERT_EQ(Visible(), BruteForce(full, pattern)) << "round " << round << " op " << op;
      const int sel = m_list->GetCurSel();
      // The remembered item may be hidden or deleted by now; the current row must still be -1 or
      // an existing row.
      ASSERT_TRUE(sel >= -1 && sel < m_list->GetCount());
    }
    // Walking the whole tree is costly, so it is done once per round, after 120 operations have
    // had their effect on it.
    CheckIndex(full);
  }
}

}  // namespace
