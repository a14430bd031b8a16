#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ControllerFixture.h"
#include "ShellTestEnv.h"
#include "shell/ControlNameTable.h"
#include "shell/SDlgMoDal.h"
#include "shell/SMsgMain.h"
#include "shell/SPartCaption.h"
#include "shell/ShellMessages.h"

namespace {

using shelltest::ShellAppFixture;

// Keeps a worker of the analysis pool busy until released; a stop does not end it.
class HeldTask : public ITask {
 public:
  // The flag is shared, so a worker still polling it keeps it alive even if the fixture has
  // already gone.
  explicit HeldTask(std::shared_ptr<std::atomic<bool>> release) : m_release(std::move(release)) {}
  bool Run() override {
    while (!m_release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  }
  bool Stop() override { return true; }

 private:
  std::shared_ptr<std::atomic<bool>> m_release;
};

// A main window built from the program's layout; the bridge's calls are recorded. The
// controller's worker is held, so a close request leaves the window standing and shows as
// the controller's close-requested bit.
class SMsgMainTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    // The controller comes first: its test pieces answer from the window's first message on.
    m_controller = std::make_unique<shelltest::ScopedController>();
    shelltest::TestShellSystem& system = m_controller->system;
    system.askClose = [this] {
      ++m_questions;
      return m_answer;
    };
    system.openSettings = [this](ImgParam&) {
      ++m_settings;
      return false;
    };
    system.updateCheck = [this](bool) { return m_updaterStarts; };
    m_main = std::make_unique<SMsgMain>();
    ASSERT_TRUE(m_main->Create(nullptr));
    ShowWindow(m_main->GetHwnd(), SW_SHOWNOACTIVATE);
    (*m_controller)->SetMainWindow(m_main.get());
    ASSERT_TRUE((*m_controller)->List().TaskQueue().AnalysePool().AddTask(L"held", std::make_shared<HeldTask>(m_release)));
  }
  void TearDown() override {
    m_release->store(true);
    for (int i = 0; i < 2000 && (*m_controller)->List().HasWorkers(ImageListController::Pool::Either); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    (*m_controller)->SetMainWindow(nullptr);
    m_controller.reset();
    m_main.reset();
    ShellAppFixture::TearDown();
  }
  HWND Main() const { return m_main->GetHwnd(); }
  HWND Mask() const { return m_main->GetBusyMask() ? m_main->GetBusyMask()->GetHwnd() : nullptr; }
  bool MaskVisible() const { return Mask() && IsWindowVisible(Mask()); }

  // Close requests so far: each leaves the controller's bit set; counting clears it.
  int CloseRequests() {
    // One bit cannot hold two requests: two closes between calls would count as one. A test that
    // needs an exact number calls this after each WM_CLOSE, as when 1 and then 2 are expected.
    if ((*m_controller)->HasAll(CBLLMain::kCloseRequested)) {
      ++m_closeRequests;
      (*m_controller)->Remove(CBLLMain::kCloseRequested);
    }
    return m_closeRequests;
  }

  std::unique_ptr<SMsgMain> m_main;
  std::unique_ptr<shelltest::ScopedController> m_controller;
  std::shared_ptr<std::atomic<bool>> m_release = std::make_shared<std::atomic<bool>>(false);
  bool m_updaterStarts = false;
  int m_answer = 1;
  int m_questions = 0;
  int m_closeRequests = 0;
  int m_settings = 0;
};

TEST_F(SMsgMainTest, MaskShowsOnTheFirstRequestAndHidesWhenAllAreDone) {
  ASSERT_NE(Mask(), nullptr);
  EXPECT_FALSE(MaskVisible());
  // The rows build on each other, as the count carries over. Two shows give 1 and 2, the first
  // hide leaves 1 with the mask still up, and the second reaches 0 and hides it. The result column
  // tells the messages apart: a show returns 0 and a hide returns 1.
  struct Step {
    UINT msg;
    LRESULT result;
    int count;
    bool visible;
  } steps[] = {
      {UM_SHOW_MASK, 0, 1, true}, {UM_SHOW_MASK, 0, 2, true}, {UM_HIDE_MASK, 1, 1, true},
      {UM_HIDE_MASK, 1, 0, false}, {UM_HIDE_MASK, 1, 0, false},  // at 0 it stays at 0
      {UM_SHOW_MASK, 0, 1, true},  // so the next stop still shows it
  };
  int i = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(SendMessageW(Main(), s.msg, 0, 0), s.result) << "step " << i;
    EXPECT_EQ(m_main->GetMaskCount(), s.count) << "step " << i;
    EXPECT_EQ(MaskVisible(), s.visible) << "step " << i;
    ++i;
  }
}

TEST_F(SMsgMainTest, MaskCoversTheClientAreaAndFollowsResizes) {
  SendMessageW(Main(), UM_SHOW_MASK, 0, 0);
  ASSERT_TRUE(MaskVisible());
  // GetWindowRect() gives screen coordinates while a client rectangle starts at 0,0, so the client
  // origin is converted before the corners are compared. For the same reason client.right and
  // client.bottom serve directly as width and height.
  auto expectCovered = [&] {
    RECT client{}, mask{};
    GetClientRect(Main(), &client);
    GetWindowRect(Mask(), &mask);
    POINT origin{0, 0};
    ClientToScreen(Main(), &origin);
    EXPECT_EQ(mask.left, origin.x);
    EXPECT_EQ(mask.top, origin.y);
    EXPECT_EQ(mask.right - mask.left, client.right);
    EXPECT_EQ(mask.bottom - mask.top, client.bottom);
  };
  expectCovered();
  // Moves and resizes in one call. No second UM_SHOW_MASK is sent, so the next check passes only
  // if the main window fitted the mask to its new size itself.
  SetWindowPos(Main(), nullptr, 40, 30, 1200, 800, SWP_NOZORDER | SWP_NOACTIVATE);
  expectCovered();
  // A child of the window: it moves along by itself.
  EXPECT_EQ(GetParent(Mask()), Main());
}

TEST_F(SMsgMainTest, SizeTypesToggleTheMaximiseAndRestoreButtonsOnlyWhenReady) {
  EXPECT_TRUE(m_main->ArePartsReady());
  SOUI::SWindow* maxButton = m_main->FindChildByName(ctrl_name::btn_max);
  SOUI::SWindow* restoreButton = m_main->FindChildByName(ctrl_name::btn_restore);
  ASSERT_TRUE(maxButton && restoreButton);
  EXPECT_TRUE(maxButton->IsVisible());
  EXPECT_FALSE(restoreButton->IsVisible());
  // The order of the rows matters. The minimised row expects what the maximised row left behind, a
  // hidden maximise button and a visible restore button. The size in lParam is the same for each
  // row, so only the size type can cause a change.
  struct Case {
    WPARAM type;
    bool maxVisible;
    bool restoreVisible;
  } cases[] = {
      {SIZE_MAXIMIZED, false, true},
      {SIZE_MINIMIZED, false, true},  // minimising changes neither
      {SIZE_RESTORED, true, false},
  };
  for (const Case& c : cases) {
    SendMessageW(Main(), WM_SIZE, c.type, MAKELPARAM(1014, 664));
    EXPECT_EQ(static_cast<bool>(maxButton->IsVisible()), c.maxVisible) << c.type;
    EXPECT_EQ(static_cast<bool>(restoreButton->IsVisible()), c.restoreVisible) << c.type;
  }
}

TEST_F(SMsgMainTest, CloseAsksOnceAndThenHandsOverToTheController) {
  // With the answer 2 the question is asked, but the close ends there and the controller is told
  // nothing.
  m_answer = 2;
  SendMessageW(Main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(m_questions, 1);
  EXPECT_EQ(CloseRequests(), 0);
  EXPECT_TRUE(IsWindow(Main()));
  m_answer = 1;
  SendMessageW(Main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(m_questions, 2);
  EXPECT_EQ(CloseRequests(), 1);
  EXPECT_TRUE(m_main->IsCloseConfirmed());
  // The close that follows a stopped batch does not ask again.
  SendMessageW(Main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(m_questions, 2);
  EXPECT_EQ(CloseRequests(), 2);
}

TEST_F(SMsgMainTest, CloseForAnUpdateAsksNothing) {
  // The caption's update check started the updater: the window closes without the question.
  m_updaterStarts = true;
  m_main->GetCaptionHandler()->CheckUpdate();
  SendMessageW(Main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(m_questions, 0);
  EXPECT_EQ(CloseRequests(), 1);
}

TEST_F(SMsgMainTest, SettingsOpenOnlyForThePlainCommandSeven) {
  // The low word of wParam is the id and the high word the notification code. The first message
  // has the right id with code 1, the second has code 0 with the next id, and the third matches in
  // both.
  SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(IDC_OPEN_SETTINGS, 1), 0);
  EXPECT_EQ(m_settings, 0);
  SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(IDC_OPEN_SETTINGS + 1, 0), 0);
  EXPECT_EQ(m_settings, 0);
  SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(IDC_OPEN_SETTINGS, 0), 0);
  EXPECT_EQ(m_settings, 1);
}

TEST_F(SMsgMainTest, TheBarsAreFilledFromTheSharedLayouts) {
  EXPECT_NE(m_main->FindChildByName(ctrl_name::btn_close), nullptr);
  EXPECT_NE(m_main->FindChildByName(ctrl_name::btn_update), nullptr);
  EXPECT_NE(m_main->GetPageTabs(), nullptr);
}

}  // namespace

namespace {

// A size message that arrives while the window is being made (before WM_INITDIALOG) finds no
// parts and changes nothing; the buttons start in their layout's state.
TEST_F(SMsgMainTest, SizeBeforeInitialisationChangesNoButton) {
  // A second window is needed because the fixture's own is already initialised. Here WM_INITDIALOG
  // is sent by hand, which leaves a gap for the early WM_SIZE. Had that message taken effect, the
  // maximise button would be hidden at the end.
  SMsgMain early;
  HWND hwnd = early.CreateEx(nullptr, WS_POPUP, 0, 0, 0, 0, 0, FALSE);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(early.ArePartsReady());
  SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1014, 664));
  SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(hwnd), 0);
  ASSERT_TRUE(early.ArePartsReady());
  EXPECT_TRUE(early.FindChildByName(ctrl_name::btn_max)->IsVisible());
  EXPECT_FALSE(early.FindChildByName(ctrl_name::btn_restore)->IsVisible());
}

}  // namespace

namespace {

TEST_F(SMsgMainTest, TheCaptionsCloseAndMinimiseButtonsActOnTheWindow) {
  // Refusing the close keeps the window standing for the minimise and restore steps that follow.
  m_answer = 2;
  m_main->FindChildByName(ctrl_name::btn_close)->FireCommand();
  EXPECT_EQ(m_questions, 1);
  EXPECT_EQ(CloseRequests(), 0);
  m_main->FindChildByName(ctrl_name::btn_min)->FireCommand();
  EXPECT_TRUE(IsIconic(Main()));
  m_main->FindChildByName(ctrl_name::btn_restore)->FireCommand();
  EXPECT_FALSE(IsIconic(Main()));
}

}  // namespace
