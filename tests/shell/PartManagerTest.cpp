/*
 * Drives the page manager on a real main window and checks which page is current and which one
 * gets the window's messages. The fixture replaces the controller's analysis dialog and its
 * factory for the conversion page, so files that reach either page show up as counters. A test
 * selects a page, sends UM_FILES_ADDED to the window and compares the counters. The remaining
 * tests use the home page itself, through dropped files and its add buttons.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ControllerFixture.h"
#include "ShellTestEnv.h"
#include "services/UsageEvent.h"
#include "shell/CImgHomeMsg.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/ControlNameTable.h"
#include "shell/PartManager.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "soui/STabCtrl.h"
#include "uiext/SCtrlPart.h"

namespace {

using shelltest::ShellAppFixture;

// A conversion page that counts what reaches it.
class RecordingPage : public IImgPart {
 public:
  using IImgPart::IImgPart;
  void OnInitDialog() override { ++inits; }
  void OnCommand(WORD, WORD, LPARAM) override {}
  // Counts this one message; any other is answered with 0 and leaves no trace.
  LRESULT OnUserMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg == UM_FILES_ADDED) ++filesAdded;
    return 0;
  }
  void OnCopyData(WPARAM, LPARAM) override {}
  void RefreshView() override {}
  void BindList(CIAdapterList*) override {}
  // Keeps the address for comparison and never reads through it, since the fixture passes the
  // address of a plain int.
  void SetParam(ImgParam* param) override {
    ++params;
    lastParam = param;
  }
  int inits = 0;
  int filesAdded = 0;
  int params = 0;
  ImgParam* lastParam = nullptr;
};

class PartManagerTest : public ShellAppFixture {
 protected:
  // The hooks must be in place before PartManager is built, because its constructor already asks
  // for the conversion page.
  void SetUp() override {
    ShellAppFixture::SetUp();
    m_controller = std::make_unique<shelltest::ScopedController>();
    // The home page's analysis of added files: counted, with nothing to analyse.
    m_controller->system.analysisDialog = [this](SDlgAnalyProgress&) { ++m_homeFilesAdded; };
    m_controller->system.convertPage = [this](SMsgMain* main, SOUI::SCtrlPart* part) -> std::unique_ptr<IImgPart> {
      auto page = std::make_unique<RecordingPage>(main, part);
      // The page is handed over to the caller, and m_convert is only a view of it. It must not be
      // used once the page is destroyed.
      m_convert = page.get();
      return page;
    };
    // Starts with a different value, so that picture_transfer can only appear if building the
    // window or the pages sets it.
    SetMapWStr(UsageEventContext(), L"function_module", L"other");
    m_main = std::make_unique<SMsgMain>();
    // A fatal failure here skips the test body but still runs TearDown, where resetting an empty
    // m_pages does nothing.
    ASSERT_TRUE(m_main->Create(nullptr));
    m_pages = std::make_unique<PartManager>(m_main.get(), reinterpret_cast<ImgParam*>(&m_param));
  }
  void TearDown() override {
    // The pages were given a pointer to the window, so they go first, and the controller with its
    // hooks goes last. Leaving this to the destructor would run in reverse order of declaration
    // and destroy the controller before the pages and the window.
    m_pages.reset();
    m_main.reset();
    m_controller.reset();
    ShellAppFixture::TearDown();
  }
  void OfferFilesAdded() {
    (*m_controller)->List().AddFile(L"/data/pending.heic");
    // SendMessageW returns after the window has handled the message, so the counters can be read
    // straight away.
    SendMessageW(m_main->GetHwnd(), UM_FILES_ADDED, 0, 0);
  }
  int CurrentTab() { return m_main->GetPageTabs()->GetCurSel(); }

  std::unique_ptr<SMsgMain> m_main;
  std::unique_ptr<PartManager> m_pages;
  std::unique_ptr<shelltest::ScopedController> m_controller;
  RecordingPage* m_convert = nullptr;
  int m_homeFilesAdded = 0;
  int m_param = 0;  // stands for the working settings; only its address is handed on
};

TEST_F(PartManagerTest, ConstructionRegistersNoPageAndNamesTheFunctionModule) {
  EXPECT_EQ(GetMapWStr(UsageEventContext(), L"function_module"), L"picture_transfer");
  OfferFilesAdded();
  EXPECT_EQ(m_homeFilesAdded, 0);
  // The page object exists right after construction; being built does not yet connect it to the
  // window's messages.
  ASSERT_NE(m_convert, nullptr);
  EXPECT_EQ(m_convert->filesAdded, 0);
}

TEST_F(PartManagerTest, OnlyTheCurrentPageReceivesTheWindowsMessages) {
  m_pages->SelectPart(kPageHome);
  OfferFilesAdded();
  EXPECT_EQ(m_homeFilesAdded, 1);
  EXPECT_EQ(m_convert->filesAdded, 0);

  // Selecting the current page again keeps exactly one registration.
  m_pages->SelectPart(kPageHome);
  OfferFilesAdded();
  // A second registration of the same page would count this message twice and give 3.
  EXPECT_EQ(m_homeFilesAdded, 2);

  m_pages->SelectPart(kPageConvert);
  // The page index and the tab index agree: 0 is home and 1 is conversion.
  EXPECT_EQ(m_pages->CurrentIndex(), 1);
  EXPECT_EQ(CurrentTab(), 1);
  EXPECT_EQ(m_convert->inits, 1);
  EXPECT_EQ(m_convert->lastParam, reinterpret_cast<ImgParam*>(&m_param));
  OfferFilesAdded();
  // The home count stays at 2 while the conversion page goes to 1, so switching must disconnect
  // the old page as well as connect the new one.
  EXPECT_EQ(m_homeFilesAdded, 2);
  EXPECT_EQ(m_convert->filesAdded, 1);

  m_pages->SelectPart(kPageHome);
  EXPECT_EQ(CurrentTab(), 0);
  OfferFilesAdded();
  EXPECT_EQ(m_homeFilesAdded, 3);
  EXPECT_EQ(m_convert->filesAdded, 1);
}

// Index 7 matches no page. The home page is disconnected, yet the current index and the tab stay
// at 0, so the index alone does not tell whether a page receives messages.
TEST_F(PartManagerTest, AnUnknownIndexDropsTheCurrentPageAndChangesNothingElse) {
  m_pages->SelectPart(kPageHome);
  m_pages->SelectPart(7);
  EXPECT_EQ(m_pages->CurrentIndex(), 0);
  EXPECT_EQ(CurrentTab(), 0);
  OfferFilesAdded();
  EXPECT_EQ(m_homeFilesAdded, 0);
}

TEST_F(PartManagerTest, TheHomePageSetsItselfUpOnceAndTakesDropsOnItsDropArea) {
  m_pages->SelectPart(kPageHome);
  m_pages->SelectPart(kPageHome);
  // The cast gives null if page 0 is of another type, which the next check catches before home is
  // used.
  auto* home = dynamic_cast<CImgHomeMsg*>(m_pages->Page(0));
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->IsInitialised());
  // The drop area's target is in place: the host registered its dispatcher with the window.
  EXPECT_NE(m_main->GetDropDispatcher(), nullptr);
}

TEST_F(PartManagerTest, HomeDropsAddNothingWhileBusy) {
  m_pages->SelectPart(kPageHome);
  auto* home = dynamic_cast<CImgHomeMsg*>(m_pages->Page(0));
  ASSERT_NE(home, nullptr);
  const wchar_t* paths[] = {L"/data/one.heic", L"/data/two.png"};
  // The test owns this block and passes it to OnDropFiles twice, so the handler must not free it.
  // It is unlocked and freed at the end.
  HGLOBAL block = WinMakeDropFiles(paths, 2);
  auto drop = static_cast<HDROP>(GlobalLock(block));
  (*m_controller)->Add(CBLLMain::kBatchRun);
  EXPECT_TRUE(home->OnDropFiles(drop));  // told busy, reported handled
  // The busy drop gives one message and leaves the list empty; the same drop adds both paths, in
  // order, once the batch flag is removed.
  EXPECT_EQ(m_controller->messages, 1);
  EXPECT_TRUE((*m_controller)->List().PendingPaths().empty());
  (*m_controller)->Remove(CBLLMain::kBatchRun);
  EXPECT_TRUE(home->OnDropFiles(drop));
  EXPECT_EQ((*m_controller)->List().PendingPaths(), (std::vector<std::wstring>{L"/data/one.heic", L"/data/two.png"}));
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace

namespace {

TEST_F(PartManagerTest, TheAddButtonsAndTheDropAreaAskTheControllerForFiles) {
  int files = 0, folders = 0;
  // The hook refers to counters local to this test, while the controller lives until TearDown, so
  // the picker must not be called after the body ends.
  m_controller->system.picker = [&](bool folder, std::vector<std::wstring>&) {
    ++(folder ? folders : files);
    return false;  // cancelled
  };
  m_pages->SelectPart(kPageHome);
  struct Case {
    const wchar_t* name;
    int files;
    int folders;
  } cases[] = {{ctrl_name::btn_add_file, 1, 0}, {ctrl_name::btn_add_dir, 1, 1}, {ctrl_name::btn_Drop_add_file, 2, 1}};
  for (const Case& c : cases) {
    SOUI::SWindow* button = m_main->FindChildByName(c.name);
    ASSERT_NE(button, nullptr);
    button->FireCommand();
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(folders, c.folders);
  }
}

}  // namespace
