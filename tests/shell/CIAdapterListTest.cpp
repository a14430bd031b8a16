/*
 * Checks the task list from the inside out. TaskRowLookOf is tried first as a plain function from
 * state, progress and batch stop to a row's look; then the adapter's path-keyed data and its
 * selection, without any window. The fixture after that binds rows from the program's own list
 * template and fires their buttons, so a click travels from the row to the controller and back
 * into the item's state. Items change independently of their rows, so a row has to be bound again
 * before its new look can be read.
 */
#include "shell/CIAdapterList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QString>

#include "ControllerFixture.h"
#include "ShellTestEnv.h"
#include "conversion/CImgTaskResult.h"
#include "shell/ControlNameTable.h"
#include "shell/OutputFolderCheck.h"
#include "soui/SProgress.h"
#include "support/FakeSwndContainer.h"

namespace {

using namespace SOUI;
using shelltest::ShellAppFixture;

// The first three fields are the input, the rest the expected look. A null text expects
// setResultText to be false, and a null actionSkin expects no skin at all.
struct RowCase {
  int32_t state;
  bool cancelling;
  int32_t progress;
  const wchar_t* text;  // null: unchanged
  int bar;              // -1: unchanged
  const wchar_t* actionSkin;
  bool enabled;
  bool iconVisible;
  const wchar_t* barSkin;
};

// A batch stop changes only state 1: with progress 37 the row drops from 37% to the cancelling
// text and an empty bar. States 0 and 3 ignore the flag. A failure fills the bar to 100 whatever
// the progress was, and the unknown state 9 leaves text and bar alone.
const RowCase kRows[] = {
    {0, false, 37, L"0%", 0, L"skin_btn_start_convert", true, false, L"skin_progress_full_radius"},
    {1, false, 37, L"37%", 37, L"skin_btn_stop_item", true, false, L"skin_progress_full_radius"},
    // A stop of the whole batch: queued rows look cancelling although their state is still 1.
    {1, true, 37, L"正在取消", 0, L"skin_btn_stop_item", false, false, L"skin_progress_full_radius"},
    {2, false, 37, L"正在取消", 0, L"skin_btn_stop_item", false, false, L"skin_progress_full_radius"},
    {3, false, 37, L"转换失败", 100, L"skin_btn_renew_item", true, true, L"skin_progress_fail_radius"},
    {3, true, 37, L"转换失败", 100, L"skin_btn_renew_item", true, true, L"skin_progress_fail_radius"},
    {4, false, 100, L"转换成功", 100, L"skin_btn_renew_item", true, true, L"skin_progress_full_radius"},
    {0, true, 0, L"0%", 0, L"skin_btn_start_convert", true, false, L"skin_progress_full_radius"},
    // The -1 a destroyed item leaves in its cell is no percentage.
    {1, false, -1, L"0%", 0, L"skin_btn_stop_item", true, false, L"skin_progress_full_radius"},
    {9, false, 50, nullptr, -1, nullptr, true, true, L"skin_progress_full_radius"},
};

TEST(TaskRowLookTest, EachStateWithAndWithoutABatchStop) {
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " cancelling " << c.cancelling);
    // Progress comes before the cancelling flag here, the reverse of the order in RowCase.
    // Integers and bools convert silently, so swapped arguments would still compile.
    const TaskRowLook look = TaskRowLookOf(c.state, c.progress, c.cancelling);
    EXPECT_EQ(look.setResultText, c.text != nullptr);
    if (c.text) EXPECT_EQ(std::wstring(look.resultText.c_str()), c.text);
    EXPECT_EQ(look.progress, c.bar);
    // A null skin is turned into an empty string on both sides, because a wstring must not be
    // built from a null pointer.
    EXPECT_EQ(look.actionSkin ? std::wstring(look.actionSkin) : L"", c.actionSkin ? c.actionSkin : L"");
    EXPECT_EQ(look.actionEnabled, c.enabled);
    EXPECT_EQ(look.tipVisible, c.iconVisible);
    EXPECT_EQ(std::wstring(look.progressSkin), c.barSkin);
  }
}

TEST(CIAdapterDataTest, KeyedByPathInInsertionOrder) {
  SAutoRefPtr<CIAdapterList> list;
  // Attach takes over the reference the new object starts with instead of adding one, so the list
  // is freed with the pointer.
  list.Attach(new CIAdapterList);
  for (const wchar_t* p : {L"/x/a.heic", L"/x/b.heic", L"/x/c.heic"}) list->AddItem(p);
  auto again = std::make_shared<CIImage>();
  list->AddItem(L"/x/b.heic", again);  // a listed path keeps its place
  EXPECT_EQ(list->GetCount(), 3);
  // The count stays 3 and index 1 now holds the new object: adding a listed path replaces the item
  // but not its place.
  EXPECT_EQ(list->GetAt(1), again);

  list->RemoveAt(0);
  // Removing the first row moves every later index down by one, so the lookup by path has to
  // follow: b goes from 1 to 0 and c from 2 to 1.
  EXPECT_EQ(list->IndexOf(L"/x/b.heic"), 0);
  EXPECT_EQ(list->IndexOf(L"/x/c.heic"), 1);
  EXPECT_EQ(list->Find(L"/x/c.heic")->path, SStringW(L"/x/c.heic"));
  EXPECT_EQ(list->Find(L"/x/a.heic"), nullptr);

  // Out of range and absent paths change nothing.
  EXPECT_FALSE(list->SetProgressAt(2, 50));
  EXPECT_FALSE(list->SetProgressAt(-1, 50));
  EXPECT_FALSE(list->SetProgress(L"/x/none", 50));
  // These calls return nothing to check, so the count of 2 below is the evidence that they left
  // the rows alone.
  list->SetStateAt(7, CIImage::kFailed);
  list->RemoveAt(-1);
  list->RemoveAt(2);
  list->Remove(L"/x/none");
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_TRUE(list->SetProgress(L"/x/c.heic", 60));
  EXPECT_EQ(list->GetAt(1)->progress->load(), 60);

  CImgTaskResult result;
  result.width = 4032;
  result.height = 3024;
  result.sizeText = L"2.1MB";
  result.dimensionText = L"4032*3024";
  list->UpdateInfo(L"/x/c.heic", result);
  EXPECT_EQ(list->GetAt(1)->width, 4032);
  EXPECT_EQ(list->GetAt(1)->dimensionText, SStringW(L"4032*3024"));
  // Column names are the prefix row_ plus the index; the cells in the row template are found by
  // the same names.
  EXPECT_EQ(list->GetColumnName(3), SStringW(L"row_3"));
}

TEST(CIAdapterDataTest, OneSelectedRowOnlyAndNoSort) {
  SAutoRefPtr<CIAdapterList> list;
  list.Attach(new CIAdapterList);
  for (const wchar_t* p : {L"/a", L"/b", L"/c", L"/d"}) list->AddItem(p);
  list->BeginSelection(1);
  list->ToggleSelection(2);
  list->SelectRangeTo(3);
  list->ExtendSelection(3);
  // Only BeginSelection has an effect: toggling 2, ranging to 3 and extending to 3 all leave row 1
  // as the single selection.
  EXPECT_EQ(std::vector<int>(list->GetSelection().begin(), list->GetSelection().end()), std::vector<int>{1});
  UINT flags[5] = {};
  EXPECT_FALSE(list->OnSort(0, flags, 5));
  EXPECT_EQ(list->GetAt(0)->path, SStringW(L"/a"));
}

// The base's selection model, which the task list mostly switches off.
class BaseAdapter : public SMcAdapterBaseEx {
 public:
  int getCount() override { return 5; }
  void getView(int, SWindow*, pugi::xml_node) override {}
  // Records the target instead of moving anything, so a drop that the base ignores leaves no entry
  // in moved.
  bool MoveSelectedRows(int target, const McSelection&) override {
    moved.push_back(target);
    return true;
  }
  std::vector<int> Sel() const { return {m_selection.begin(), m_selection.end()}; }
  std::vector<int> moved;
};

TEST(SMcAdapterBaseExTest, ClickShiftCtrlBandAndDrop) {
  SAutoRefPtr<BaseAdapter> a;
  a.Attach(new BaseAdapter);
  a->BeginSelection(3);
  a->SelectRangeTo(1);
  // The order is part of the check: the range is walked from the anchor 3 towards 1, not sorted.
  EXPECT_EQ(a->Sel(), (std::vector<int>{3, 2, 1}));
  a->ToggleSelection(2);
  EXPECT_EQ(a->Sel(), (std::vector<int>{3, 1}));
  a->ExtendSelection(4);  // from the anchor 3
  // Extending rebuilds the selection from the anchor, so row 1 from the earlier range is gone.
  EXPECT_EQ(a->Sel(), (std::vector<int>{3, 4}));
  a->OnDropRows(4);  // onto a selected row: nothing
  a->OnDropRows(-1);
  a->OnDropRows(0);
  EXPECT_EQ(a->moved, std::vector<int>{0});
  // A band begun below the rows starts at the last row.
  a->BeginSelection(-1);
  a->ExtendSelection(2);
  EXPECT_EQ(a->Sel(), (std::vector<int>{4, 3, 2}));
  // With five rows the band starts at row 4, so extending to 4 selects that row once, not twice.
  a->BeginSelection(-1);
  a->ExtendSelection(4);
  EXPECT_EQ(a->Sel(), (std::vector<int>{4}));
}

class CIAdapterListViewTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    ASSERT_TRUE(App()->LoadXmlDocment(m_doc, L"LAYOUT", L"PAGE_IMG_LIST"));
    // A node is only a handle into m_doc, so the document has to stay loaded as long as rows are
    // bound from the template.
    m_template = m_doc.child("include").child("mclistviewex").child("template");
    ASSERT_TRUE(m_template);
    m_root = qpxtest::BuildRootOn(&m_host, "<root/>", 1000, 400);
    m_controller = std::make_unique<shelltest::ScopedController>();
    m_list = (*m_controller)->List().GetListAdapter();  // the rows' buttons reach this controller
  }
  void TearDown() override {
    // The row pointers are dropped before the window tree that holds them, and the list reference
    // before its controller. The root is tested for null because TearDown also runs when an
    // assertion has stopped SetUp early.
    m_rows.clear();
    if (m_root) m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
    m_list = nullptr;
    m_controller.reset();
    ShellAppFixture::TearDown();
  }
  // Creates the missing rows up to i, so Bind(1) on an empty view makes rows 0 and 1. A later call
  // with the same index binds the same window again, and pointers returned earlier stay usable.
  SWindow* Bind(int i) {
    while (static_cast<int>(m_rows.size()) <= i) {
      auto* row = new SWindow;
      m_root->InsertChild(row);
      row->Move(0, 0, 1000, 42);
      m_rows.push_back(row);
    }
    m_list->getView(i, m_rows[i], m_template);
    // The layout runs after getView, which fills the row from the template.
    m_rows[i]->UpdateChildrenPosition();
    return m_rows[i];
  }
  template <class T = SWindow>
  static T* Child(SWindow* row, const wchar_t* name) {
    return row->FindChildByName2<T>(name);
  }

  qpxtest::FakeSwndContainer m_host;
  pugi::xml_document m_doc;
  pugi::xml_node m_template;
  SAutoRefPtr<SWindow> m_root;
  std::vector<SWindow*> m_rows;
  std::unique_ptr<shelltest::ScopedController> m_controller;
  SAutoRefPtr<CIAdapterList> m_list;
};

// A file system on which every output folder is fine; the folders it was asked about.
class AcceptingCheck : public IFolderCheckSystem {
 public:
  bool ReadOnly(const SStringW&) override { return false; }
  bool CreateOneFolder(const SStringW&) override { return false; }
  void RemoveEmptyFolder(const SStringW&) override {}
  bool FolderExists(const SStringW&) override { return true; }
  // The comma expression notes the folder and then answers true. No other member writes to
  // examined.
  bool ProbeWrite(const SStringW& folder) override { return examined.emplace_back(folder.c_str()), true; }
  // 2 to the power of 40 bytes, 1 TiB. The cast comes before the shift because a 32-bit int cannot
  // be shifted by 40.
  uint64_t FreeBytes(const SStringW&) override { return uint64_t(1) << 40; }
  bool IsMountPoint(const SStringW&) override { return false; }
  std::vector<SStringW> CandidateFolders() override { return {}; }
  int Ask(const FolderCheckDialog&) override { return 2; }
  std::vector<std::wstring> examined;
};

TEST_F(CIAdapterListViewTest, RowsShowTheirItemsStateAndButtonsReachTheController) {
  auto a = m_list->AddItem(L"/tmp/p/IMG_0001.heic");
  a->name = L"IMG_0001.heic";
  a->sizeText = L"1.8MB";
  a->dimensionText = L"4032*3024";
  a->state = CIImage::kFailed;
  a->errorText = L"文件已损坏";
  auto b = m_list->AddItem(L"/tmp/p/IMG_0002.heic");
  b->name = L"IMG_0002.heic";
  b->state = CIImage::kQueued;
  b->progress->store(42);

  AcceptingCheck check;
  m_controller->system.folderCheck = &check;

  SWindow* r0 = Bind(0);
  SWindow* r1 = Bind(1);
  // The name is compared through its tip, since the visible text may be shortened to fit the
  // column.
  EXPECT_EQ(Child(r0, ctrl_name::edit_item_name)->GetToolTipText(), SStringW(L"IMG_0001.heic"));
  EXPECT_EQ(Child(r0, ctrl_name::edit_item_size)->GetWindowText(), SStringW(L"1.8MB"));
  EXPECT_EQ(Child(r0, ctrl_name::edit_item_time)->GetWindowText(), SStringW(L"4032*3024"));
  EXPECT_EQ(Child(r0, ctrl_name::list_item_result_text)->GetWindowText(), SStringW(L"转换失败"));
  EXPECT_TRUE(Child(r0, ctrl_name::list_item_tip)->IsVisible());
  EXPECT_EQ(Child(r0, ctrl_name::list_item_tip)->GetToolTipText(), SStringW(L"文件已损坏"));
  // Nothing stored a progress for this item; the failed state alone fills the bar.
  EXPECT_EQ(Child<SProgress>(r0, ctrl_name::list_item_pgrs)->GetValue(), 100);
  EXPECT_EQ(Child(r0, ctrl_name::btn_item_task_process)->GetToolTipText(), SStringW(L"重新转换"));
  EXPECT_EQ(Child(r1, ctrl_name::list_item_result_text)->GetWindowText(), SStringW(L"42%"));
  EXPECT_FALSE(Child(r1, ctrl_name::list_item_tip)->IsVisible());
  EXPECT_EQ(Child<SProgress>(r1, ctrl_name::list_item_pgrs)->GetValue(), 42);

  // The batch is being stopped: the queued row is cancelling, its button disabled.
  m_list->SetCancelling(true);
  r1 = Bind(1);
  EXPECT_EQ(Child(r1, ctrl_name::list_item_result_text)->GetWindowText(), SStringW(L"正在取消"));
  EXPECT_TRUE(Child(r1, ctrl_name::btn_item_task_process)->IsDisabled());
  m_list->SetCancelling(false);
  r1 = Bind(1);
  // Rows are reused, so binding must enable the button again and not merely disable it.
  EXPECT_FALSE(Child(r1, ctrl_name::btn_item_task_process)->IsDisabled());

  // The buttons go to the controller. The remove button asks first; the row goes only when
  // the answer is yes.
  auto c = m_list->AddItem(L"/tmp/p/IMG_0003.heic");
  c->state = CIImage::kFailed;
  SWindow* r2 = Bind(2);
  // The first click is declined and leaves three rows, the second removes one. Both clicks ask,
  // which gives two messages.
  m_controller->answers = {IDCANCEL, IDOK};
  Child(r2, ctrl_name::btn_item_delete)->FireCommand();
  EXPECT_EQ(m_list->GetCount(), 3);
  Child(r2, ctrl_name::btn_item_delete)->FireCommand();
  EXPECT_EQ(m_controller->messages, 2);
  ASSERT_EQ(m_list->GetCount(), 2);
  EXPECT_EQ(m_list->GetAt(1), b);

  // Rebinding subscribes nothing twice: one click, one call. The queued row's button stops
  // it; the failed row's checks its output folder and queues it again.
  Bind(1);
  Child(r1, ctrl_name::btn_item_task_process)->FireCommand();
  EXPECT_EQ(b->state.load(), CIImage::kCancelling);
  Child(r0, ctrl_name::btn_item_task_process)->FireCommand();
  // Only ProbeWrite fills this list, so an entry shows that the retry got as far as the write
  // probe.
  EXPECT_FALSE(check.examined.empty());
  EXPECT_NE(a->state.load(), CIImage::kFailed);
}

TEST_F(CIAdapterListViewTest, ALongNameIsShortenedWithItsExtensionAndShownWholeInItsTip) {
  // 205 characters with the extension, far more than the column can show.
  const std::wstring longName = std::wstring(200, L'x') + L".heic";
  auto a = m_list->AddItem((L"/tmp/" + longName).c_str());
  a->name = longName.c_str();
  SWindow* r0 = Bind(0);
  // The list view places the cells under their columns; here the name column is 296 wide.
  Child(r0, L"row_0")->Move(0, 0, 296, 42);
  r0->FindChildByName(L"row_0")->UpdateChildrenPosition();
  Bind(0);
  SWindow* name = Child(r0, ctrl_name::edit_item_name);
  const std::wstring shown = name->GetWindowText().c_str();
  EXPECT_LT(shown.size(), longName.size()) << shown.size();
  // The cut falls in the stem, so the file type stays readable in a narrow column.
  EXPECT_TRUE(shown.ends_with(L".heic")) << QString::fromWCharArray(shown.c_str()).toStdString();
  EXPECT_EQ(std::wstring(name->GetToolTipText().c_str()), longName);
}

}  // namespace
