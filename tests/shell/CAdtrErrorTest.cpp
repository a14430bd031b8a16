/*
 * Checks the list of failed files and the summary sentence built from it. Errors go in through
 * AddError, the list groups them by code under heading rows, and the tests read back both the rows
 * and what the view asks of its adapter. The summary needs the mode and success count to be set
 * beside the errors.
 */
#include "shell/CAdtrError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/SDlgErrorFile.h"

namespace {

struct Row {
  int code;
  std::wstring text;
  int heading;
  bool operator==(const Row&) const = default;
};

// Copies the rows into a plain type that EXPECT_EQ can compare as a whole.
std::vector<Row> RowsOf(const CAdtrError& list) {
  std::vector<Row> rows;
  for (const ErrorRow& r : list.Rows()) rows.push_back({r.code, r.text.ToStdString(), r.heading});
  return rows;
}

TEST(CAdtrErrorTest, RowsAreGroupedByCodeUnderOneHeadingInArrivalOrder) {
  auto* list = new CAdtrError;
  list->AddError(5, L"/a/five-1.heic");
  list->AddError(0, L"/a/zero.txt");
  list->AddError(5, L"/a/five-2.heic");
  list->AddError(1, L"/a/one.png");
  const std::vector<Row> expected{
      {0, L"不兼容该文件格式", 1}, {0, L"/a/zero.txt", 0},    {1, L"已存在文件", 1},     {1, L"/a/one.png", 0},
      {5, L"文件转换错误", 1},     {5, L"/a/five-1.heic", 0}, {5, L"/a/five-2.heic", 0},
  };
  EXPECT_EQ(RowsOf(*list), expected);
  EXPECT_EQ(list->getCount(), 7);
  EXPECT_EQ(list->getViewTypeCount(), 2);
  // Type 1 is a heading and 0 a file, in the order of the rows above.
  const int types[] = {1, 0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list->getItemViewType(i), types[i]) << i;
    EXPECT_EQ(list->getItemViewType(i, 0), types[i]) << i;
  }
  EXPECT_EQ(list->GetColumnName(0), SOUI::SStringW(L"error_col_0"));
  // The list is reference-counted, so it is released, not deleted.
  list->Release();
}

TEST(CAdtrErrorTest, ResetEmptiesTheListSoTheNextErrorGetsANewHeading) {
  auto* list = new CAdtrError;
  list->AddError(2, L"/a/x.heic");
  list->Reset();
  EXPECT_EQ(list->getCount(), 0);
  list->AddError(2, L"/a/y.heic");
  EXPECT_EQ(RowsOf(*list), (std::vector<Row>{{2, L"解析失败", 1}, {2, L"/a/y.heic", 0}}));
  // A code without a reason has no group and adds nothing.
  list->AddError(99, L"/a/z.heic");
  list->AddError(-1, L"/a/z.heic");
  EXPECT_EQ(list->getCount(), 2);
  list->Release();
}

TEST(CAdtrErrorTest, SummaryFollowsTheModeAndTheCounts) {
  auto* list = new CAdtrError;
  const struct {
    int mode;
    int successes;
    int failures;
    const wchar_t* text;
  } cases[] = {
      {0, 0, 3, L"无法导入该文件，请检查失败原因"},
      {1, 7, 2, L"成功导出文件7个，失败文件2个，失败原因如下"},
      {1, 3, 1, L"成功导出文件3个，失败文件1个，失败原因如下"},
      {1, 3, 0, L"无法导出该文件，失败原因如下"},
  };
  for (const auto& c : cases) {
    list->Reset();
    // Headings must not be counted: two failures of one code make three rows, yet the sentence
    // says 2.
    for (int i = 0; i < c.failures; ++i) list->AddError(5, SOUI::SStringW(L"/f") + SOUI::SStringW(std::to_wstring(i)));
    list->SetMode(c.mode);
    list->SetSuccessCount(c.successes);
    EXPECT_EQ(SDlgErrorFile::SummaryText(*list).ToStdString(), std::wstring(c.text)) << c.mode << "/" << c.failures;
  }
  list->Release();
}

}  // namespace
