// The web-view control on the scripted fake engine: the load-state machine, the watchdog,
// navigation and bindings by origin, placement and the caption press.
#include "services/SWkeWebkit.h"

#include <gtest/gtest.h>

#include <string>

#include "services/ServicesControls.h"
#include "webview/WebViewTestEnv.h"

namespace {

using namespace SOUI;
using webviewtest::PumpFor;
using webviewtest::PumpUntil;

using WkeFactoryTest = webviewtest::WebViewFixture;

// Element names are matched without regard to case, so both spellings of the loop must create the
// same class, and the lower-case one must find its base class.
TEST_F(WkeFactoryTest, TheServicesRegisterTheWebViewOnceUnderItsElementName) {
  EXPECT_EQ(RegisterServicesControls(m_app.get()), 0);  // the fixture registered it as the start-up does
  for (const wchar_t* element : {L"wkeWebkit", L"WKEWEBKIT"}) {
    SAutoRefPtr<SWindow> w;
    // Attach takes over the reference the creation returned, so each pass of the loop ends with
    // the window released.
    w.Attach(m_app->CreateWindowByName(element));
    ASSERT_NE(w, nullptr) << element;
    EXPECT_TRUE(w->IsClass(L"wkeWebkit"));
    EXPECT_EQ(m_app->BaseClassNameFromInfo(SObjectInfo(L"wkewebkit", Window)).CompareNoCase(L"window"), 0);
  }
}

// Puts a recording host around one web-view control and collects what the control reports on its
// two channels: load states posted to the host, and notify codes fired at subscribers.
class WkeControlTest : public webviewtest::WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    m_host = std::make_unique<webviewtest::RecordingHost>();
    ASSERT_TRUE(m_host->Create());
    m_wke = m_host->FindChildByName2<SWkeWebkit>(L"wke_test");
    ASSERT_NE(m_wke, nullptr);
    ASSERT_NE(m_wke->GetWebView(), nullptr);
    m_wke->GetEventSet()->subscribeEvent(EventWkeNotify::EventID, Subscriber(&WkeControlTest::OnNotify, this));
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp and after a test that destroyed the host itself, so
    // the pointer may be null here. The window has to go before the base class drops the
    // application it lives in.
    if (m_host) m_host->DestroyWindow();
    m_host.reset();
    WebViewFixture::TearDown();
  }
  BOOL OnNotify(EventArgs* e) {
    // The cast holds because this handler is subscribed to EventWkeNotify::EventID alone.
    codes.push_back(static_cast<EventWkeNotify*>(e)->nCode);
    return FALSE;
  }
  void Load(const wchar_t* url) {
    m_wke->SetServiceOrigins({ L"http://127.0.0.1:9" });
    m_wke->SetUrl(url);
    PumpFor(5);
    m_host->states.clear();
    codes.clear();
  }
  wkeWebView View() { return m_wke->GetWebView(); }
  // Returns a copy, so a log kept from an earlier moment can be compared with a later one.
  std::wstring Log() { return Wke().wkeFakeLog(View()); }
  int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

  // Owns the window; m_wke is borrowed from it and is valid only while the host lives.
  std::unique_ptr<webviewtest::RecordingHost> m_host;
  SWkeWebkit* m_wke = nullptr;
  std::vector<int> codes;
};

TEST_F(WkeControlTest, ReportsEachWayALoadEndsOnceToHostAndSubscribers) {
  struct Case {
    const char* what;
    std::function<void(wkeWebView)> end;
    std::vector<int> states;
    int loadedCodes;
    int failedCodes;
  };
  const Case cases[] = {
    { "finished with success", [](wkeWebView v) { Wke().wkeFakeFinish(v, 1); }, { kLoadStateLoaded }, 1, 0 },
    // An unsuccessful end would leave a host waiting for ever: it is a failure.
    { "finished without success", [](wkeWebView v) { Wke().wkeFakeFinish(v, 0); }, { kLoadStateFailed }, 0, 1 },
    // The engine reports a failure as failed and then finished: one report.
    { "failed", [](wkeWebView v) { Wke().wkeFakeFail(v); }, { kLoadStateFailed }, 0, 1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(L"http://127.0.0.1:9/page");
    c.end(View());
    PumpFor(10);
    // Comparing the whole vector also catches a state that is reported twice, which a search for
    // the value would miss.
    EXPECT_EQ(m_host->states, c.states);
    EXPECT_EQ(Count(kWkeNotifyLoaded), c.loadedCodes);
    EXPECT_EQ(Count(kWkeNotifyLoadFailed), c.failedCodes);
    EXPECT_FALSE(m_wke->IsWatchdogArmed());
  }
}

TEST_F(WkeControlTest, FiresBeginAndAddressChangeWhenALoadStarts) {
  // SetUrl is called directly, since Load would clear the codes looked for. Nothing is pumped
  // either: subscribers must be told before SetUrl returns.
  m_wke->SetUrl(L"http://127.0.0.1:9/a");
  EXPECT_NE(std::find(codes.begin(), codes.end(), kWkeNotifyLoadBegin), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), kWkeNotifyUrlChanged), codes.end());
}

TEST_F(WkeControlTest, WatchesEveryAddressButLocalFilesInAnyCase) {
  struct Case {
    const wchar_t* url;
    bool watched;
  };
  const Case cases[] = {
    { L"file:///tmp/a.html", false }, { L"FILE:///tmp/a.html", false }, { L"FiLe:///x", false },
    { L"file://host/a.html", true },  { L"file:/", true },              { L"http://127.0.0.1:9/", true },
    { L"", false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + wcslen(c.url)));
    m_wke->SetUrl(c.url);
    EXPECT_EQ(m_wke->IsWatchdogArmed(), c.watched);
    // Ends the load, so that no row inherits an armed watchdog from the one before.
    Wke().wkeFakeFinish(View(), 1);
  }
}

TEST_F(WkeControlTest, WatchdogEndsAHungLoadOnceAndSwallowsTheStopsNotification) {
  // The time has to be set before the load starts. It must also be longer than the 5 ms pump in
  // Load, or the time-out would be recorded there and cleared with the rest.
  SWkeWebkit::SetLoadWatchdogMs(40);
  Load(L"http://127.0.0.1:9/hangs");
  ASSERT_TRUE(PumpUntil([&] { return !m_host->states.empty(); }, 2000));
  // Runs on for more than twice the watchdog time, so that a second time-out or a late failure
  // would still be recorded before the checks.
  PumpFor(100);
  EXPECT_EQ(m_host->states, std::vector<int>{ kLoadStateTimedOut });
  EXPECT_EQ(Count(kWkeNotifyTimedOut), 1);
  EXPECT_EQ(Count(kWkeNotifyLoadFailed), 0);  // the stop's own end was swallowed
  EXPECT_NE(Log().find(L"\nstop"), std::wstring::npos);
  // The next load is reported normally.
  Load(L"http://127.0.0.1:9/again");
  Wke().wkeFakeFinish(View(), 1);
  PumpFor(10);
  EXPECT_EQ(m_host->states, std::vector<int>{ kLoadStateLoaded });
}

TEST_F(WkeControlTest, WatchdogStopWithoutNotificationSwallowsOnlyTheNextOne) {
  SWkeWebkit::SetLoadWatchdogMs(40);
  Load(L"http://127.0.0.1:9/hangs");
  // From here the fake's stop reports no end, so the control is still expecting one when the
  // time-out is posted.
  Wke().wkeFakeSetStopNotifies(View(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_host->states.empty(); }, 2000));
  m_host->states.clear();
  Wke().wkeFakeFail(View());   // late news of the stopped load: swallowed
  // No new load was started, yet this second end is reported as loaded: one stop swallows one end,
  // and the mark is then gone.
  Wke().wkeFakeFinish(View(), 1);
  PumpFor(10);
  EXPECT_EQ(m_host->states, std::vector<int>{ kLoadStateLoaded });
}

TEST_F(WkeControlTest, DisablingTheWatchdogForgetsAStopItMade) {
  SWkeWebkit::SetLoadWatchdogMs(40);
  Load(L"http://127.0.0.1:9/hangs");
  Wke().wkeFakeSetStopNotifies(View(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_host->states.empty(); }, 2000));
  m_host->states.clear();
  // The stop's own end is still outstanding here. If disabling kept the mark, the finish of the
  // next load would be swallowed and the states would stay empty.
  m_wke->DisableLoadWatchdog();
  m_wke->SetUrl(L"http://127.0.0.1:9/next");
  EXPECT_FALSE(m_wke->IsWatchdogArmed());
  Wke().wkeFakeFinish(View(), 1);
  PumpFor(10);
  EXPECT_EQ(m_host->states, std::vector<int>{ kLoadStateLoaded });
}

TEST_F(WkeControlTest, SameAddressReloadsUnlessChangeLoadIsSet) {
  m_wke->SetUrl(L"http://127.0.0.1:9/a");
  m_wke->SetUrl(L"http://127.0.0.1:9/a");
  std::wstring log = Log();
  size_t loads = 0;
  // Each search resumes one character after the last hit, so one log entry is not counted twice.
  for (size_t at = log.find(L"load http://127.0.0.1:9/a"); at != std::wstring::npos;
       at = log.find(L"load http://127.0.0.1:9/a", at + 1))
    ++loads;
  EXPECT_EQ(loads, 2u);
  m_wke->SetAttribute(SStringW(L"url_changeLoad"), SStringW(L"1"), FALSE);
  m_wke->SetUrl(L"http://127.0.0.1:9/a");
  // The whole log is compared: with the attribute set, the repeated address must reach the engine
  // in no form at all.
  EXPECT_EQ(Log(), log);
}

TEST_F(WkeControlTest, PagesNavigateOnlyOnServiceOriginsAndSendOthersToTheBrowser) {
  // The two flags are independent: a page may stay in the view, go to the browser, or, with both
  // false, be dropped.
  struct Case {
    int type;
    const wchar_t* url;
    bool stays;
    bool opened;
  };
  const Case cases[] = {
    { WKE_NAVIGATION_PAGE, L"http://127.0.0.1:9/other", true, false },
    { WKE_NAVIGATION_PAGE, L"https://elsewhere.test/x", false, true },
    { WKE_NAVIGATION_NEW_WINDOW, L"http://elsewhere.test/y", false, true },
    { WKE_NAVIGATION_NEW_WINDOW, L"http://127.0.0.1:9/popup", true, false },
    { WKE_NAVIGATION_PAGE, L"ftp://127.0.0.1:9/f", false, false },
    { WKE_NAVIGATION_PAGE, L"javascript:alert(1)", false, false },
    // A server may not carry the view away, nor have the browser opened.
    { WKE_NAVIGATION_REDIRECT, L"http://elsewhere.test/r", false, false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + wcslen(c.url)));
    Load(L"http://127.0.0.1:9/start");
    // Load does not clear this list, so without this line a row would still see the address opened
    // by an earlier one.
    m_opened.clear();
    Wke().wkeFakeNavigate(View(), c.type, c.url);
    EXPECT_EQ(std::wstring(Wke().wkeGetURL(View())), c.stays ? c.url : L"http://127.0.0.1:9/start");
    EXPECT_EQ(m_opened, c.opened ? std::vector<std::wstring>{ c.url } : std::vector<std::wstring>{});
  }
}

// Reads argument 0 as text and hands it back as a new script string, so a caller can tell that
// both directions work.
jsValue Echo(jsExecState es, void*) {
  return Wke().jsStringW(es, Wke().jsToTempStringW(es, Wke().jsArg(es, 0)));
}

TEST_F(WkeControlTest, OnlyTrustedDocumentsGetTheBindingsTheViewWasGiven) {
  Wke().wkeJsBindFunction("testEcho", &Echo, nullptr, 1);
  // Bound in the library but not named to the view, so it must stay out of reach even on the
  // service origin.
  Wke().wkeJsBindFunction("testOther", &Echo, nullptr, 1);
  m_wke->SetBindingNames({ L"testEcho" });
  Load(L"http://127.0.0.1:9/page");
  const wchar_t* answer = Wke().wkeFakeCallJs(View(), "testEcho", L"hi");
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, L"hi");
  EXPECT_EQ(Wke().wkeFakeCallJs(View(), "testOther", L"hi"), nullptr);
  // The same origin on another port, and another host, are strangers.
  for (const wchar_t* url : { L"http://127.0.0.1:10/page", L"http://localhost:9/page", L"file:///tmp/x.html" }) {
    // Load sets the service origin to port 9 again each time, so these addresses differ from it in
    // port, host or scheme.
    Load(url);
    EXPECT_EQ(Wke().wkeFakeCallJs(View(), "testEcho", L"hi"), nullptr);
  }
}

TEST_F(WkeControlTest, RunsTheProgramsScriptInThePage) {
  // The page has to receive the backslash before the inner quote unchanged; without it the
  // script's string would end after the a.
  m_wke->RunScript(L"adStatus('a\\'b')");
  EXPECT_NE(Log().find(L"js adStatus('a\\'b')"), std::wstring::npos);
}

TEST_F(WkeControlTest, PlacesTheViewOverItsRectangleAndHidesItWithTheControl) {
  // The rectangle is left, top, right, bottom, while the engine is given a size: 207 - 7 = 200
  // wide and 148 - 48 = 100 high.
  m_wke->Move(CRect(7, 48, 207, 148));
  EXPECT_NE(Log().find(L"move 7,48,200,100"), std::wstring::npos);
  m_wke->SetVisible(FALSE);
  // Takes the text after the last line break, so hiding must be the latest thing the engine was
  // told.
  EXPECT_EQ(Log().substr(Log().rfind(L'\n') + 1), L"show 0");
}

TEST_F(WkeControlTest, ACaptionPressMovesTheHostAndThePageGetsBothButtons) {
  // With a caption of 40, the click at y = 20 falls inside it and the one at y = 60 below it.
  m_wke->SetCaptionHeight(40);
  Wke().wkeFakeClick(View(), 10, 20);
  const std::wstring log = Log();
  const size_t press = log.find(L"press 10,20");
  const size_t move = log.find(L"move-host");
  const size_t release = log.find(L"release 10,20");
  ASSERT_NE(press, std::wstring::npos);
  ASSERT_NE(move, std::wstring::npos);
  ASSERT_NE(release, std::wstring::npos);
  EXPECT_LT(press, move);
  EXPECT_LT(move, release);
  Wke().wkeFakeClick(View(), 10, 60);
  // The search starts behind the first move, so it finds only a move caused by the second click.
  EXPECT_EQ(Log().find(L"move-host", move + 1), std::wstring::npos);
}

TEST_F(WkeControlTest, FindsItsControlFromTheViewUntilDestroyed) {
  // The handle is kept because View() goes through m_wke, which is gone once the host is
  // destroyed.
  wkeWebView view = View();
  EXPECT_EQ(SWkeWebkit::FromWebView(view), m_wke);
  m_host->DestroyWindow();
  m_host.reset();
  EXPECT_EQ(SWkeWebkit::FromWebView(view), nullptr);
}

}  // namespace
