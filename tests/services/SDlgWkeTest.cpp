// The web dialog on the scripted fake engine: end codes, panels and their sizes, retry, the
// failure event, and what its bound script functions do.
#include "services/SDlgWke.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "uiext/MgrModalDlg.h"
#include "webview/WebViewTestEnv.h"
#include "win/windows.h"

namespace {

using namespace SOUI;
using webviewtest::PumpFor;

// Runs the web dialog modally on the fake engine and steers that engine from inside the dialog's
// own loop. DoModal blocks, so a test hands Run a step that makes the engine finish, fail or call
// a bound function and copies what it sees into the test's locals. After the dialog has ended, the
// test checks those locals, the end code, and what m_services, m_opened or the clipboard kept. The
// dialog asks for its page address as it starts, so a test that needs another one changes the
// answer before calling Run.
constexpr const wchar_t* kAboutUrl = L"http://127.0.0.1:9/about";

class WkeDialogTest : public webviewtest::WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    m_services.SetAnswer("BuildPageUrl", kAboutUrl);
    m_services.SetAnswer("GetReportSwitch", L"1");
    m_services.SetAnswer("GetSystemInfo", L"{\"os\":\"linux\"}");
  }

  // Runs an About dialog; `step` runs inside its loop once it is initialised and may end it.
  // A dialog that has not ended after the step is closed, which the result then shows (2).
  INT_PTR Run(const std::function<void(SDlgWke&)>& step, int kind = kWebDialogAbout) {
    SDlgWke dlg;
    dlg.SetKind(kind);
    // The timer is set before DoModal but fires only once its loop runs, when the window exists.
    // Capturing by reference works because Run stays in DoModal meanwhile.
    QTimer::singleShot(0, [&] {
      step(dlg);
      // Lets a command posted by the step take effect first. If it ended the dialog, the window is
      // gone and no WM_CLOSE follows to hide the real end code.
      PumpFor(5);
      if (::IsWindow(dlg.GetHwnd())) PostMessageW(dlg.GetHwnd(), WM_CLOSE, 0, 0);
    });
    return dlg.DoModal(nullptr);
  }

  static CSize WindowSize(SDlgWke& dlg) {
    const CRect rc = dlg.GetWindowRect();
    return CSize(rc.Width(), rc.Height());
  }

  // Sends the DPI change as the system would, with the DPI in both halves of WPARAM: 150 % gives
  // 150 * 96 / 100 = 144. The suggested rectangle is the present one, so any new size is the
  // dialog's own work.
  static void SetScale(SDlgWke& dlg, int percent) {
    const CRect rc = dlg.GetWindowRect();
    const RECT suggested { rc.left, rc.top, rc.right, rc.bottom };
    SendMessageW(dlg.GetHwnd(), WM_DPICHANGED, MAKEWPARAM(percent * 96 / 100, percent * 96 / 100),
                 reinterpret_cast<LPARAM>(&suggested));
  }

  size_t FailureEvents() const { return m_services.CallsOf("Events.SendEvent").size(); }
};

TEST_F(WkeDialogTest, EndsWithTheCodeOfEachWayOut) {
  struct Case {
    const char* what;
    std::function<void(SDlgWke&)> act;
    INT_PTR code;
  };
  // The returned closures run after this call has ended, so they hold the code by value. A
  // negative code is widened to WPARAM and must come back with its sign, as the -2, -4 and -5
  // cases check.
  auto post = [](int code) {
    return [code](SDlgWke& d) { PostMessageW(d.GetHwnd(), UM_WEBDLG_COMMAND, static_cast<WPARAM>(code), 0); };
  };
  // Fires the command event straight at the root, so an id can be tried without a control that
  // carries it.
  auto command = [](int id) {
    return [id](SDlgWke& d) {
      EventCmd evt(d.GetRoot());
      evt.idFrom = id;
      d.GetRoot()->FireEvent(evt);
    };
  };
  // A page's -1 is turned into IDCLOSE, while the other accepted codes pass through unchanged.
  // Code 3 leaves the dialog open, so its IDCANCEL comes from the WM_CLOSE that Run posts.
  const Case cases[] = {
    { "page 0", post(0), 0 },   { "page 1", post(1), 1 },  { "page -2", post(-2), -2 },
    { "page -4", post(-4), -4 }, { "page -5", post(-5), -5 },
    { "page -1 is the close button", post(-1), IDCLOSE },
    { "page 3 is ignored", post(3), IDCANCEL },
    { "window close", [](SDlgWke& d) { PostMessageW(d.GetHwnd(), WM_CLOSE, 0, 0); }, IDCANCEL },
    { "close button", [](SDlgWke& d) { d.FindChildByName(L"btn_close")->FireCommand(); }, IDCANCEL },
    { "control 1", command(1), IDOK },
    { "control 8", command(8), IDCLOSE },
    { "control 2", command(2), IDCANCEL },
    { "closed by the registry", [](SDlgWke& d) { d.Recall(); }, 100 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.act), c.code);
  }
}

TEST_F(WkeDialogTest, PanelsHaveTheirSizeAtEachScale) {
  struct Case {
    int scale;
    int loading;  // 140 scaled + padding 7 on both sides
    CSize failure;  // 220 x 200 scaled, no padding
  };
  // The padding is scaled and rounded as well: at 150 % it is 10.5, taken as 11, so the loading
  // window is 210 + 22 = 232 wide. At 200 % it is 280 + 28 = 308.
  const Case cases[] = { { 100, 154, CSize(220, 200) }, { 150, 210 + 2 * 11, CSize(330, 300) },
                         { 200, 280 + 2 * 14, CSize(440, 400) } };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    CSize loading, failure;
    bool loadingShown = false, failureShown = false;
    Run([&](SDlgWke& d) {
      // At 100 % no DPI message is sent, so that case checks the size the dialog opens with.
      if (c.scale != 100) SetScale(d, c.scale);
      loadingShown = d.IsLoadingShown();
      loading = WindowSize(d);
      Wke().wkeFakeFail(d.GetWebView());
      // The loading size is taken before the failure is triggered, since the failure panel resizes
      // the same window. The pump lets the dialog take in the result.
      PumpFor(10);
      failureShown = d.IsErrorShown();
      failure = WindowSize(d);
    });
    EXPECT_TRUE(loadingShown);
    EXPECT_EQ(loading, CSize(c.loading, c.loading));
    EXPECT_TRUE(failureShown);
    EXPECT_EQ(failure, c.failure);
  }
}

// The failure panel's picture, line, "刷新", "联系客服" and close button never overlap and
// stay inside the window, at every scale.
TEST_F(WkeDialogTest, FailurePanelPartsDoNotOverlapAtAnyScale) {
  for (int scale : {100, 150, 200}) {
    SCOPED_TRACE(scale);
    std::vector<std::pair<std::string, CRect>> parts;
    CRect panel;
    Run([&](SDlgWke& d) {
      if (scale != 100) SetScale(d, scale);
      Wke().wkeFakeFail(d.GetWebView());
      PumpFor(10);
      SWindow* error = d.FindChildByName(L"wnd_error");
      // An ASSERT inside the lambda leaves only the lambda, not the test. The count of four parts
      // after Run is what stops the test when a part was not found.
      ASSERT_NE(error, nullptr);
      panel = error->GetWindowRect();
      for (const wchar_t* name : {L"img_load_fail", L"txt_load_fail", L"btn_fail_cutomer"}) {
        SWindow* w = error->FindChildByName(name);
        ASSERT_NE(w, nullptr);
        parts.emplace_back(std::string(S_CW2A(SStringW(name)).c_str()), w->GetWindowRect());
      }
      // Searched from the panel and not from the dialog, so the button measured is the one inside
      // the failure panel.
      SWindow* close = error->FindChildByName(L"btn_close");
      ASSERT_NE(close, nullptr);
      parts.emplace_back("btn_close", close->GetWindowRect());
    });
    ASSERT_EQ(parts.size(), 4u);
    for (size_t i = 0; i < parts.size(); ++i) {
      const CRect& r = parts[i].second;
      EXPECT_FALSE(r.IsRectEmpty()) << parts[i].first;
      EXPECT_TRUE(r.left >= panel.left && r.top >= panel.top && r.right <= panel.right && r.bottom <= panel.bottom)
          << parts[i].first << " leaves the panel";
      // Starting at i + 1 checks each pair once, six pairs for four parts. Parts that merely touch
      // have an empty intersection and pass.
      for (size_t j = i + 1; j < parts.size(); ++j) {
        CRect both;
        EXPECT_FALSE(both.IntersectRect(r, parts[j].second)) << parts[i].first << " over " << parts[j].first;
      }
    }
  }
}

// The window takes the page's size plus the padding of 7 on each side: 600 + 14 by 400 + 14.
TEST_F(WkeDialogTest, FitsTheWindowToTheLoadedPage) {
  CSize size;
  bool loaded = false, panels = true;
  Run([&](SDlgWke& d) {
    Wke().wkeFakeSetContentsSize(d.GetWebView(), 600, 400);
    Wke().wkeFakeFinish(d.GetWebView(), 1);
    PumpFor(10);
    size = WindowSize(d);
    loaded = d.IsLoaded();
    panels = d.IsLoadingShown() || d.IsErrorShown();
  });
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(panels);
  EXPECT_EQ(size, CSize(614, 414));
}

// The panel is read without any pumping, so it must already be up when the step runs. No load was
// started, hence there is no failed load to report.
TEST_F(WkeDialogTest, WithoutAnAddressShowsTheFailurePanelAtOnceAndSendsNoEvent) {
  m_services.SetAnswer("BuildPageUrl", L"");
  bool failureShown = false;
  Run([&](SDlgWke& d) { failureShown = d.IsErrorShown(); });
  EXPECT_TRUE(failureShown);
  EXPECT_EQ(FailureEvents(), 0u);
}

TEST_F(WkeDialogTest, SendsOneFailureEventPerFailedLoad) {
  Run([&](SDlgWke& d) {
    Wke().wkeFakeFail(d.GetWebView());
    PumpFor(10);
    // The dialog is told again (a DPI change) without a new load: no new event.
    SetScale(d, 125);
    PumpFor(10);
  });
  EXPECT_EQ(FailureEvents(), 1u);
}

TEST_F(WkeDialogTest, ADpiChangeDuringTheLoadIsNoFailure) {
  // Both flags start at the opposite of what is expected, so a step that never ran cannot pass.
  bool failureShown = true, loaded = false;
  Run([&](SDlgWke& d) {
    SetScale(d, 150);
    PumpFor(10);
    failureShown = d.IsErrorShown();
    Wke().wkeFakeSetContentsSize(d.GetWebView(), 300, 200);
    Wke().wkeFakeFinish(d.GetWebView(), 1);
    PumpFor(10);
    loaded = d.IsLoaded();
  });
  EXPECT_FALSE(failureShown);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(FailureEvents(), 0u);
}

TEST_F(WkeDialogTest, RetryShowsTheLoadingPanelAndWatchesTheLoadAgain) {
  m_services.SetAnswer("BuildSignedPageUrl", L"http://127.0.0.1:9/feedback");
  // Kind 7 is neither of the two named kinds and gets its address through SetUrl; retry has to
  // work for it too.
  for (int kind : {int(kWebDialogAbout), int(kWebDialogFeedback), 7}) {
    SCOPED_TRACE(kind);
    CSize size;
    bool loading = false, failureHidden = false, armed = false, failureAgain = false;
    Run([&](SDlgWke& d) {
      if (kind == 7) d.SetUrl(L"http://127.0.0.1:9/other");
      // Set before the retry so that the new load is watched with 40 ms; the 200 ms pump below is
      // then long enough for it to expire.
      SWkeWebkit::SetLoadWatchdogMs(40);
      Wke().wkeFakeFail(d.GetWebView());
      PumpFor(10);
      d.FindChildByName(L"btn_flush")->FireCommand();
      // Read straight after the click with no pump between, so retry must switch the panel and
      // refit the window before FireCommand returns.
      size = WindowSize(d);
      loading = d.IsLoadingShown();
      failureHidden = !d.IsErrorShown();
      armed = d.GetWebViewControl()->IsWatchdogArmed();
      // The page hangs again: the watchdog ends it in the failure panel.
      PumpFor(200);
      failureAgain = d.IsErrorShown();
    }, kind);
    // The limit is static and would otherwise carry over to the next kind and to later tests.
    SWkeWebkit::SetLoadWatchdogMs(0);
    EXPECT_TRUE(loading);
    EXPECT_TRUE(failureHidden);
    EXPECT_EQ(size, CSize(154, 154));
    EXPECT_TRUE(armed);
    EXPECT_TRUE(failureAgain);
  }
}

TEST_F(WkeDialogTest, ScriptFunctionsActOnTheDialogOfTheCallingPage) {
  struct Case {
    const char* what;
    const char* name;
    const wchar_t* args;
    INT_PTR code;
    std::vector<std::wstring> opened;
  };
  // The about function takes a code and an address separated by a newline. Only code 2 with an
  // http or https address opens something, and the dialog stays open, so IDCANCEL is Run's own
  // close. Code -1 closes it with IDCLOSE.
  const Case cases[] = {
    { "common close", "jsCommonTipDlg", L"x", IDCANCEL, {} },
    { "about close", "jsAboutDlgNotify", L"-1", IDCLOSE, {} },
    { "about opens an http address", "jsAboutDlgNotify", L"2\nhttps://example.test/a", IDCANCEL,
      { L"https://example.test/a" } },
    { "about opens nothing else", "jsAboutDlgNotify", L"2\nfile:///etc/passwd", IDCANCEL, {} },
    { "about ignores other codes", "jsAboutDlgNotify", L"5\nhttps://example.test/a", IDCANCEL, {} },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_opened.clear();
    const INT_PTR code = Run([&](SDlgWke& d) {
      // A non-null answer shows that the function is bound for this page, even where its arguments
      // are then ignored.
      EXPECT_NE(Wke().wkeFakeCallJs(d.GetWebView(), c.name, c.args), nullptr);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(m_opened, c.opened);
  }
}

TEST_F(WkeDialogTest, FeedbackPageGetsItsOwnFunctions) {
  m_services.SetAnswer("BuildSignedPageUrl", L"http://127.0.0.1:9/feedback");
  // Starts as non-null, so the null seen later must come from the call: the about function does
  // not exist on the feedback page.
  const wchar_t* about = L"";
  const INT_PTR code = Run([&](SDlgWke& d) {
    about = Wke().wkeFakeCallJs(d.GetWebView(), "jsAboutDlgNotify", L"-1");
    Wke().wkeFakeCallJs(d.GetWebView(), "fb_OpenUrl", L"http://example.test/b");
    // Has to be the last call, because it ends the dialog.
    Wke().wkeFakeCallJs(d.GetWebView(), "fb_close", L"");
  }, kWebDialogFeedback);
  EXPECT_EQ(about, nullptr);
  EXPECT_EQ(code, IDCLOSE);
  EXPECT_EQ(m_opened, std::vector<std::wstring>{ L"http://example.test/b" });
}

TEST_F(WkeDialogTest, CopiesTextAndAnswersTheSystemInfo) {
  std::wstring info;
  Run([&](SDlgWke& d) {
    Wke().wkeFakeCallJs(d.GetWebView(), "jsCopyTextData", L"复制 me");
    const wchar_t* answer = Wke().wkeFakeCallJs(d.GetWebView(), "jsGetSystemInfo", L"");
    // Copied while the dialog still lives, so the check after Run does not depend on memory held
    // by the engine.
    info = answer ? answer : L"(none)";
  });
  EXPECT_EQ(info, L"{\"os\":\"linux\"}");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(data)), L"复制 me");
  // The text is compared while locked; the lock is released before the clipboard is closed, since
  // the handle belongs to the clipboard.
  GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(WkeDialogTest, APageFromAnotherOriginGetsNoFunction) {
  // Only the port differs from kAboutUrl, 10 instead of 9, and that is enough to make it another
  // origin. The refused call cannot close the dialog, so the end code is IDCANCEL and not IDCLOSE.
  m_services.SetAnswer("BuildPageUrl", L"http://127.0.0.1:10/about");
  const wchar_t* answer = L"";
  const INT_PTR code = Run([&](SDlgWke& d) {
    answer = Wke().wkeFakeCallJs(d.GetWebView(), "jsAboutDlgNotify", L"-1");
  });
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(code, IDCANCEL);
}

}  // namespace
