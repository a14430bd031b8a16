// The web dialog and the web view on the real engine, with pages from the loopback server:
// a page calls the program's functions and receives adStatus from it; cookies outlive a view.
// Skips, visibly, only where the engine cannot start at all.
#include "services/SDlgWke.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "support/HttpTestServer.h"
#include "webview/WebViewTestEnv.h"
#include "win/windows.h"

namespace {

using namespace SOUI;
using webviewtest::PumpFor;
using webviewtest::PumpUntil;

std::wstring g_skipReason;

#define SKIP_WITHOUT_ENGINE() \
  if (!g_skipReason.empty()) GTEST_SKIP() << "real web engine unavailable: " << std::string(g_skipReason.begin(), g_skipReason.end())

constexpr int kLoadMs = 30000;

// A fixed-size page whose script uses the program's functions.
const char* kAboutPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>about</title>
<style>html,body{margin:0;width:480px;height:300px;overflow:hidden;font:16px sans-serif;background:#fff}
header{height:40px;background:#2F80ED;color:#fff;line-height:40px;padding-left:12px}
p{padding:12px}</style></head>
<body><header>关于 Qorvapix</header><p id="text">A page from the loopback server.</p>
<script>
  window.adStatus = function (s) { jsAboutDlgNotify(2, "http://127.0.0.1:1/status?" + encodeURIComponent(s)); };
  jsCopyTextData("copied by the page");
</script></body></html>)HTML";

class WkeBrowserTest : public webviewtest::WebViewFixture {
 protected:
  void SetUp() override {
    if (!g_skipReason.empty()) return;
    WebViewFixture::SetUp();
    qpxtest::ClearProxyEnvironment();
    m_server = std::make_unique<qpxtest::HttpTestServer>();
    m_server->Route("/about", qpxtest::HttpReply::Text(200, kAboutPage).Header("Content-Type", "text/html; charset=utf-8"));
    m_server->Route("/set", qpxtest::HttpReply::Text(200, "<html><body>set</body></html>")
                                .Header("Content-Type", "text/html")
                                .Header("Set-Cookie", "qpx_seen=yes; Max-Age=3600; Path=/"));
    m_server->Route("/check", qpxtest::HttpReply::Text(200, "<html><body>check</body></html>")
                                  .Header("Content-Type", "text/html"));
    const std::string base = m_server->BaseUrl();
    UseServiceOrigin(std::wstring(base.begin(), base.end()));
    const std::string about = m_server->Url("/about");
    m_services.SetAnswer("BuildPageUrl", std::wstring(about.begin(), about.end()));
  }
  void TearDown() override {
    if (!g_skipReason.empty()) return;
    m_server.reset();
    WebViewFixture::TearDown();
  }

  static std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

  // Saves what the window shows when QPX_WEBVIEW_SHOTS names a folder.
  // pumpMs: time for the engine to hand over its frames.
  static void Shot(HWND hwnd, const char* name, int pumpMs = 0) {
    const char* folder = std::getenv("QPX_WEBVIEW_SHOTS");
    if (!folder || !*folder) return;
    if (pumpMs) PumpFor(pumpMs);
    if (QWidget* widget = WinGetWidget(hwnd)) widget->grab().save(QDir(folder).filePath(name));
  }

  std::unique_ptr<qpxtest::HttpTestServer> m_server;
};

TEST_F(WkeBrowserTest, PageInTheDialogCallsTheProgramAndReceivesAdStatus) {
  SKIP_WITHOUT_ENGINE();
  SDlgWke dlg;
  dlg.SetKind(kWebDialogAbout);
  bool loaded = false;
  std::wstring clipboard;
  CSize size, size150;
  // The engine runs on the dialog's own loop: the steps poll from it and never block it.
  int stage = 0;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (clock.elapsed() > kLoadMs) stage = 3;
    switch (stage) {
      case 0:
        Shot(dlg.GetHwnd(), "wke-loading.png");
        stage = 1;
        return;
      case 1:
        if (dlg.IsErrorShown()) stage = 3;
        if (!dlg.IsLoaded()) return;
        loaded = true;
        size = CSize(dlg.GetWindowRect().Width(), dlg.GetWindowRect().Height());
        if (OpenClipboard(nullptr)) {
          HANDLE data = GetClipboardData(CF_UNICODETEXT);
          clipboard = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
          if (data) GlobalUnlock(data);
          CloseClipboard();
        }
        // The page's script copied its text through the program.
        if (clipboard != L"copied by the page") return;
        Shot(dlg.GetHwnd(), "wke-about.png", 300);
        stage = 5;
        {
          // At 150 % the page is laid out larger and the window refitted to it.
          const CRect rc = dlg.GetWindowRect();
          const RECT suggested { rc.left, rc.top, rc.right, rc.bottom };
          SendMessageW(dlg.GetHwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        }
        return;
      case 5:
        size150 = CSize(dlg.GetWindowRect().Width(), dlg.GetWindowRect().Height());
        if (size150.cx < 700) return;  // the page is measured again at the new zoom
        Shot(dlg.GetHwnd(), "wke-about-150.png", 300);
        // The program calls the page's adStatus; the page answers through its bound function.
        dlg.GetWebViewControl()->RunScript(L"adStatus('it\\'s \"ok\"')");
        stage = 2;
        return;
      case 2:
        if (m_opened.empty()) return;
        PostMessageW(dlg.GetHwnd(), UM_WEBDLG_COMMAND, static_cast<WPARAM>(-1), 0);
        stage = 4;
        return;
      case 3:
        PostMessageW(dlg.GetHwnd(), WM_CLOSE, 0, 0);
        stage = 4;
        return;
      default: return;
    }
  });
  poll.start(50);
  const INT_PTR code = dlg.DoModal(nullptr);
  poll.stop();
  EXPECT_TRUE(loaded);
  EXPECT_EQ(size, CSize(480 + 14, 300 + 14));
  EXPECT_EQ(size150, CSize(720 + 22, 450 + 22));
  EXPECT_EQ(clipboard, L"copied by the page");
  EXPECT_EQ(m_opened, std::vector<std::wstring>{ L"http://127.0.0.1:1/status?it's%20%22ok%22" });
  EXPECT_EQ(code, IDCLOSE);
}

TEST_F(WkeBrowserTest, AFailedLoadShowsTheFailurePanel) {
  SKIP_WITHOUT_ENGINE();
  // Port 1 on the loopback: nothing listens, the connection is refused at once.
  m_services.SetAnswer("BuildPageUrl", L"http://127.0.0.1:1/about");
  SDlgWke dlg;
  dlg.SetKind(kWebDialogAbout);
  bool failed = false;
  CSize size150;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!::IsWindow(dlg.GetHwnd())) return;
    if (!dlg.IsErrorShown() && clock.elapsed() < kLoadMs) return;
    poll.stop();
    failed = dlg.IsErrorShown();
    Shot(dlg.GetHwnd(), "wke-failure.png");
    const CRect rc = dlg.GetWindowRect();
    const RECT suggested { rc.left, rc.top, rc.right, rc.bottom };
    SendMessageW(dlg.GetHwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    size150 = CSize(dlg.GetWindowRect().Width(), dlg.GetWindowRect().Height());
    Shot(dlg.GetHwnd(), "wke-failure-150.png");
    PostMessageW(dlg.GetHwnd(), WM_CLOSE, 0, 0);
  });
  poll.start(50);
  EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
  EXPECT_TRUE(failed);
  EXPECT_EQ(size150, CSize(330, 300));
}

TEST_F(WkeBrowserTest, ACookieIsSeenByASecondViewAndByAViewMadeAfterwards) {
  SKIP_WITHOUT_ENGINE();
  auto load = [&](webviewtest::RecordingHost& host, const std::string& path) {
    SWkeWebkit* wke = host.FindChildByName2<SWkeWebkit>(L"wke_test");
    wke->SetServiceOrigins({ W(m_server->BaseUrl()) });
    host.states.clear();
    wke->SetUrl(W(m_server->Url(path)).c_str());
    return PumpUntil([&] { return !host.states.empty(); }, kLoadMs) && host.states[0] == kLoadStateLoaded;
  };
  auto cookieOfLastCheck = [&] {
    std::string cookie = "(no check)";
    for (const qpxtest::HttpRequest& r : m_server->Requests())
      if (r.Path() == "/check") cookie = r.Header("Cookie");
    return cookie;
  };
  auto first = std::make_unique<webviewtest::RecordingHost>();
  auto second = std::make_unique<webviewtest::RecordingHost>();
  ASSERT_TRUE(first->Create());
  ASSERT_TRUE(second->Create());
  // The layout's empty address loads nothing, so no stale result can pass for a later load.
  PumpFor(300);
  EXPECT_TRUE(first->states.empty());
  ASSERT_TRUE(load(*first, "/set"));
  ASSERT_TRUE(load(*second, "/check"));
  EXPECT_EQ(cookieOfLastCheck(), "qpx_seen=yes");
  // The view is made again: the cookie is still there.
  second->DestroyWindow();
  second = std::make_unique<webviewtest::RecordingHost>();
  ASSERT_TRUE(second->Create());
  m_server->ClearRequests();
  ASSERT_TRUE(load(*second, "/check"));
  EXPECT_EQ(cookieOfLastCheck(), "qpx_seen=yes");
  // And it is in the user's jar for the next run, readable by the user alone.
  const std::string jar = webviewtest::DataFolder() + "/QorvapixCvt/cookie.dat";
  ASSERT_TRUE(PumpUntil([&] { return QFileInfo(QString::fromStdString(jar)).size() > 0; }, 5000));
  struct stat st {};
  ASSERT_EQ(::stat(jar.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((jar + ".storage").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  first->DestroyWindow();
  second->DestroyWindow();
}

TEST_F(WkeBrowserTest, APageWithAnUntrustedCertificateFailsToLoad) {
  SKIP_WITHOUT_ENGINE();
  qpxtest::HttpTestServer tls(qpxtest::HttpTestServer::Mode::Tls);
  tls.Route("/page", qpxtest::HttpReply::Text(200, "<html><body>secret</body></html>").Header("Content-Type", "text/html"));
  webviewtest::RecordingHost host;
  ASSERT_TRUE(host.Create());
  SWkeWebkit* wke = host.FindChildByName2<SWkeWebkit>(L"wke_test");
  wke->SetServiceOrigins({ W(tls.BaseUrl()) });
  wke->SetUrl(W(tls.Url("/page")).c_str());
  ASSERT_TRUE(PumpUntil([&] { return !host.states.empty(); }, kLoadMs));
  EXPECT_EQ(host.states[0], kLoadStateFailed);
  EXPECT_EQ(tls.RequestCount("/page"), 0u);
  host.DestroyWindow();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The engine's own code (Chromium in Qt WebEngine) frees some objects with a smaller sized
// delete than it made them with; nothing of ours is on those paths. Only this executable.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!webviewtest::StartEnvironment(WKE_BACKEND_REAL, g_skipReason) && g_skipReason.empty())
    g_skipReason = L"the engine did not start";
  if (!g_skipReason.empty())
    std::fprintf(stderr, "SKIPPING the real web engine tests: %ls\n", g_skipReason.c_str());
  const int result = RUN_ALL_TESTS();
  ShutdownWkeLibrary();
  return result;
}
