/*
 * Runs the shell's controller, CBLLMain, against a scratch settings file and a scripted system.
 * Through ScopedController a test supplies the picker, the answers to questions, the folder opener
 * and the error dialog, then reads back the message count and what was shown. The early tests look
 * at one rule each: refusal while a conversion runs, settings that survive a new start, folder and
 * file picking, removal, and the grouping of error rows. The last one builds real photos and the
 * main window and follows the files through analysis to the list and the error dialog. Work there
 * finishes in the event loop, so its results can be read only after pumping.
 */
#include "shell/CBLLMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

#include <QTimer>

#include "ControllerFixture.h"
#include "ShellTestEnv.h"
#include "conversion/CImgTaskResult.h"
#include "conversion/ImgConvert.h"
#include "foundation/Charset.h"
#include "shell/PartManager.h"
#include "shell/SDlgCmnSet.h"
#include "soui/SNativeWnd.h"
#include "uiext/MgrModalDlg.h"
#include "uiext/SComboBoxEx.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/SDlgErrorFile.h"
#include "shell/SMsgMain.h"
#include "soui/SListView.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

using shelltest::ScopedController;

// The controller sits behind a pointer so that its end can be timed: TearDown drops it before the
// base cleans up, and a test that builds the main window drops it earlier still.
class CBLLMainTest : public shelltest::ShellAppFixture {
 protected:
  void TearDown() override {
    // Does nothing when a test has already reset the pointer, as the real photos test does.
    m_controller.reset();
    ShellAppFixture::TearDown();
  }
  CBLLMain& Controller() { return *m_controller->controller; }
  // Made together with the fixture object, so it exists before SetUp runs and each test starts
  // with a fresh one.
  std::unique_ptr<ScopedController> m_controller = std::make_unique<ScopedController>();
};

TEST_F(CBLLMainTest, EveryGuardedOperationIsRefusedWithTheBusyMessageWhileAConversionRuns) {
  int pickers = 0;
  m_controller->system.picker = [&](bool, std::vector<std::wstring>&) {
    ++pickers;
    return false;
  };
  // Only the two run bits make the controller busy. A requested close alone does not, and both run
  // bits together still give one message, not two.
  const struct {
    uint32_t state;
    bool busy;
  } states[] = {{0, false}, {CBLLMain::kCloseRequested, false}, {CBLLMain::kSingleRun, true},
                {CBLLMain::kBatchRun, true}, {CBLLMain::kSingleRun | CBLLMain::kBatchRun, true}};
  const struct {
    const char* what;
    std::function<bool(CBLLMain&)> call;
  } operations[] = {
      {"add files", [](CBLLMain& c) { return c.AddFiles(); }},
      {"add folder", [](CBLLMain& c) { return c.AddFolder(); }},
      {"drop", [](CBLLMain& c) { return c.AddDroppedPaths({L"/p/a.heic"}); }},
      {"remove all", [](CBLLMain& c) { return c.ConfirmRemoveAll(); }},
      {"remove one", [](CBLLMain& c) { return c.ConfirmRemoveItem(L"/p/a.heic"); }},
      {"page", [](CBLLMain& c) { return c.SelectPart(kPageHome); }},
  };
  for (const auto& s : states) {
    Controller().Set(s.state);
    m_controller->messages = 0;
    // IsBusy is more than a query: when it answers true it has also shown the busy message. One
    // call here therefore counts 1, and the counter has to be zeroed again before each operation
    // below.
    EXPECT_EQ(Controller().IsBusy(), s.busy) << s.state;
    EXPECT_EQ(m_controller->messages, s.busy ? 1 : 0) << s.state;
    // In an idle state the operations would really run instead of being refused.
    if (!s.busy) continue;
    for (const auto& op : operations) {
      m_controller->messages = 0;
      pickers = 0;
      EXPECT_FALSE(op.call(Controller())) << op.what << " in state " << s.state;
      EXPECT_EQ(m_controller->messages, 1) << op.what;
      // The refusal comes before the picker opens, so nobody chooses files only to have them
      // turned down.
      EXPECT_EQ(pickers, 0) << op.what;
    }
    // The drop above carried a path with a supported extension, so an empty pending list shows
    // that the busy state alone kept it out.
    EXPECT_TRUE(Controller().List().PendingPaths().empty());
  }
}

TEST_F(CBLLMainTest, SettingsGoToTheIniFileAndComeBack) {
  ImgParam* param = Controller().GetParam();
  param->format = L"PNG";
  param->quality = 55;
  param->resolution = 150;
  param->dpi = 300;
  param->outputMode = kOutputBesideSource;
  // The space and the non-ASCII characters check that the file's encoding and parsing return the
  // path unchanged.
  param->outputDir = L"/tmp/out folder/结果";
  param->inputDir = L"/home/u/Pictures/";
  param->threadCount = 3;
  EXPECT_TRUE(Controller().SaveSettings());
  // The first controller is still alive here, so the values can only come from what SaveSettings
  // wrote, not from anything done at its destruction.
  CBLLMain again(m_controller->dir.WFile("config_img.ini"));
  const ImgParam* loaded = again.GetParam();
  EXPECT_EQ(loaded->format, SOUI::SStringW(L"PNG"));
  EXPECT_EQ(loaded->quality, 55);
  EXPECT_EQ(loaded->resolution, 150);
  EXPECT_EQ(loaded->dpi, 300);
  // The literal pins the number behind kOutputBesideSource; renumbering the constant would fail
  // here even if the round trip still worked.
  EXPECT_EQ(loaded->outputMode, 1);
  EXPECT_EQ(loaded->outputDir, SOUI::SStringW(L"/tmp/out folder/结果"));
  EXPECT_EQ(loaded->inputDir, SOUI::SStringW(L"/home/u/Pictures/"));
  EXPECT_EQ(loaded->threadCount, 3);
}

// The real settings dialog: what it shows when it ends with OK is in the settings file at
// once (no clean close needed), and a new start reads it back exactly; a cancel stores nothing.
TEST_F(CBLLMainTest, SettingsDialogChoicesAreSavedOnOkAndReadBackExactly) {
  ImgParam* param = Controller().GetParam();
  param->productSubfolder = true;
  param->threadCount = 1;
  param->outputMode = 2;
  param->outputDir = L"/data/导出 folder";
  const int choices = SDlgCmnSet::ChoiceCount(std::thread::hardware_concurrency());
  // The thread box depends on the machine's cores. With two or more choices this wants 2 threads,
  // picked at index 1; with a single choice it wants 1, at index 0. The stored count is thus the
  // index plus one.
  const int wanted = std::min(2, choices);
  auto run = [&](UINT key, bool subfolder, int threadIndex) {
    // OpenSettings blocks until the dialog ends, so the input is scheduled first and fires from
    // inside the modal loop. The values are captured by copy and do not depend on the caller's
    // frame.
    QTimer::singleShot(50, [=] {
      auto* dialog = dynamic_cast<SDlgCmnSet*>(SOUI::SNativeWnd::FromHwnd(SOUI::CMgrModalDlg::Instance().GetTopOwner()));
      ASSERT_NE(dialog, nullptr);
      dialog->FindChildByName(L"check_create_dir")->SetCheck(subfolder);
      dialog->FindChildByName2<SOUI::SComboBoxEx>(L"cbx_s_thread")->SetCurSel(threadIndex);
      dialog->SendMessage(WM_KEYDOWN, key, 0);
    });
    return Controller().OpenSettings(nullptr);
  };
  EXPECT_TRUE(run(VK_RETURN, false, wanted - 1));
  // The cancelled round picks the opposite checkbox and the first thread entry, so a choice that
  // leaked through Escape would show up in the values read back below.
  EXPECT_FALSE(run(VK_ESCAPE, true, 0));
  CBLLMain again(m_controller->dir.WFile("config_img.ini"));
  EXPECT_FALSE(again.GetParam()->productSubfolder);
  EXPECT_EQ(again.GetParam()->threadCount, wanted);
  EXPECT_EQ(again.GetParam()->outputMode, 2);
  EXPECT_EQ(again.GetParam()->outputDir, SOUI::SStringW(L"/data/导出 folder"));
  // With the product subfolder switched off, the resulting folder is the stored one with nothing
  // appended.
  EXPECT_EQ(again.GetParam()->GetOutputDir(false), SOUI::SStringW(L"/data/导出 folder"));
}

TEST_F(CBLLMainTest, AnEmptyFolderIsReportedAndACancelledPickerChangesNothing) {
  qpxtest::TempDir empty;
  std::vector<std::wstring> chosen{empty.WPath()};
  bool confirm = true;
  // Captures confirm by reference, so flipping that variable later turns the same picker from an
  // accepted choice into a cancelled one.
  m_controller->system.picker = [&](bool folders, std::vector<std::wstring>& out) {
    EXPECT_TRUE(folders);
    if (confirm) out = chosen;
    return confirm;
  };
  EXPECT_TRUE(Controller().AddFolder());
  EXPECT_EQ(m_controller->messages, 1);  // "无法导入空文件夹，请检查文件夹内容"
  // The remembered input folder is the parent of the chosen one, with a closing slash: choosing
  // /tmp/abc stores /tmp/.
  EXPECT_EQ(Controller().GetParam()->inputDir.ToStdString(), std::filesystem::path(empty.Path()).parent_path().wstring() + L"/");
  confirm = false;
  m_controller->messages = 0;
  // A cancelled folder picker still returns true; false is what the busy refusal gives. AddFiles
  // differs here and returns false on a cancel.
  EXPECT_TRUE(Controller().AddFolder());
  EXPECT_EQ(m_controller->messages, 0);
  // A folder of broken links is not empty: its entries are named on the error list instead.
  std::filesystem::create_symlink(empty.Path() + "/missing.png", empty.Path() + "/dangling.png");
  confirm = true;
  EXPECT_TRUE(Controller().AddFolder());
  EXPECT_EQ(m_controller->messages, 0);
  // Two rows for one bad entry: row 0 is the group's heading and row 1 the link itself.
  ASSERT_EQ(Controller().List().GetErrorList()->Rows().size(), 2u);
  EXPECT_EQ(Controller().List().GetErrorList()->Rows()[1].code, kErrBrokenLink);
}

TEST_F(CBLLMainTest, AddFilesReportsWhetherEveryChosenFileWasAccepted) {
  // The pending counts add up, because one controller serves all cases: 0 after the cancel, 2
  // after the first pair, then 3, since c.png is taken and notes.txt is not. The upper-case .HEIC
  // is accepted as well.
  const struct {
    std::vector<std::wstring> chosen;
    bool result;
    size_t pending;
  } cases[] = {
      {{}, false, 0},
      {{L"/p/IMG_0001.HEIC", L"/p/b.jpg"}, true, 2},
      {{L"/p/c.png", L"/p/notes.txt"}, false, 3},
  };
  for (const auto& c : cases) {
    m_controller->system.picker = [&](bool folders, std::vector<std::wstring>& out) {
      EXPECT_FALSE(folders);
      out = c.chosen;
      // An empty choice stands for a cancelled picker.
      return !c.chosen.empty();
    };
    EXPECT_EQ(Controller().AddFiles(), c.result) << c.chosen.size();
    EXPECT_EQ(Controller().List().PendingPaths().size(), c.pending);
  }
  EXPECT_EQ(Controller().GetParam()->inputDir, SOUI::SStringW(L"/p/"));
}

// A folder the file manager cannot open (none there, or it failed) is told with its path, in a
// line that can be selected and copied.
TEST_F(CBLLMainTest, AnOutputFolderThatCannotBeOpenedIsToldWithItsPath) {
  auto item = std::make_shared<CIImage>();
  item->path = L"/p/photos/a.png";
  // Placed straight into the adapter under its path, which skips picking and analysis; opening the
  // folder needs only a listed item.
  Controller().List().GetListAdapter()->Items().Add(item->path, item);
  // In this mode the output folder follows from the listed item: /p/photos/a.png gives /p/photos.
  Controller().GetParam()->outputMode = kOutputBesideSource;
  std::vector<std::wstring> asked;
  m_controller->system.openFolder = [&](const std::wstring& folder) { asked.push_back(folder); };
  m_controller->system.folderOpens = false;
  Controller().OpenOutputFolder(nullptr);
  EXPECT_EQ(asked, std::vector<std::wstring>{L"/p/photos"});
  ASSERT_EQ(m_controller->system.shown.size(), 1u);
  EXPECT_EQ(m_controller->system.shown[0].lines,
            (std::vector<SOUI::SStringW>{L"无法打开以下文件夹，可复制路径后在文件管理器中打开：", L"/p/photos"}));
  EXPECT_TRUE(m_controller->system.shown[0].selectable);
  m_controller->system.folderOpens = true;
  Controller().OpenOutputFolder(nullptr);
  // The earlier box is still counted, so a size of 1 means that the successful opening showed
  // nothing.
  EXPECT_EQ(m_controller->system.shown.size(), 1u);
}

TEST_F(CBLLMainTest, RemovingAllAsksFirstAndTheRunCountsRestartOnThePageChoice) {
  auto item = std::make_shared<CIImage>();
  item->path = L"/p/a.png";
  Controller().List().GetListAdapter()->Items().Add(item->path, item);
  // Used up in order, one per question: the first removal is declined, the second confirmed.
  m_controller->answers = {IDCANCEL, IDOK};
  // True although the user declined and the item stayed, so the result does not tell whether
  // anything was removed.
  EXPECT_TRUE(Controller().ConfirmRemoveAll());
  EXPECT_EQ(Controller().List().ItemCount(), 1);
  // The total comes first and the finished count second, yet the text reads finished/total: (4, 2)
  // shows as 2/4. Setting them before the removal makes the reset to 0/0 visible.
  Controller().SetRunCounts(4, 2);
  EXPECT_EQ(Controller().ProgressText(), L"2/4");
  EXPECT_TRUE(Controller().ConfirmRemoveAll());
  EXPECT_EQ(Controller().List().ItemCount(), 0);
  EXPECT_EQ(Controller().ProgressText(), L"0/0");
  EXPECT_EQ(m_controller->messages, 2);
  // An empty list asks nothing.
  EXPECT_TRUE(Controller().ConfirmRemoveAll());
  EXPECT_EQ(m_controller->messages, 2);
}

// A failed result's row names the file; the engine's text is the row's detail, for its fail
// icon. A source gone since it was listed says so instead. A cancelled one adds nothing.
TEST_F(CBLLMainTest, AFailedResultListsItsPathWithTheEnginesTextBeside) {
  qpxtest::TempDir dir;
  dir.Write("a.heic", "x");
  dir.Write("c.heic", "x");
  // Only a.heic and c.heic exist on disk. b.heic is missing too, but its cancelled flag counts
  // first and it gets no row, while gone.heic is moved to the group for vanished sources.
  const struct {
    std::wstring path;
    int cancelled;
    const wchar_t* error;
  } results[] = {
      {dir.WFile("a.heic"), 0, L"文件已损坏"},
      {dir.WFile("b.heic"), 1, L"cancelled"},
      {dir.WFile("gone.heic"), 0, L"无法读取文件"},
      {dir.WFile("c.heic"), 0, L"无法解码图像数据"},
  };
  for (const auto& r : results) {
    CImgTaskResult result;
    result.path = r.path;
    result.cancelled = r.cancelled;
    // Set for the cancelled result too, so the cancelled flag alone has to keep it off the error
    // list.
    result.status = kImgConvertFailed;
    result.errorText = r.error;
    EXPECT_TRUE(Controller().OnItemResult(&result));
  }
  using Row = std::tuple<int, std::wstring, int, std::wstring>;  // code, text, heading, detail
  std::vector<Row> rows;
  for (const ErrorRow& r : Controller().List().GetErrorList()->Rows())
    rows.push_back({r.code, r.text.ToStdString(), r.heading, r.detail.ToStdString()});
  const std::wstring gone = L"源文件已不存在（已被删除或移动）";
  // Rows are grouped by code, not kept in order of arrival: c.heic came after gone.heic but joins
  // a.heic under the heading that already exists. For the vanished file the engine's text is
  // dropped and the heading's sentence serves as detail.
  const std::vector<Row> expected{
      {kErrConvertFailed, L"文件转换错误", 1, L""},
      {kErrConvertFailed, dir.WFile("a.heic"), 0, L"文件已损坏"},
      {kErrConvertFailed, dir.WFile("c.heic"), 0, L"无法解码图像数据"},
      {kErrSourceGone, gone, 1, L""},
      {kErrSourceGone, dir.WFile("gone.heic"), 0, gone},
  };
  EXPECT_EQ(rows, expected);
}

// The program's controller on a folder of real photos made now, through the real engine:
// the main window's home page takes the folder, the analysis dialog runs, and the error
// dialog names the two files that could not be taken.
TEST_F(CBLLMainTest, AFolderOfRealPhotosIsListedWithTheirSizesAndTheRestIsNamedInTheErrorDialog) {
  qpxtest::TempDir work;
  const std::string bin = qpxtest::ProgramDir();
  ASSERT_TRUE(OnInitMagick(bin.c_str(), work.Path().c_str(), work.File("Errorlog.txt").c_str()));
  qpxtest::TempDir dir;
  std::string ppm = "P6\n64 48\n255\n";
  // Appends three bytes per pixel after the binary PPM header, 64 * 48 * 3 = 9216 in all. The
  // largest products, 63 * 4 = 252 and 47 * 5 = 235, still fit a byte.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ppm += {char(x * 4), char(y * 5), char(x < 32 ? 200 : 20)};
  // Lies beside the photos folder, not in it, so adding that folder does not pick it up.
  const std::string seed = dir.Write("seed.ppm", ppm);
  auto make = [&](const std::string& name, const char* format, bool half) {
    IImgConvert* engine = CrceateImgConvert();
    ASSERT_TRUE(engine->LoadImage(seed.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat(format));
    if (half) ASSERT_TRUE(engine->ResizeImage(32, 24));
    dir.Write("photos/" + name, "");
    ASSERT_TRUE(engine->SaveImage(dir.File("photos/" + name).c_str())) << name << ": " << engine->GetLastErrorText();
    ReleaseImgConvert(engine);
  };
  make("b.jpg", "JPG", false);
  make("nested/c.png", "PNG", true);
  // Encodes nested/c.png, so that photo must have been made first, and a.heic inherits its halved
  // size of 32 by 24.
  const std::string heifEnc =
      "heif-enc -q 80 -o '" + dir.File("photos/a.heic") + "' '" + dir.File("photos/nested/c.png") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(heifEnc.c_str()), 0) << "heif-enc (libheif-examples) is needed";
  // The extension is supported and the content is not, so this file fails in analysis, while
  // notes.txt is already refused for its format. That gives the dialog two groups.
  dir.Write("photos/broken.heic", "not a photo at all");
  dir.Write("photos/notes.txt", "unsupported");

  ASSERT_TRUE(Controller().BuildMainWindow());
  std::vector<std::wstring> rows;
  SOUI::SStringW summary;
  int errorDialogs = 0;
  m_controller->system.errorDialog = [&](SDlgErrorFile& dialog) {
    // Registered before DoModal, since the dialog's contents are read while it initialises. The
    // close is posted rather than sent, so it is handled once the modal loop runs and then lets
    // DoModal return.
    dialog.RegisterMsgHandler(WM_INITDIALOG, [&](SOUI::SDlgBase* d, WPARAM, LPARAM) {
      summary = d->FindChildByName(L"txt_failnum")->GetWindowText();
      auto* list = d->FindChildByName2<SOUI::SListView>(L"error_list_view");
      auto* errors = dynamic_cast<CAdtrError*>(list ? list->GetAdapter() : nullptr);
      if (errors)
        for (const ErrorRow& r : errors->Rows()) rows.push_back(r.text.ToStdString());
      ::PostMessageW(d->GetHwnd(), WM_CLOSE, 0, 0);
    });
    ++errorDialogs;
    dialog.DoModal(Controller().MainHwnd());
  };
  const std::vector<std::wstring> files{dir.WFile("photos/notes.txt"), dir.WFile("photos/a.heic"),
                                        dir.WFile("photos/broken.heic"), dir.WFile("photos/b.jpg"),
                                        dir.WFile("photos/nested/c.png")};
  // The three ways of adding: the same files give the same list and the same one dialog.
  enum class Way { Folder, Files, Drop };
  for (Way way : {Way::Folder, Way::Files, Way::Drop}) {
    SCOPED_TRACE(static_cast<int>(way));
    // Without this, rows left from the previous way would satisfy the comparison with the expected
    // set even if nothing new had been added.
    Controller().List().ClearAll();
    rows.clear();
    summary.Empty();
    errorDialogs = 0;
    m_controller->system.picker = [&](bool folders, std::vector<std::wstring>& out) {
      if (folders) out.push_back(dir.WFile("photos"));
      else out.insert(out.end(), files.begin(), files.end());
      return true;
    };
    // A folder counts as taken even with unusable files inside. Files named one by one give false
    // as soon as one of them, here notes.txt, is refused.
    if (way == Way::Folder) EXPECT_TRUE(Controller().AddFolder());
    else if (way == Way::Files) EXPECT_FALSE(Controller().AddFiles());
    else EXPECT_FALSE(Controller().AddDroppedPaths(files));
    // Adding returns before the analysis has ended; the error dialog follows from the event loop,
    // which has to be pumped.
    ASSERT_TRUE(qpxtest::PumpUntil([&] { return errorDialogs > 0; }, 20000));
    qpxtest::PumpUntil([] { return false; }, 200);  // a second dialog would come now
    EXPECT_EQ(errorDialogs, 1);

    // A set, because the three ways hand over the files in different orders and only paths and
    // sizes matter here.
    std::set<std::pair<std::wstring, std::pair<int64_t, int64_t>>> listed;
    auto& items = Controller().List().GetListAdapter()->Items();
    for (uint64_t i = 0; i < items.GetSize(); ++i)
      listed.insert({items.At(i)->path.ToStdString(), {items.At(i)->width, items.At(i)->height}});
    const std::set<std::pair<std::wstring, std::pair<int64_t, int64_t>>> expected{
        {dir.WFile("photos/a.heic"), {32, 24}},
        {dir.WFile("photos/b.jpg"), {64, 48}},
        {dir.WFile("photos/nested/c.png"), {32, 24}},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(summary, SOUI::SStringW(L"无法导入该文件，请检查失败原因"));
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"不兼容该文件格式", dir.WFile("photos/notes.txt"), L"解析失败",
                                               dir.WFile("photos/broken.heic")}));
    EXPECT_EQ(Controller().List().GetErrorList()->getCount(), 0);  // emptied by the dialog's end
  }
  // A lone chosen file that is no picture is named too.
  errorDialogs = 0;
  rows.clear();
  m_controller->system.picker = [&](bool, std::vector<std::wstring>& out) {
    out.push_back(files[0]);
    return true;
  };
  EXPECT_FALSE(Controller().AddFiles());
  ASSERT_TRUE(qpxtest::PumpUntil([&] { return errorDialogs > 0; }, 20000));
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"不兼容该文件格式", files[0]}));
  EXPECT_EQ(Controller().GetPages()->CurrentIndex(), 1);  // the conversion page shows the list
  // Fetched while the controller still exists. Resetting the controller does not free the window,
  // so it is destroyed and deleted by hand afterwards.
  SMsgMain* main = Controller().GetMainWindow();
  m_controller.reset();  // the pages go first, while their window stands
  ::DestroyWindow(main->GetHwnd());
  delete main;
}

}  // namespace
