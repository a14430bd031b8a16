/*
 * Tests how paths get onto the image list: single files, dropped paths and scanned folders become
 * pending, and the analysis then turns them into list items or rows on the error list. The fixture
 * owns a bare list controller with its own settings, a temporary data home and a fake shell system
 * that answers the dialogs and counts the error dialogs. Scans run over real folder trees with
 * links, locked folders and very long paths, while the analysis itself is replaced by a fake with
 * fixed results. Removal, the choice of output folder and the overall progress are checked on the
 * same controller.
 */
#include "shell/ImageListController.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "FakeAnalysis.h"
#include "ShellTestEnv.h"
#include "conversion/CImgAnalyzeTask.h"
#include "foundation/Charset.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/SDlgErrorFile.h"

namespace {

namespace fs = std::filesystem;

using shelltest::FakeAnalysis;
using shelltest::ScopedDataHome;

// Removes a folder tree of any depth, each level relative to its parent's descriptor.
void RemoveThroughDescriptors(int parent, const std::string& name) {
  // O_NOFOLLOW makes a link fail to open here, so the link itself is unlinked below and its target
  // stays untouched.
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    ::unlinkat(parent, name.c_str(), 0);
    return;
  }
  // closedir() closes the descriptor it was given, so it gets a copy; fd is still needed to reach
  // the children.
  DIR* dir = ::fdopendir(::dup(fd));
  // The names are collected first, so the folder is not changed while it is being read and the
  // stream is closed before going deeper. Each level then holds one descriptor.
  std::vector<std::string> names;
  while (dirent* entry = dir ? ::readdir(dir) : nullptr)
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
  if (dir) ::closedir(dir);
  for (const std::string& child : names) RemoveThroughDescriptors(fd, child);
  ::close(fd);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

class ImageListControllerTest : public shelltest::ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    m_list = std::make_unique<ImageListController>();
    m_list->SetParam(&m_param);
    m_system.errorDialog = [this](SDlgErrorFile&) { ++m_errorDialogs; };
  }
  void TearDown() override {
    // The list has to go before the base fixture takes down the application around it.
    m_list.reset();
    ShellAppFixture::TearDown();
  }
  // Puts an item on the list as if it had been analysed already, with no extension check and no
  // pending entry.
  void List(const std::wstring& path) {
    auto item = std::make_shared<CIImage>();
    item->path = path;
    m_list->GetListAdapter()->Items().Add(SOUI::SStringW(path), item);
  }
  const std::vector<ErrorRow>& Rows() const { return m_list->GetErrorList()->Rows(); }

  qpxtest::TempDir m_dir;
  // Members are initialised in this order, so m_home can use the path of m_dir. On destruction the
  // variable is restored before the folder goes.
  ScopedDataHome m_home { m_dir.Path() };
  ImgParam m_param;
  shelltest::TestShellSystem m_system;
  std::unique_ptr<ImageListController> m_list;
  int m_errorDialogs = 0;
};

TEST_F(ImageListControllerTest, AddFileAcceptsReadableExtensionsInAnyCaseAndRefusesTheRest) {
  List(L"/x/listed.png");
  // The results are 0 for accepted, -1 for an unreadable extension and -2 for a path already
  // listed. In "folder.heic/plain" the dot belongs to the folder, so the file counts as having no
  // extension.
  const struct {
    const wchar_t* path;
    int result;
    int errorCode;  // -1: no error row
  } cases[] = {
      {L"/x/IMG_0001.HEIC", 0, -1},   {L"/x/photo.jpg", 0, -1},        {L"/x/shot.JPG", 0, -1},
      {L"/x/noextension", -1, 0},     {L"/x/folder.heic/plain", -1, 0}, {L"/x/notes.txt", -1, 0},
      {L"/x/listed.png", -2, 1},      {L"/x/LISTED.png", 0, -1},  // paths compare exactly
      {L"/x/photo.jpg", 0, -1},       // twice before the analysis: pending twice, listed once
  };
  for (const auto& c : cases) {
    const size_t rowsBefore = Rows().size();
    EXPECT_EQ(m_list->AddFile(c.path), c.result) << c.path;
    if (c.errorCode < 0) {
      EXPECT_EQ(Rows().size(), rowsBefore) << c.path;
    } else {
      // A refused path adds a row of its own beside a heading, so the row is searched by its text
      // and not by position.
      const std::vector<ErrorRow> rows = Rows();
      auto row = std::find_if(rows.begin(), rows.end(),
                              [&](const ErrorRow& r) { return r.heading == 0 && r.text == SOUI::SStringW(c.path); });
      ASSERT_NE(row, rows.end()) << c.path;
      EXPECT_EQ(row->code, c.errorCode) << c.path;
    }
  }
  // Pending paths keep the order of the calls, and a repeated one stays in twice.
  EXPECT_EQ(m_list->PendingPaths(), (std::vector<std::wstring>{L"/x/IMG_0001.HEIC", L"/x/photo.jpg", L"/x/shot.JPG",
                                                               L"/x/LISTED.png", L"/x/photo.jpg"}));
  // AddFile() leaves the list itself alone; the one item is the one placed there at the start.
  EXPECT_EQ(m_list->ItemCount(), 1);
}

TEST_F(ImageListControllerTest, TheAllSupportFilterListsEveryReadableExtensionInLowerCase) {
  const std::wstring pattern = m_list->AllSupportPattern();
  for (const wchar_t* ext : {L"*.heic;", L"*.jpg;", L"*.png;", L"*.webp;"})
    EXPECT_NE(pattern.find(ext), std::wstring::npos) << ext;
  // The last pattern ends with a semicolon too, not just those between two patterns.
  EXPECT_EQ(pattern.back(), L';');
  EXPECT_TRUE(std::none_of(pattern.begin(), pattern.end(), [](wchar_t c) { return std::iswupper(c); }));
}

TEST_F(ImageListControllerTest, FolderScanEndsOnLoopsStaysOnItsFileSystemAndCountsUnreadableFolders) {
  qpxtest::TempDir tree;
  const std::string root = tree.Path() + "/photos";
  tree.Write("photos/a.heic", "x");
  tree.Write("photos/.hidden.png", "x");  // hidden files are files like any other
  tree.Write("photos/notes.txt", "x");
  tree.Write("photos/sub/b.JPG", "x");
  tree.Write("photos/sub/deeper/c.png", "x");
  tree.Write("photos/locked/d.png", "x");
  fs::create_directory_symlink(root, root + "/sub/loop");  // a folder that contains itself
  // Following this link would leave the tree altogether; the expected paths contain nothing
  // reached through it.
  fs::create_directory_symlink("/", root + "/to-root");
  fs::create_symlink(root + "/sub/b.JPG", root + "/link.png");  // a link to a file is that file
  fs::create_symlink(root + "/missing.png", root + "/dangling.png");
  // The scan meets this file again and counts it as the one duplicate. link.png points to the same
  // file but is accepted, because duplicates are judged by path.
  List(Utf8ToWideStr(root + "/sub/b.JPG"));  // listed already
  ::chmod((root + "/locked").c_str(), 0);
  // Root ignores the permission bits, so the expectations below depend on whether the lock really
  // works for this user.
  const bool lockHolds = ::access((root + "/locked").c_str(), R_OK) != 0;  // root reads anything

  ScanCounts counts;
  m_list->ScanFolder(Utf8ToWideStr(root + "/"), counts);  // one trailing "/" is dropped
  ::chmod((root + "/locked").c_str(), 0755);

  std::vector<std::wstring> pending = m_list->PendingPaths();
  std::sort(pending.begin(), pending.end());
  std::vector<std::wstring> expected{Utf8ToWideStr(root + "/.hidden.png"), Utf8ToWideStr(root + "/a.heic"),
                                     Utf8ToWideStr(root + "/link.png"), Utf8ToWideStr(root + "/sub/deeper/c.png")};
  if (!lockHolds) expected.push_back(Utf8ToWideStr(root + "/locked/d.png"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pending, expected);
  EXPECT_EQ(counts.accepted, static_cast<int>(expected.size()));
  EXPECT_EQ(counts.unsupported, 1);
  EXPECT_EQ(counts.duplicate, 1);
  EXPECT_EQ(counts.unreadable, lockHolds ? 1 : 0);
  // What was skipped is named on the error list, with its reason.
  std::vector<std::pair<int32_t, std::wstring>> skipped;
  // Refusals for extension or duplicate have the codes 0 and 1 and are left out here. The
  // comparison relies on the codes for skipped entries starting at kErrBrokenLink.
  for (const ErrorRow& row : m_list->GetErrorList()->Rows())
    if (!row.heading && row.code >= kErrBrokenLink) skipped.emplace_back(row.code, row.text.c_str());
  // This list is not sorted before the comparison: the broken link in the root folder is reported
  // before the scan reaches the locked subfolder.
  std::vector<std::pair<int32_t, std::wstring>> expectedSkips{{kErrBrokenLink, Utf8ToWideStr(root + "/dangling.png")}};
  if (lockHolds) expectedSkips.emplace_back(kErrFolderUnreadable, Utf8ToWideStr(root + "/locked"));
  EXPECT_EQ(skipped, expectedSkips);
  // A locked folder is counted twice, as unreadable and as skipped, so with a working lock the
  // numbers are 1 and 2.
  EXPECT_EQ(counts.skipped, static_cast<int>(expectedSkips.size()));
}

TEST_F(ImageListControllerTest, FolderIsListedInNaturalOrderFolderByFolderAndLinkLoopsAreNamed) {
  qpxtest::TempDir tree;
  // Written out of order on purpose. Digits compare as numbers and case is ignored, so IMG_1,
  // img_2, img_0003, img_10 is the right order, and a9 comes before a10. A folder's own files come
  // before its subfolders.
  for (const char* name : {"img_10.png", "img_2.png", "IMG_1.png", "img_0003.png", "b/x10.png", "b/x9.png", "a10/y.png",
                           "a9/z.png"})
    tree.Write(std::string("n/") + name, "x");
  const std::string root = tree.Path() + "/n";
  // The two links point at each other, so neither leads to a file; both are reported as broken
  // links and not followed forever.
  fs::create_symlink(root + "/loop-b.png", root + "/loop-a.png");
  fs::create_symlink(root + "/loop-a.png", root + "/loop-b.png");
  ScanCounts counts;
  m_list->ScanFolder(Utf8ToWideStr(root), counts);
  std::vector<std::wstring> expected;
  for (const char* name : {"IMG_1.png", "img_2.png", "img_0003.png", "img_10.png", "a9/z.png", "a10/y.png", "b/x9.png",
                           "b/x10.png"})
    expected.push_back(Utf8ToWideStr(root + "/" + name));
  EXPECT_EQ(m_list->PendingPaths(), expected);
  EXPECT_EQ(counts.skipped, 2);
  const auto& rows = m_list->GetErrorList()->Rows();
  ASSERT_EQ(rows.size(), 3u);  // one heading, the two links
  EXPECT_EQ(rows[0].text, m_list->GetErrorList()->CodeText(kErrBrokenLink));
  EXPECT_EQ(rows[1].code, kErrBrokenLink);
}

TEST_F(ImageListControllerTest, FolderScanStopsAtDepthSixtyFour) {
  qpxtest::TempDir tree;
  std::string relative = "deep";
  // One picture per level makes the number of accepted files equal to the number of folders
  // visited. The starting folder is the first level, so with a limit of 64 the files at levels 0
  // to 63 are taken and the six below are not.
  for (int level = 0; level < 70; ++level) {
    tree.Write(relative + "/f.png", "x");
    relative += "/d";
  }
  ScanCounts counts;
  m_list->ScanFolder(tree.WFile("deep"), counts);
  EXPECT_EQ(counts.accepted, ImageListController::kMaxScanDepth);
  // Folders below the limit are left out without being reported as unreadable.
  EXPECT_EQ(counts.unreadable, 0);
}

TEST_F(ImageListControllerTest, DroppedPathsAreTakenWholeAndFoldersAreScanned) {
  qpxtest::TempDir tree;
  tree.Write("drop/one.png", "x");
  tree.Write("drop/two.txt", "x");
  // The file does not exist and its name is longer than usual buffers; it has to arrive in the
  // pending list uncut.
  const std::wstring longPath = L"/x/" + std::wstring(300, L'n') + L".heic";
  ScanCounts counts;
  // A single refused file, here two.txt, makes the result false even though two others were
  // accepted.
  EXPECT_FALSE(m_list->AddDroppedPaths({tree.WFile("drop") + L"/", longPath}, &counts));
  EXPECT_EQ(counts.accepted, 2);
  EXPECT_EQ(counts.unsupported, 1);
  EXPECT_EQ(m_list->PendingPaths(), (std::vector<std::wstring>{tree.WFile("drop/one.png"), longPath}));
  // Nothing refused: true.
  EXPECT_TRUE(m_list->AddDroppedPaths({L"/x/three.jpg"}));
}

TEST_F(ImageListControllerTest, AnalysisListsTheGoodFilesOnceAndTurnsFailuresIntoErrorRows) {
  // The width tells two records of the same path apart.
  auto image = [](const wchar_t* path, int width) {
    auto item = std::make_shared<CIImage>();
    item->path = path;
    item->width = width;
    return item;
  };
  m_list->AddFile(L"/p/a.png");
  m_list->AddFile(L"/p/a.png");
  m_list->AddFile(L"/p/b.heic");
  int dialogs = 0;
  m_system.analysisDialog = [&](SDlgAnalyProgress&) { ++dialogs; };
  m_system.analysis = [&](const std::vector<SOUI::SStringW>& paths) -> std::unique_ptr<ImageListController::Analysis> {
    // The repeated path reaches the analysis twice; duplicates are merged later, when the results
    // go onto the list.
    EXPECT_EQ(paths.size(), 3u);
    return std::make_unique<FakeAnalysis>(
        std::vector<std::shared_ptr<CIImage>>{image(L"/p/a.png", 10), image(L"/p/a.png", 11)},
        std::vector<std::pair<int32_t, SOUI::SStringW>>{
            {2, L"/p/b.heic"}, {3, L"/p/c.heic"}, {4, L"/p/d.png"}, {5, L"/p/e.svg"}, {1, L"/p/ignored"},
            {kAnalysisNotRegular, L"/p/fifo.jpg"}, {kAnalysisCannotOpen, L"/p/gone.jpg"}});
  };
  // Starts in the other mode, so that the check for import mode below shows that Analyse()
  // switched it.
  m_list->GetErrorList()->SetMode(CAdtrError::kModeExport);
  m_list->Analyse();
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(m_list->ItemCount(), 1);
  EXPECT_EQ(m_list->GetListAdapter()->Items().At(0)->width, 11);  // the later record replaced the first
  EXPECT_TRUE(m_list->PendingPaths().empty());
  std::vector<std::pair<int, std::wstring>> files;
  for (const ErrorRow& r : Rows())
    if (!r.heading) files.emplace_back(r.code, r.text.ToStdString());
  // Analysis codes are translated into row codes: 2 and 3 both become 2, 4 becomes 3 and 5 becomes
  // 4. Code 1 produces no row.
  EXPECT_EQ(files, (std::vector<std::pair<int, std::wstring>>{
                       {2, L"/p/b.heic"}, {2, L"/p/c.heic"}, {3, L"/p/d.png"}, {4, L"/p/e.svg"},
                       {kErrNotRegularFile, L"/p/fifo.jpg"}, {kErrCannotOpen, L"/p/gone.jpg"}}));
  // Six failed files stand under five headings, because b.heic and c.heic share the one for failed
  // analysis.
  std::vector<std::wstring> headings;
  for (const ErrorRow& r : Rows())
    if (r.heading) headings.push_back(r.text.ToStdString());
  // A pipe or a file that would not open is named as such, not as an analysis failure.
  EXPECT_EQ(headings, (std::vector<std::wstring>{L"解析失败", L"导入文件宽或高大于7000像素", L"导入的SVG格式不能超过90M",
                                                 L"不是普通文件", L"无法打开文件"}));
  EXPECT_EQ(m_list->GetErrorList()->GetMode(), CAdtrError::kModeImport);
  EXPECT_EQ(m_errorDialogs, 1);

  // Nothing pending and no error rows: no dialog at all.
  m_list->GetErrorList()->Reset();
  // Both counters stay at 1: with nothing pending the progress dialog is not opened, and with no
  // rows neither is the error dialog.
  m_list->Analyse();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(m_errorDialogs, 1);
}

TEST_F(ImageListControllerTest, RemovingAndCancellingAnUnlistedPathChangesNothing) {
  List(L"/p/a.png");
  List(L"/p/b.png");
  EXPECT_FALSE(m_list->CancelItem(L"/p/none.png"));
  // Removing a path that is not listed, or an index past the end, reports success, while
  // cancelling an unlisted path reports false.
  EXPECT_TRUE(m_list->RemoveItem(L"/p/none.png"));
  EXPECT_TRUE(m_list->RemoveItemAt(7));
  EXPECT_EQ(m_list->ItemCount(), 2);
  // Cancelling changes the item's state but leaves it on the list; it takes RemoveItemAt() or
  // ClearAll() to make items disappear.
  m_list->CancelItem(L"/p/b.png");
  EXPECT_EQ(m_list->GetListAdapter()->Find(L"/p/b.png")->state.load(), CIImage::kCancelling);
  EXPECT_TRUE(m_list->RemoveItemAt(0));
  EXPECT_EQ(m_list->GetListAdapter()->Find(L"/p/a.png"), nullptr);
  EXPECT_TRUE(m_list->ClearAll());
  EXPECT_EQ(m_list->ItemCount(), 0);
}

TEST_F(ImageListControllerTest, TheChosenOutputFolderIsTakenWithoutItsTrailingSlashAndACancelKeepsTheOld) {
  const struct {
    const wchar_t* picked;  // null: cancelled
    bool chosen;
    const wchar_t* outputDir;
  } cases[] = {
      {L"/data/new/", true, L"/data/new"},
      {L"/", true, L"/"},
      {nullptr, false, L"/data/old"},
      {L"", false, L"/data/old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked ? qpxtest::Narrow(c.picked) : "cancelled");
    // Set anew for each case, so that a cancelled choice is compared with a known old folder and
    // not with the previous case's result.
    m_param.outputDir = L"/data/old";
    // For the empty string the picker returns true, yet the choice must still count as cancelled.
    // For "/" the slash stays, since dropping it would leave no path.
    m_system.folderPicker = [&](std::wstring& chosen) {
      if (c.picked) chosen = c.picked;
      return c.picked != nullptr;
    };
    EXPECT_EQ(m_list->ChooseOutputFolder(), c.chosen);
    EXPECT_EQ(m_param.outputDir, SOUI::SStringW(c.outputDir));
  }
}

TEST_F(ImageListControllerTest, OverallPercentIsTheMeanOfTheRunsProgressInHundredths) {
  EXPECT_EQ(m_list->OverallPercent(), 0);
  for (int v : {100, 50, 0, -1}) m_list->AppendProgress(std::make_shared<std::atomic<int32_t>>(v));
  // The -1 adds nothing to the sum but still counts as an item: (100 + 50 + 0 + 0) * 100 / 4 =
  // 3750, which is 37.5 percent.
  EXPECT_EQ(m_list->OverallPercent(), 150 * 100 / 4);
  m_list->ResetProgress();
  // An empty run gives 0, the same as before the first entry, and must not divide by the number of
  // items.
  EXPECT_EQ(m_list->OverallPercent(), 0);
}

}  // namespace

TEST_F(ImageListControllerTest, FolderScanNamesPathsLongerThanTheSystemTakes) {
  qpxtest::TempDir tree;
  // Folders of 200-character names, made through descriptors, below a file that still fits.
  const std::string component(200, 'd');
  tree.Write("long/near.png", "x");
  int fd = ::open(tree.File("long").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string path = tree.File("long");
  // Stops while a short name still fits. With a PATH_MAX of 4096 and a starting path of 25
  // characters, 20 folders of 201 characters give 4045; "/fits.png" makes that 4054, while the
  // 64-character name with its slash makes 4110.
  while (path.size() + 1 + component.size() < PATH_MAX - 40) {
    // Creating and opening relative to fd keeps each name passed to the system short, whatever the
    // length of the whole path.
    ASSERT_EQ(::mkdirat(fd, component.c_str(), 0755), 0);
    const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    // The next level is opened through the old descriptor before that is closed, so one descriptor
    // stays open from step to step.
    fd = next;
    path += "/" + component;
  }
  // Here a short name fits and a long one does not; one folder more is too long as a whole.
  ::close(::openat(fd, "fits.png", O_WRONLY | O_CREAT, 0644));
  const std::string longName = std::string(60, 'n') + ".png";
  ::close(::openat(fd, longName.c_str(), O_WRONLY | O_CREAT, 0644));
  // This folder adds 201 characters and is too long as a whole, so the scan must name it instead
  // of entering it.
  ASSERT_EQ(::mkdirat(fd, component.c_str(), 0755), 0);
  ::close(fd);

  ScanCounts counts;
  m_list->ScanFolder(tree.WFile("long"), counts);
  EXPECT_EQ(counts.accepted, 2);  // near.png, fits.png
  EXPECT_EQ(counts.skipped, 2);
  std::vector<std::wstring> tooLong;
  for (const ErrorRow& row : m_list->GetErrorList()->Rows())
    if (!row.heading && row.code == kErrPathTooLong) tooLong.push_back(row.text.c_str());
  std::sort(tooLong.begin(), tooLong.end());
  // After sorting, the folder comes first, because its name starts with "d" and the file's with
  // "n".
  EXPECT_EQ(tooLong, (std::vector<std::wstring>{Utf8ToWideStr(path + "/" + component), Utf8ToWideStr(path + "/" + longName)}));
  RemoveThroughDescriptors(AT_FDCWD, tree.File("long"));  // too deep for removal by path
}
