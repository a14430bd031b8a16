/*
 * Checks the main window's bottom bar at two levels. The static rules and the address opener run
 * from tables of cases, while the fixture's tests build a real SMsgMain and click its child
 * buttons or call its handler. Service answers then come from a fake root installed in
 * ServicesModule, and update checks and opened addresses end in vectors through functions set on
 * the controller's system. The window is made by MakeMain in the test body and not in SetUp, so a
 * test can set the fake's answers first; answers changed between two clicks count too, as link
 * addresses are looked up per click.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "ShellTestEnv.h"
#include "services/ServiceMessage.h"
#include "services/ServicesModule.h"
#include "services/WebAddress.h"
#include "shell/OpenUrl.h"
#include "shell/SMsgMain.h"
#include "shell/SPartBottom.h"
#include "shell/SPartCaption.h"
#include "svclib/FakeServices.h"

namespace {

using shelltest::ShellAppFixture;

// The theme name must match whole and in exact case: "Dark" and "darkish" get the light set, as
// does an empty name.
TEST(SPartBottomSkins, DarkAndPandaExactlyTakeTheBlackSet) {
  struct Case {
    const wchar_t* theme;
    bool black;
  } cases[] = {{L"dark", true}, {L"panda", true}, {L"Dark", false}, {L"PANDA", false},
               {L"default", false}, {L"", false}, {L"darkish", false}};
  for (const Case& c : cases) {
    const SPartBottom::Skins skins = SPartBottom::SkinsForTheme(c.theme);
    EXPECT_EQ(skins.web, c.black ? L"gs_btn_web_black" : L"gs_btn_web") << c.theme;
    EXPECT_EQ(skins.customer, c.black ? L"gs_btn_customer_black" : L"gs_btn_customer") << c.theme;
    EXPECT_EQ(skins.update, c.black ? L"gs_btn_update_black" : L"gs_btn_update") << c.theme;
  }
}

// An empty server version hides the button. Text order would fail here: "4" sorts after "367" and
// "3.10" before "3.9", yet the button stays hidden for the first and shows for the second.
TEST(SPartBottomUpdateButton, ShownWhenTheServerVersionIsNumericallyNewer) {
  struct Case {
    const wchar_t* server;
    const wchar_t* local;
    bool shown;
  } cases[] = {
      {L"368", L"367", true},    {L"3670", L"367", true}, {L"367", L"367", false}, {L"", L"367", false},
      {L"100", L"367", false},
      // Compared as numbers, as the update check does, not as text.
      {L"4", L"367", false},     {L"3.10", L"3.9", true}, {L"3.9", L"3.10", false}, {L"3.6.10", L"3.6.7", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SPartBottom::ShowsUpdateButton(c.server, c.local), c.shown) << c.server;
  // Holds only while the program's own version is below 368. Raising the version to that or beyond
  // needs new numbers here, in the window test's table and in its label text.
  EXPECT_EQ(SPartBottom::ShowsUpdateButton(L"368"), true) << "against this program's version";
}

// The program's opener and the pages' (script calls, navigations) take the same addresses.
TEST(OpenUrl, OnlyWebAddressesAreOpenedTheSameWayByTheProgramAndByPages) {
  struct Case {
    const wchar_t* address;
    bool web;
  } cases[] = {
      {L"https://www.example.com/help.html", true},
      {L"http://example.com", true},
      {L"HTTPS://Example.com/x?y=1", true},
      {L"file:///etc/passwd", false},
      {L"javascript:alert(1)", false},
      {L"/usr/bin/xterm", false},
      {L"ftp://example.com", false},
      {L"https://", false},
      {L"https:///path", false},
      {L"https://a.example/ b", false},
      {L"https://a.example/\nx", false},
      {L"https://a.example/\tx", false},
      {L"https://a.example/\rx", false},
      {L"https://a.example/\x7Fx", false},
      {L"https://a.example\x01/", false},
      {L"http://?q", false},
      {L"https://user@a.example:8443/x", true},
      {L"mailto:a@example.com", false},
      {L"", false},
  };
  std::vector<std::wstring> opened;
  // Declared after the vector its function writes to, so it is destroyed, and uninstalled, before
  // that vector.
  shelltest::TestShellSystem system;
  system.openAddress = [&](const std::wstring& address) {
    opened.push_back(address);
    return true;
  };
  std::vector<std::wstring> pageOpened;
  // This opener captures a local by reference and has no guard object, so it must be taken out by
  // hand once the loop is done.
  SetWebAddressOpener([&](const std::wstring& address) {
    pageOpened.push_back(address);
    return true;
  });
  for (const Case& c : cases) {
    EXPECT_EQ(IsHttpAddress(c.address), c.web) << c.address;
    opened.clear();
    pageOpened.clear();
    // A refused address also brings up the message dialog. The test system answers it with 1 at
    // once, so the loop does not wait for a user.
    EXPECT_EQ(OpenUrlOrDefault(nullptr, c.address, L""), c.web) << c.address;
    EXPECT_EQ(opened.size(), c.web ? 1u : 0u) << c.address;
    EXPECT_EQ(OpenWebAddress(c.address, nullptr), c.web) << c.address;
    EXPECT_EQ(pageOpened.size(), c.web ? 1u : 0u) << c.address;
  }
  SetWebAddressOpener(nullptr);
  // The default stands in for an empty address only, and passes the same filter.
  opened.clear();
  EXPECT_TRUE(OpenUrlOrDefault(nullptr, L"", L"https://default.example"));
  EXPECT_FALSE(OpenUrlOrDefault(nullptr, L"", L"file:///tmp/x"));
  EXPECT_FALSE(OpenUrlOrDefault(nullptr, L"file:///tmp/x", L"https://default.example"));
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://default.example"});
}

// Whatever cannot be opened is told in the message dialog, the address in a line that can be
// selected and copied.
TEST(OpenUrl, AnAddressThatCannotBeOpenedIsToldWithTheAddress) {
  shelltest::TestShellSystem system;
  // Captured by reference, so changing it later changes the answer of the opener already
  // installed.
  bool opens = false;
  system.openAddress = [&](const std::wstring&) { return opens; };
  const std::wstring told = L"无法打开以下网址，可复制后在浏览器中打开：";
  // An empty address gets a line of its own, as there is nothing to copy; the other cases give the
  // explanation first and the bare address as a separate line.
  struct Case {
    const wchar_t* address;
    std::vector<SOUI::SStringW> lines;
  } cases[] = {
      {L"https://help.example/a", {told.c_str(), L"https://help.example/a"}},  // no browser answered
      {L"file:///etc/passwd", {told.c_str(), L"file:///etc/passwd"}},           // refused
      {L"", {L"该链接暂不可用。"}},
  };
  for (const Case& c : cases) {
    // Emptied per case, so the size check below counts this case's dialog alone.
    system.shown.clear();
    EXPECT_FALSE(OpenUrlOrDefault(nullptr, c.address, L""));
    ASSERT_EQ(system.shown.size(), 1u) << c.address;
    EXPECT_EQ(system.shown[0].lines, c.lines);
    EXPECT_TRUE(system.shown[0].selectable);
  }
  opens = true;
  system.shown.clear();
  EXPECT_TRUE(OpenUrlOrDefault(nullptr, L"https://help.example/a", L""));
  EXPECT_TRUE(system.shown.empty());
}

// The main window with its real bars over a fake services library.
class SPartBottomTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    // Needed before any window exists, because the functions set on its system below must already
    // answer when the window starts its work.
    m_controller = std::make_unique<shelltest::ScopedController>();
    ServicesModule::Instance().UseRoot(&m_fake);
    ServicesSettings settings;
    settings.productSiteUrl = L"https://site.example";
    settings.customerChatUrl = L"https://chat.example/client?wp=1";
    ServicesModule::Instance().UseSettings(settings);
    // Answering false means no updater was started, so the window is not closed for an update in
    // the middle of a test.
    m_controller->system.updateCheck = [this](bool showLatest) {
      m_checks.push_back(showLatest);
      return false;
    };
    m_controller->system.openAddress = [this](const std::wstring& address) {
      m_opened.push_back(address);
      return true;
    };
  }
  // The window goes first, while the services and the controller it uses are still there.
  // ServicesModule is reset before the fixture's fake is destroyed, and the base comes last
  // because it ends the application.
  void TearDown() override {
    m_main.reset();
    ServicesModule::Instance().ResetForTests();
    m_controller.reset();
    ShellAppFixture::TearDown();
  }
  // Returns void because the ASSERT macros leave the function with a plain return.
  void MakeMain() {
    m_main = std::make_unique<SMsgMain>();
    ASSERT_TRUE(m_main->Create(nullptr));
    m_bottom = dynamic_cast<SPartBottom*>(m_main->GetBottomHandler());
    ASSERT_NE(m_bottom, nullptr);
  }
  SOUI::SWindow* Child(const wchar_t* name) { return m_main->FindChildByName(name); }
  // Several passes, so that work posted by one handler gets its turn as well.
  static void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  svcfake::FakeServices m_fake;
  std::unique_ptr<shelltest::ScopedController> m_controller;
  std::unique_ptr<SMsgMain> m_main;
  // Obtained from the window and not owned here; it is of no use once m_main is reset.
  SPartBottom* m_bottom = nullptr;
  std::vector<bool> m_checks;
  std::vector<std::wstring> m_opened;
};

TEST_F(SPartBottomTest, VersionLabelAndUpdateButtonFollowTheOneVersion) {
  struct Case {
    const wchar_t* server;
    bool shown;
  } cases[] = {{L"368", true}, {L"4", false}, {L"367", false}, {L"", false}, {L"100", false}, {L"3670", true}};
  for (const Case& c : cases) {
    // Set before the window is made, since the button is checked right after creation, without a
    // Pump.
    m_fake.SetAnswer("GetServerVersion", c.server);
    MakeMain();
    EXPECT_EQ(std::wstring(Child(L"version")->GetWindowText().c_str()), L"版本号：v3.6.7");
    EXPECT_EQ(Child(L"btn_update")->IsVisible() != FALSE, c.shown) << c.server;
    m_main.reset();
  }
}

TEST_F(SPartBottomTest, UpdateButtonRunsTheCaptionsUpdateEntry) {
  m_fake.SetAnswer("GetServerVersion", L"368");
  MakeMain();
  Pump();  // the start-up sequence's check
  // Drops the check made at start, which leaves the click's own as the single entry. That one
  // carries true, unlike the one at start, so the user is also told when there is nothing newer.
  m_checks.clear();
  Child(L"btn_update")->FireCommand();
  Pump();
  EXPECT_EQ(m_checks, std::vector<bool>{true});
}

TEST_F(SPartBottomTest, SkinChangesApplyAtOnceAfterInitialisationKeepingEmptyOnes) {
  MakeMain();
  // The empty customer name leaves the light skin in place while its two neighbours change.
  m_bottom->SetButtonSkins(L"gs_btn_web_black", L"", L"gs_btn_update_black");
  EXPECT_EQ(m_bottom->GetSkins().web, L"gs_btn_web_black");
  EXPECT_EQ(m_bottom->GetSkins().customer, L"gs_btn_customer");
  EXPECT_EQ(m_bottom->GetSkins().update, L"gs_btn_update_black");
}

TEST_F(SPartBottomTest, SiteLinkOpensTheServersSiteElseTheBuiltInOne) {
  MakeMain();
  Child(L"btn_web")->FireCommand();
  m_fake.SetAnswer("GetProductSiteUrl", L"https://server-site.example");
  Child(L"btn_web")->FireCommand();
  // A server address that is no web address is refused and not replaced by the built-in site, so
  // three clicks open only two pages.
  m_fake.SetAnswer("GetProductSiteUrl", L"file:///home");
  Child(L"btn_web")->FireCommand();
  EXPECT_EQ(m_opened, (std::vector<std::wstring>{L"https://site.example", L"https://server-site.example"}));
}

TEST_F(SPartBottomTest, CustomerLinkOpensTheServicePage) {
  m_fake.SetOpenServicePageResult(true);
  MakeMain();
  m_fake.ClearCalls();
  // No servicePage function is set on the test system, so the call runs through the real
  // ShellSystem and ends in the fake library.
  EXPECT_TRUE(m_bottom->OnCustomerClick());
  const auto calls = m_fake.CallsOf("Pages.OpenServicePage");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.at(0), L"Qorvapix");
  EXPECT_EQ(calls[0].args.at(1), L"pc_button");
}

TEST_F(SPartBottomTest, ACustomerLinkThatCannotOpenIsTold) {
  m_fake.SetOpenServicePageResult(false);
  MakeMain();
  EXPECT_FALSE(m_bottom->OnCustomerClick());
  // The start-up sequence is still queued, as nothing pumps here, so the one dialog is the
  // click's.
  ASSERT_EQ(m_controller->system.shown.size(), 1u);
  EXPECT_EQ(m_controller->system.shown[0].lines, std::vector<SOUI::SStringW>{kServicePageFailedText});
}

TEST_F(SPartBottomTest, OverseasCustomerLinkTakesKfurlOnlyWhenItIsAWebAddress) {
  MakeMain();
  // Built directly on the live window, beside the bar the window made itself. As a local it is
  // gone before TearDown destroys that window.
  SPartBottomOvs overseas(m_main.get(), nullptr);
  EXPECT_TRUE(overseas.OnCustomerClick());  // no server address: the built-in chat page
  m_fake.SetAnswer("GetValue:kfurl", L"https://kf.example/chat");
  EXPECT_TRUE(overseas.OnCustomerClick());
  // A refused address fails the click; the chat page from the settings stands in only when the
  // server gives none.
  m_fake.SetAnswer("GetValue:kfurl", L"javascript:alert(1)");
  EXPECT_FALSE(overseas.OnCustomerClick());
  EXPECT_EQ(m_opened, (std::vector<std::wstring>{L"https://chat.example/client?wp=1", L"https://kf.example/chat"}));
}

}  // namespace
