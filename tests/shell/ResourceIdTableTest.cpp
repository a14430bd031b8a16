/*
 * Walks the whole resource-id table and checks its size, that each id has exactly one colon and
 * that none repeats, then compares four members of R with their full text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/ResourceIdTable.h"

namespace {

TEST(ResourceIdTable, HoldsOneTypedIdPerResource) {
  size_t count = 0;
  const wchar_t* const* all = ResourceIdTable::All(&count);
  EXPECT_EQ(count, 198u);
  std::set<std::wstring> seen;
  for (size_t i = 0; i < count; ++i) {
    const std::wstring id = all[i];
    EXPECT_EQ(std::count(id.begin(), id.end(), L':'), 1) << id;
    // insert reports false for an id already seen, which exposes a duplicate.
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  EXPECT_EQ(std::wstring(R.LAYOUT.XML_MAINWND), L"LAYOUT:XML_MAINWND");
  EXPECT_EQ(std::wstring(R.SMENUEX.menu), L"SMENUEX:menu");
  EXPECT_EQ(std::wstring(R.LAYOUTGLOBAL.dlg_tooltip), L"LAYOUTGLOBAL:dlg_tooltip");
  EXPECT_EQ(std::wstring(R.UIDEFGLOBAL.global_theme_style), L"UIDEFGLOBAL:global_theme_style");
}

}  // namespace
