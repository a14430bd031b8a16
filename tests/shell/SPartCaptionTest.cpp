/*
 * Drives the main window's caption bar through real window messages: menu choices arrive as
 * WM_COMMAND, closing as WM_CLOSE, and the start-up sequence as a posted message that runs only
 * when Pump lets Qt deliver it. SetUp puts recorders in place and then creates the window, so
 * tests read their results from counters and vectors. The sequence makes an update check of its
 * own, so tests about later checks pump first and then clear m_checks. The last test puts a
 * crashed child, its report and a local HTTPS server in front of that same sequence.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "services/CBLLDumpCatchUpload.h"
#include "services/CCatchHelperDll.h"
#include "services/ServiceMessage.h"
#include "services/ServicesModule.h"
#include "support/ChildProcess.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "svclib/FakeServices.h"
#include "ShellTestEnv.h"
#include "services/SDlgWke.h"
#include "services/ServicesModule.h"
#include "shell/ControlNameTable.h"
#include "shell/SMsgMain.h"
#include "shell/SPartCaption.h"
#include "shell/ShellMessages.h"

namespace {

using shelltest::ShellAppFixture;

// Delivers posted messages; messages sent with SendMessageW need no Pump, as they are handled
// before the call returns.
void Pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The main window with its real caption; the calls that would open windows or reach the
// network are recorded instead.
class SPartCaptionTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    // The controller comes first: its test pieces answer from the window's first message on.
    m_controller = std::make_unique<shelltest::ScopedController>();
    shelltest::TestShellSystem& system = m_controller->system;
    // Reads m_updaterStarts at each call, so a test can change the answer after the window is up.
    system.updateCheck = [this](bool showLatest) {
      m_checks.push_back(showLatest);
      return m_updaterStarts;
    };
    system.webDialog = [this](int kind) { m_dialogs.push_back(kind); };
    system.askClose = [this] {
      ++m_questions;
      return m_answer;
    };
    system.openAddress = [this](const std::wstring& address) {
      m_help.push_back(address);
      return true;
    };
    // The comma counts the call and then yields true, the answer that the page opened.
    system.servicePage = [this](const std::wstring&) { return ++m_servicePages, true; };
    system.openSettings = [this](ImgParam&) {
      ++m_settings;
      return false;
    };
    ServicesSettings settings;
    settings.productSiteUrl = L"https://site.example";
    ServicesModule::Instance().UseSettings(settings);
    m_main = std::make_unique<SMsgMain>();
    ASSERT_TRUE(m_main->Create(nullptr));
    m_caption = dynamic_cast<SPartCaption*>(m_main->GetCaptionHandler());
    ASSERT_NE(m_caption, nullptr);
    // A close that goes through ends the window (the controller has no work).
    (*m_controller)->SetMainWindow(m_main.get());
  }
  // The controller must let go of the window pointer before either of them is destroyed.
  void TearDown() override {
    (*m_controller)->SetMainWindow(nullptr);
    m_controller.reset();
    m_main.reset();
    ServicesModule::Instance().ResetForTests();
    ShellAppFixture::TearDown();
  }
  HWND Main() const { return m_main->GetHwnd(); }
  // The SMsgMain object outlives its window, so the handle can still be asked for after a close;
  // IsWindow then says no.
  bool Closed() const { return !IsWindow(Main()); }
  // The low word carries the command id and the high word the notification code, which is 0 for a
  // menu choice.
  void Command(WORD id, WORD code = 0) { SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(id, code), 0); }

  std::unique_ptr<SMsgMain> m_main;
  std::unique_ptr<shelltest::ScopedController> m_controller;
  SPartCaption* m_caption = nullptr;
  std::vector<bool> m_checks;
  std::vector<int> m_dialogs;
  std::vector<std::wstring> m_help;
  bool m_updaterStarts = false;
  // What the close question answers; 1 is the value that lets the window close.
  int m_answer = 1;
  int m_questions = 0;
  int m_servicePages = 0;
  int m_settings = 0;
};

// Halves round up: 125 percent gives 12.5 and so 13, 175 percent gives 17.5 and so 18.
TEST(SPartCaptionMenu, OpensTenScaledPixelsBelowTheButton) {
  struct Case {
    int scale;
    int offset;
  } cases[] = {{100, 10}, {125, 13}, {150, 15}, {200, 20}, {175, 18}, {300, 30}};
  for (const Case& c : cases) EXPECT_EQ(SPartCaption::MenuOffset(c.scale), c.offset) << c.scale;
}

// A server address is taken as it stands; only an empty one is replaced, by the site address with
// /help.html added.
TEST(SPartCaptionHelp, ServerAddressElseTheProductSitesHelpPage) {
  EXPECT_EQ(SPartCaption::HelpAddress(L"https://help.example/x", L"https://site.example"), L"https://help.example/x");
  EXPECT_EQ(SPartCaption::HelpAddress(L"", L"https://site.example"), L"https://site.example/help.html");
}

TEST_F(SPartCaptionTest, InitialisationSetsTheTitlesAndStartsTheSequenceOnce) {
  // Both titles are read before any Pump, so they must be set while the window is created and not
  // by the posted sequence.
  wchar_t title[64] {};
  GetWindowTextW(Main(), title, 64);
  EXPECT_STREQ(title, L"Qorvapix");
  SOUI::SWindow* text = m_main->FindChildByName(L"text_title");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wstring(text->GetWindowText().c_str()), L"Qorvapix");
  Pump();  // the posted start-up sequence
  EXPECT_TRUE(IsWindowVisible(Main()));
  ASSERT_EQ(m_checks.size(), 1u);
  EXPECT_FALSE(m_checks[0]);  // at start: no "already the latest" message
}

TEST_F(SPartCaptionTest, StartUpSequenceLeavesAWindowMinimisedMeanwhileAsItIs) {
  // Shown and minimised while the sequence still waits in the queue, so it meets a window that the
  // user has already put away and must not restore it.
  ShowWindow(Main(), SW_SHOWNOACTIVATE);
  ShowWindow(Main(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(Main()));
  Pump();
  EXPECT_TRUE(IsIconic(Main()));
  EXPECT_EQ(m_checks.size(), 1u);  // the sequence ran
}

TEST_F(SPartCaptionTest, MenuCommandsDispatchOnlyWithNotificationCodeZero) {
  Pump();
  m_checks.clear();
  // The same ids that act further down, here with code 1, as an accelerator or a control would
  // send them. None may reach a recorder.
  Command(3, 1);
  Command(6, 1);
  Command(4, 1);
  Command(1, 1);
  EXPECT_TRUE(m_dialogs.empty());
  EXPECT_TRUE(m_checks.empty());
  EXPECT_TRUE(m_help.empty());

  // Id 3 opens the feedback dialog and 6 the about dialog, in the order recorded, and 4 asks for
  // an update check that also reports when nothing is newer.
  Command(3);
  Command(6);
  Command(4);
  Command(2);
  Command(7);
  Command(99);
  EXPECT_EQ(m_dialogs, (std::vector<int>{kWebDialogFeedback, kWebDialogAbout}));
  EXPECT_EQ(m_checks, std::vector<bool>{true});
  EXPECT_EQ(m_servicePages, 1);
  EXPECT_EQ(m_settings, 1);  // the main window's, not the caption's
  Command(1);
  ASSERT_EQ(m_help.size(), 1u);
  EXPECT_EQ(m_help[0], L"https://site.example/help.html");  // no server: the built-in page
}

TEST_F(SPartCaptionTest, DisabledUpdateCheckSkipsTheMenuEntryButNotCheckUpdate) {
  Pump();
  m_checks.clear();
  // The switch guards the menu command alone; a direct call of CheckUpdate still goes through.
  m_caption->SetUpdateCheckEnabled(false);
  Command(4);
  EXPECT_TRUE(m_checks.empty());
  m_caption->CheckUpdate();
  EXPECT_EQ(m_checks, std::vector<bool>{true});
}

TEST_F(SPartCaptionTest, StartedUpdaterClosesTheWindowWithoutAsking) {
  Pump();
  // Set after the start-up check has had its answer, so it is the menu's check that starts the
  // updater.
  m_updaterStarts = true;
  Command(4);
  // Already true before the posted close is delivered; with it the close skips the question.
  EXPECT_TRUE(m_caption->IsClosingForUpdate());
  Pump();  // the posted close
  EXPECT_EQ(m_questions, 0);
  EXPECT_TRUE(Closed());
}

TEST_F(SPartCaptionTest, CloseAsksAndOnlyOkCloses) {
  // Each refused close must leave the window able to ask again, hence three questions for three
  // attempts.
  for (int answer : {2, 8, 100}) {
    m_answer = answer;
    SendMessageW(Main(), WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(m_questions, 3);
  EXPECT_FALSE(Closed());
  m_answer = 1;
  SendMessageW(Main(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Closed());
}

TEST_F(SPartCaptionTest, MenuButtonPlacesTheMenuUnderItsLeftEdge) {
  // With the menu not run, the click only works out where it would open and returns, so the test
  // can go on without a user.
  m_caption->SetRunMenu(false);
  SOUI::SWindow* button = m_main->FindChildByName(L"btn_menu");
  ASSERT_NE(button, nullptr);
  button->FireCommand();
  const SOUI::CRect rect = button->GetWindowRect();
  // The button's rectangle is relative to the main window's client area, while the menu point is
  // in screen coordinates.
  POINT corner { rect.left, rect.bottom };
  ClientToScreen(Main(), &corner);
  EXPECT_EQ(m_caption->LastMenuPoint().x, corner.x);
  EXPECT_EQ(m_caption->LastMenuPoint().y, corner.y + SPartCaption::MenuOffset(button->GetScale()));
}

// The whole road: a child crashes and leaves its report; at the next start the report is
// sent when crash catching registers the observer, and once the main window shows the
// server's answer appears in the message dialog over it, once, before the update check.
TEST_F(SPartCaptionTest, AnswerToTheReportOfACrashedChildShowsOnceOverTheShownWindow) {
  // A proxy set in the environment could otherwise catch the request meant for the local server.
  qpxtest::ClearProxyEnvironment();
  qpxtest::TempDir reports;
  const qpxtest::ChildEnd end = qpxtest::RunChild({QPX_CATCH_CRASHER, QPX_CATCH_LIBRARY, reports.Path(), "segv"}, 30);
  ASSERT_TRUE(end.signaled);

  svcfake::FakeServices fake;
  fake.SetAnswer("GetReportSwitch", L"1");
  ServicesModule::Instance().UseRoot(&fake);
  // Declared after the fake, so it runs before the fake is destroyed and ServicesModule no longer
  // points to it. As a destructor it also runs when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() {
      SetServiceMessageShow(nullptr);
      ServicesModule::Instance().ResetForTests();
    }
  } restore;
  qpxtest::HttpTestServer server{qpxtest::HttpTestServer::Mode::Tls};
  // The line break in the reply separates the two lines expected in the dialog below.
  server.Route("/DoLoadLog.php", qpxtest::HttpReply::Text(200, "已收到，谢谢\nreport 42"));
  ServicesSettings settings;
  settings.crashReportUrl = qpxtest::Widen(server.Url("/DoLoadLog.php"));
  ServicesModule::Instance().UseSettings(settings);
  // Lets the observer accept the test server's certificate; it must be set before registration,
  // which already sends the report.
  CrashObserver()->SetCaPath(server.CertFile());

  // Visibility and the number of checks are noted at the moment of showing, because both may
  // differ by the time the test looks.
  struct Shown {
    ServiceMessage message;
    HWND owner;
    bool ownerVisible;
    size_t updateChecksBefore;
  };
  std::vector<Shown> shown;
  SetServiceMessageShow([&](const ServiceMessage& message, HWND owner) {
    shown.push_back({message, owner, IsWindowVisible(owner) != FALSE, m_checks.size()});
    return 1;
  });
  // What the entry point's crash catching does at this start.
  CCatchHelperDll loader(qpxtest::Widen(qpxtest::ProgramDir()));
  ICatchMgr* mgr = loader.GetExportInterface() ? loader.GetExportInterface()->GetCatchMgr() : nullptr;
  ASSERT_NE(mgr, nullptr);
  // The folder must be known before the observer registers, as registering handles the reports
  // found there.
  ASSERT_TRUE(mgr->SetReportFolder(reports.Path().c_str()));
  mgr->RegisterObserver(CrashObserver());
  // The request has reached the server by the time RegisterObserver returns, while its answer is
  // kept until the window shows.
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(shown.empty()) << "nothing shows before the window";

  Pump();  // the start-up sequence
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, Main());
  EXPECT_TRUE(shown[0].ownerVisible);
  EXPECT_EQ(shown[0].updateChecksBefore, 0u);
  EXPECT_EQ(shown[0].message.title, L"提示");
  EXPECT_EQ(shown[0].message.lines, (std::vector<std::wstring>{L"已收到，谢谢", L"report 42"}));
  EXPECT_EQ(m_checks.size(), 1u);

  // Runs the sequence a second time; the answer was used up by the first run.
  PostMessageW(Main(), UM_STARTUP_SEQUENCE, 0, 0);
  Pump();
  EXPECT_EQ(shown.size(), 1u) << "shown once";
}

}  // namespace
