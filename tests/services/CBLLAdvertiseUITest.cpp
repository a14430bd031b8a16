// The advertising bridge with a fake library: status scripts reach the view on the UI thread
// by post, clicks reach the manager after the owner's hook, a missing library is no end.
#include "services/CBLLAdvertiseUI.h"

#include "conversion/MainThreadDispatcher.h"
#include "services/ServicesModule.h"
#include "support/MessageRecorder.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the advertising bridge against a fake library while a second handle to that library reads
// back the manager's calls and pushes statuses in. Both handles reach the same loaded image and so
// share one call record, which is why SetUp clears it. A status goes from Report into the bridge,
// is posted to the UI thread's dispatcher and reaches FakeView only when Drain pumps the queue. A
// click runs the other way: the test calls the handler the view kept, the bridge asks the owner's
// hook, and then the manager is called.
const std::string kFakeLibrary = std::string(QPX_FAKE_ADV_DIR) + "/adv.so";

// Plays the page: it keeps the bound handler so that a test can click, and records each script.
// Entry i of scripts and of onUiThread belong to the same call.
class FakeView : public IAdScriptView {
 public:
  void RunScript(const std::wstring& script) override {
    scripts.push_back(script);
    onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
  }
  void BindFunction(const char* name, int argCount, Handler handler) override {
    bound = name;
    boundArgs = argCount;
    // The parameter hides the member of the same name, so this-> is required.
    this->handler = std::move(handler);
  }
  std::vector<std::wstring> scripts;
  std::vector<bool> onUiThread;
  std::string bound;
  int boundArgs = 0;
  Handler handler;
};

// Calls the manager from inside the hook, so the library's record shows the order: SetUserId:U-1
// has to stand before AdClick.
class FakeOwner : public IBLLAdvertiseUI {
 public:
  bool BeforeAdClick(CBLLAdvertiseUI* bridge) override {
    ++calls;
    if (bridge->GetAdvertiseMgr()) bridge->GetAdvertiseMgr()->SetUserId(L"U-1");
    return true;
  }
  int calls = 0;
};

// The fake's own record, reached through a handle of the test's own.
class FakeLibrary {
  // dlsym returns an object pointer; copying its bytes avoids a direct cast to a function pointer,
  // which C++ supports only conditionally. The export must exist, because the callers below call
  // the result at once.
  template <typename Fn>
  Fn Symbol(const char* name) const {
    Fn fn = nullptr;
    void* symbol = dlsym(m_handle, name);
    std::memcpy(&fn, &symbol, sizeof(fn));
    return fn;
  }

 public:
  // RTLD_NOW resolves all symbols here, so an unresolved one leaves a null handle that SetUp
  // reports, instead of failing later in a call.
  FakeLibrary() : m_handle(dlopen(kFakeLibrary.c_str(), RTLD_NOW)) {}
  ~FakeLibrary() {
    if (m_handle) dlclose(m_handle);
  }
  // The library fills a vector owned by the test, so both must be built with the same C++ library
  // and string layout.
  std::vector<std::wstring> Calls() const {
    std::vector<std::wstring> calls;
    Symbol<void (*)(std::vector<std::wstring>*)>("fakeAdvCalls")(&calls);
    return calls;
  }
  void Clear() const { Symbol<void (*)()>("fakeAdvClear")(); }
  void Report(const wchar_t* status) const {
    Symbol<void (*)(const wchar_t*)>("fakeAdvReport")(status);
  }
  bool Loaded() const { return m_handle != nullptr; }

 private:
  void* m_handle;
};

// A non-null handle value that stands for no window; the tests only hand it to the bridge, which
// needs some target before it passes statuses on.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }

class AdvertiseUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtCoreApp();  // no GUI: message boxes of the loaders go to standard error
    ASSERT_TRUE(m_fake.Loaded()) << dlerror();
    m_fake.Clear();
    // These settings must be in place before a bridge is made: its constructor already passes
    // adServiceUrl to SetAdPage.
    ServicesSettings settings;
    settings.adServiceUrl = L"https://ads.example.test/page";
    ServicesModule::Instance().UseSettings(settings);
    // The UI thread's dispatcher serves this window, as it serves the main window.
    m_uiTarget.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      return MainThreadDispatcher::Instance().OnMessage(m_uiTarget.Hwnd(), msg, wp, lp);
    };
    MainThreadDispatcher::Instance().SetTarget(m_uiTarget.Hwnd());
  }
  void TearDown() override {
    // The target is detached first; the pump then empties the queue while m_uiTarget still exists.
    MainThreadDispatcher::Instance().SetTarget(nullptr);
    WinPumpMessages();
    ServicesModule::Instance().ResetForTests();
  }

  // Runs both queues, the window messages first and then Qt's events, so whatever was posted has
  // arrived when it returns.
  static void Drain() {
    WinPumpMessages();
    QCoreApplication::processEvents();
  }

  // Members are initialised in declaration order, so this line must stay above m_uiTarget. SetUp
  // would be too late, since it runs after the whole fixture is constructed.
  bool m_qt { qpxtest::EnsureQtCoreApp() != nullptr };  // before the window
  qpxtest::MessageRecorder m_uiTarget;

  FakeLibrary m_fake;
};

TEST_F(AdvertiseUITest, ConstructionRegistersWithTheManagerAndNamesThePage) {
  CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR));
  ASSERT_TRUE(bridge.HasAdvertising());
  EXPECT_EQ(m_fake.Calls(), (std::vector<std::wstring>{L"RegisterObserver", L"SetAdPage:https://ads.example.test/page"}));
}

// Backslash, both quotes, newline and carriage return each gain a backslash. The sixth case shows
// the reason: its quotes become \' and so cannot end the string literal, and alert(1) stays plain
// text.
TEST_F(AdvertiseUITest, StatusBecomesAnEscapedAdStatusCallRunOnTheUiThread) {
  struct Case {
    const wchar_t* status;
    const wchar_t* script;
  } cases[] = {
      {L"plain", L"adStatus('plain')"},
      {L"a\\b", L"adStatus('a\\\\b')"},
      {L"it's", L"adStatus('it\\'s')"},
      {L"say \"hi\"", L"adStatus('say \\\"hi\\\"')"},
      {L"one\ntwo\r", L"adStatus('one\\ntwo\\r')"},
      {L"');alert(1);('", L"adStatus('\\');alert(1);(\\'')"},
      {L"", L"adStatus('')"},
  };
  CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR));
  FakeView view;
  bridge.SetAdView(&view);
  bridge.SetTargetWindow(FakeWindow());
  // Each status is checked twice, as the direct result of AdStatusScript and, after Drain, as the
  // script the view received in the same order.
  for (const Case& c : cases) {
    EXPECT_EQ(CBLLAdvertiseUI::AdStatusScript(c.status), c.script);
    m_fake.Report(c.status);
  }
  EXPECT_TRUE(view.scripts.empty()) << "posted, never run inside the manager's call";
  Drain();
  ASSERT_EQ(view.scripts.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(view.scripts[i], cases[i].script);
}

TEST_F(AdvertiseUITest, StatusFromAnotherThreadIsRunOnTheUiThread) {
  CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR));
  FakeView view;
  bridge.SetAdView(&view);
  bridge.SetTargetWindow(FakeWindow());
  // The join makes sure the worker has posted before Drain starts to pump.
  std::thread([&] { m_fake.Report(L"from a worker"); }).join();
  Drain();
  ASSERT_EQ(view.scripts.size(), 1u);
  EXPECT_EQ(view.scripts[0], L"adStatus('from a worker')");
  EXPECT_TRUE(view.onUiThread[0]);
}

// The dispatcher has its target here; only the bridge's own window is unset, and that alone drops
// the status.
TEST_F(AdvertiseUITest, StatusBeforeTheTargetWindowIsDropped) {
  CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR));
  FakeView view;
  bridge.SetAdView(&view);
  m_fake.Report(L"early");
  Drain();
  EXPECT_TRUE(view.scripts.empty());
}

TEST_F(AdvertiseUITest, StatusQueuedWhenTheBridgeDiesIsNotRun) {
  // The view is declared outside the block so that it outlives the bridge and could still record a
  // wrongly delivered script.
  FakeView view;
  {
    CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR));
    bridge.SetAdView(&view);
    bridge.SetTargetWindow(FakeWindow());
    m_fake.Report(L"late");
  }
  Drain();
  EXPECT_TRUE(view.scripts.empty());
}

TEST_F(AdvertiseUITest, ClickGoesThroughTheOwnerToTheManagerUnlessTheFirstTextIsEmpty) {
  CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR));
  FakeView view;
  FakeOwner owner;
  bridge.SetAdView(&view);
  bridge.SetTargetWindow(FakeWindow());
  bridge.SetOwner(&owner);
  ASSERT_TRUE(bridge.BindJs(FakeWindow()));
  EXPECT_EQ(view.bound, "adClick");
  EXPECT_EQ(view.boundArgs, 3);
  // Drops the calls made by construction, so the record below begins with the click.
  m_fake.Clear();

  view.handler({L"https://ad.example.test/x", L"slot 1", L"id'2"});
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(m_fake.Calls(),
            (std::vector<std::wstring>{L"SetUserId:U-1", L"AdClick:https://ad.example.test/x|slot 1|id'2"}));

  m_fake.Clear();
  // An empty first text and an empty argument list both reach the hook, taking the count from 1 to
  // 3, but neither yields an AdClick.
  view.handler({L"", L"b", L"c"});
  view.handler({});
  EXPECT_EQ(owner.calls, 3) << "the hook runs for every click";
  EXPECT_EQ(m_fake.Calls(), (std::vector<std::wstring>{L"SetUserId:U-1", L"SetUserId:U-1"}));
}

// The inner block ends the bridge before the record is read; the fixture's own handle keeps the
// library loaded meanwhile.
TEST_F(AdvertiseUITest, DestructionReleasesTheManagerOnce) {
  { CBLLAdvertiseUI bridge(qpxtest::Widen(QPX_FAKE_ADV_DIR)); }
  std::vector<std::wstring> calls = m_fake.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), L"release"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), L"release2"), 0);
}

TEST_F(AdvertiseUITest, MissingLibraryOrExportLeavesNoAdvertisingAndTheProgramRuns) {
  qpxtest::TempDir empty;
  const std::wstring folders[] = {empty.WPath(), qpxtest::Widen(QPX_ADV_MISSING_DIR), L"tests/fakeadv"};
  for (const std::wstring& folder : folders) {
    CBLLAdvertiseUI bridge(folder);
    EXPECT_FALSE(bridge.HasAdvertising());
    FakeView view;
    bridge.SetAdView(&view);
    // Binding succeeds even without a library, so a page can still call adClick and the call
    // simply leads nowhere.
    EXPECT_TRUE(bridge.BindJs(nullptr));
    view.handler({L"https://ad.example.test/x", L"", L""});  // dropped, no crash
    bridge.OnAdStatus(L"x");
  }
}

TEST_F(AdvertiseUITest, OwnLibraryShowsNothingWithoutAnAdvertisingPage) {
  struct Case {
    const wchar_t* page;
    size_t statuses;
  } cases[] = {{L"", 0}, {L"file:///etc/passwd", 0}, {L"https://ads.example.test/p", 1}};
  for (const Case& c : cases) {
    ServicesSettings settings;
    settings.adServiceUrl = c.page;
    ServicesModule::Instance().UseSettings(settings);
    CBLLAdvertiseUI bridge(qpxtest::Widen(qpxtest::ProgramDir()));
    ASSERT_TRUE(bridge.HasAdvertising());
    FakeView view;
    bridge.SetAdView(&view);
    bridge.SetTargetWindow(FakeWindow());
    // The constructor's report came before the target window was set and was dropped, so a usable
    // page gives exactly one script here, not two.
    bridge.GetAdvertiseMgr()->SetAdPage(c.page);  // reports again, now that the window is set
    Drain();
    EXPECT_EQ(view.scripts.size(), c.statuses) << qpxtest::Narrow(c.page);
    if (c.statuses) {
      EXPECT_EQ(view.scripts[0], L"adStatus('{\\\"state\\\":\\\"ready\\\",\\\"page\\\":\\\"https://ads.example.test/p\\\"}')");
    }
  }
}

}  // namespace
