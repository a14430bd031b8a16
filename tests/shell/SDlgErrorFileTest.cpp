/*
 * Runs the error-file dialog modally against a real error adapter and inspects it from inside
 * through an action callback, which then ends the dialog. The first test fills the adapter with
 * three kinds of error, checks the rows and confirms that the adapter is empty after each way of
 * closing. The second compares window size and scroll range for one file and for 25,000. In both,
 * the adapter is created by the test and released by it after the modal call returns.
 */
#include "shell/SDlgErrorFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "ActingDialog.h"
#include "ShellTestEnv.h"
#include "shell/CAdtrError.h"
#include "soui/SItemPanel.h"
#include "soui/SListView.h"

namespace {

using namespace SOUI;

using ActingDialog = shelltest::ActingDialog<SDlgErrorFile>;

using ErrorFileDialogTest = shelltest::ShellAppFixture;

TEST_F(ErrorFileDialogTest, ShowsTheSummaryAndEveryRowAndEmptiesTheListHoweverItEnds) {
  const struct {
    const char* what;
    std::function<void(ActingDialog&)> end;
    INT_PTR code;
  } cases[] = {
      {"OK", [](ActingDialog& d) { d.FindChildByName(L"btn_ok")->FireCommand(); }, IDOK},
      {"close button", [](ActingDialog& d) { d.FindChildByName(L"btn_close")->FireCommand(); }, 8},
      {"window close", [](ActingDialog& d) { ::PostMessageW(d.GetHwnd(), WM_CLOSE, 0, 0); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    // The test keeps its own reference until the Release at the end of the loop, so the adapter
    // can still be asked for its count after the dialog has closed. The three errors have
    // different codes and therefore land under separate headings.
    auto* errors = new CAdtrError;
    errors->AddError(0, L"/photos/notes.txt");
    errors->AddError(2, L"/photos/broken.heic");
    errors->AddError(kErrConvertFailed, L"/photos/cut.heic", L"文件已损坏");
    ActingDialog dialog(errors);
    dialog.action = [&](ActingDialog& d) {
      EXPECT_EQ(d.FindChildByName(L"txt_failnum")->GetWindowText().ToStdString(), L"无法导入该文件，请检查失败原因");
      SListView* list = d.GetListView();
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetAdapter(), errors);
      ASSERT_NE(list->GetItemPanel(1), nullptr);
      SWindow* text = list->GetItemPanel(1)->FindChildByName(L"text_list_item");
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->GetWindowText().ToStdString(), L"/photos/notes.txt");  // the full path
      EXPECT_EQ(text->GetToolTipText().ToStdString(), L"/photos/notes.txt");
      EXPECT_FALSE(text->IsDisabled());
      SWindow* heading = list->GetItemPanel(0)->FindChildByName(L"text_list_item");
      EXPECT_TRUE(heading->IsDisabled());
      EXPECT_TRUE(list->GetItemPanel(0)->FindChildByName(L"label_list_item")->IsVisible());
      // Only a failed conversion's row shows the fail icon, the engine's text its tip; the row
      // itself names the file.
      const struct {
        // A heading precedes the file of each error, so the files stand at the odd positions 1, 3
        // and 5.
        int row;
        const wchar_t* text;
        bool icon;
        const wchar_t* tip;
      } rows[] = {
          {1, L"/photos/notes.txt", false, L""},
          {3, L"/photos/broken.heic", false, L""},
          {5, L"/photos/cut.heic", true, L"文件已损坏"},
      };
      for (const auto& r : rows) {
        ASSERT_NE(list->GetItemPanel(r.row), nullptr) << r.row;
        SWindow* rowText = list->GetItemPanel(r.row)->FindChildByName(L"text_list_item");
        SWindow* fail = list->GetItemPanel(r.row)->FindChildByName(L"fail_list_item");
        ASSERT_NE(rowText, nullptr) << r.row;
        ASSERT_NE(fail, nullptr) << r.row;
        EXPECT_EQ(rowText->GetWindowText().ToStdString(), r.text) << r.row;
        EXPECT_EQ(rowText->GetToolTipText().ToStdString(), r.text) << r.row;
        // IsVisible gives an integer truth value; comparing it with FALSE first turns it into a
        // bool that can be matched with the table.
        EXPECT_EQ(fail->IsVisible() != FALSE, r.icon) << r.row;
        EXPECT_EQ(fail->GetToolTipText().ToStdString(), r.tip) << r.row;
      }
      c.end(d);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), c.code) << c.what;
    EXPECT_EQ(errors->getCount(), 0) << c.what;
    errors->Release();
  }
}

// The summary of a very long list keeps the dialog's own size and scrolls: 25,000 refused
// files give the same window as one.
TEST_F(ErrorFileDialogTest, AVeryLongListKeepsTheDialogsSizeAndScrolls) {
  auto sizeWith = [](int files, int* scrollMax) {
    auto* errors = new CAdtrError;
    for (int i = 0; i < files; ++i) errors->AddError(kErrUnsupported, SStringW((L"/big/note_" + std::to_wstring(i) + L".txt").c_str()));
    ActingDialog dialog(errors);
    CSize size;
    dialog.action = [&](ActingDialog& d) {
      const CRect rc = d.GetWindowRect();
      size = CSize(rc.Width(), rc.Height());
      SCROLLINFO info {};
      // The structure's size and mask must be set before the call, because they tell it which
      // fields to fill.
      info.cbSize = sizeof(info);
      info.fMask = SIF_RANGE | SIF_PAGE;
      d.GetListView()->GetScrollInfo(&info, TRUE);
      *scrollMax = info.nMax - static_cast<int>(info.nPage);
      d.FindChildByName(L"btn_ok")->FireCommand();
    };
    dialog.DoModal(nullptr);
    errors->Release();
    return size;
  };
  int oneScroll = 0, manyScroll = 0;
  const CSize one = sizeWith(1, &oneScroll);
  const CSize many = sizeWith(25000, &manyScroll);
  EXPECT_EQ(many, one);
  // Equal sizes alone would also hold if both windows were wrong in the same way, so the size
  // itself is pinned as well.
  EXPECT_EQ(one, CSize(582, 440));
  // The bound is 500,000, which means more than 20 units of scrolling for each file on average.
  EXPECT_GT(manyScroll, 25000 * 20);  // every row is reached by scrolling
}

}  // namespace
