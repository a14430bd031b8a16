/*
 * Pins the order, size and uniqueness of the control name table, then looks names up through
 * SNamedIdTable, which is given the table together with its count.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

#include "shell/ControlNameTable.h"
#include "soui/SNamedValue.h"

namespace {

TEST(ControlNameTable, IsSortedByCodeUnitAndStartsWithTheStartRecord) {
  EXPECT_EQ(kControlNameCount, 106);
  EXPECT_STREQ(ControlNameTable[0].strName, L"_name_start");
  EXPECT_EQ(ControlNameTable[0].nID, 65535);
  std::set<int> ids;
  for (int i = 0; i < kControlNameCount; ++i) {
    EXPECT_LT(std::wcslen(ControlNameTable[i].strName), 52u);
    EXPECT_TRUE(ids.insert(ControlNameTable[i].nID).second) << ControlNameTable[i].nID;
    // Strictly less, so equal names fail as well as misplaced ones. Capitals sort before small
    // letters: btn_Drop_add_file precedes btn_batch_start.
    if (i > 0) EXPECT_LT(std::wcscmp(ControlNameTable[i - 1].strName, ControlNameTable[i].strName), 0) << i;
    if (i > 0) EXPECT_GE(ControlNameTable[i].nID, 65536);
  }
}

TEST(ControlNameTable, LookupIsExactAndKeepsTheTrailingBlank) {
  SOUI::SNamedIdTable table;
  table.Init(ControlNameTable, kControlNameCount, TRUE);
  struct Case {
    const wchar_t* name;
    int id;
  } cases[] = {
      {L"btn_batch_start ", 65570}, {L"btn_batch_start", 0}, {L"progress_analy", 65599}, {L"part_caption", 65536},
      {L"tab_home", 65537},         {L"txt_tip", 65600},     {L"Part_caption", 0},       {L"btn_Drop_add_file", 65543},
  };
  // A name that is not in the table gives 0. The printed length tells the two btn_batch_start
  // spellings apart, 16 with the blank and 15 without.
  for (const Case& c : cases) EXPECT_EQ(table.Find(c.name), c.id) << "[" << std::wstring(c.name).size() << "]";
  EXPECT_EQ(std::wstring(ctrl_name::btn_batch_start), L"btn_batch_start ");
}

}  // namespace
