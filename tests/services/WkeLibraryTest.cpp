// Binding the web-view library where the real engine cannot start: the program gets the
// failing engine, says why, and its web dialog shows the failure panel.
#include "services/WkeLibrary.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>

#include "services/SDlgWke.h"
#include "webview/WebViewTestEnv.h"

namespace {

class WkeLibraryTest : public webviewtest::WebViewFixture {};

TEST_F(WkeLibraryTest, WithoutTheEnginesHelperEveryViewFailsAndTheDialogShowsItsFailurePanel) {
  ASSERT_TRUE(Wke().bound);
  EXPECT_EQ(Wke().wkeGetBackend(), WKE_BACKEND_FAKE);
  EXPECT_NE(std::wstring(Wke().wkeGetBackendError()).find(L"QtWebEngineProcess"), std::wstring::npos);
  m_services.SetAnswer("BuildPageUrl", L"http://127.0.0.1:9/about");
  SDlgWke dlg;
  dlg.SetKind(kWebDialogAbout);
  bool failed = false;
  // The failure arrives as a posted notification: poll from the dialog's loop, never block it.
  QTimer poll;
  int ticks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!::IsWindow(dlg.GetHwnd())) return;
    failed = dlg.IsErrorShown();
    if (failed || ++ticks > 100) PostMessageW(dlg.GetHwnd(), WM_CLOSE, 0, 0);
  });
  poll.start(20);
  EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
  EXPECT_TRUE(failed);
}

TEST_F(WkeLibraryTest, ALibraryOutsideAnAbsoluteFolderIsNeverLoaded) {
  // Already bound: a second start keeps the first; a relative folder is refused before that.
  EXPECT_TRUE(InitWkeLibraryAt(L"/nowhere/", WKE_BACKEND_AUTO));
  ShutdownWkeLibrary();
  EXPECT_FALSE(Wke().bound);
  EXPECT_FALSE(InitWkeLibraryAt(L"relative/", WKE_BACKEND_AUTO));
  EXPECT_FALSE(InitWkeLibraryAt(L"/nowhere/", WKE_BACKEND_AUTO));
  EXPECT_TRUE(InitWkeLibraryAt(webviewtest::ProgramFolder(), WKE_BACKEND_AUTO));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // As on a machine where the engine's helper program is missing.
  setenv("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess", 1);
  webviewtest::PrepareEnvironment();
  if (!InitWkeLibraryAt(webviewtest::ProgramFolder(), WKE_BACKEND_AUTO)) return 1;
  const int result = RUN_ALL_TESTS();
  ShutdownWkeLibrary();
  return result;
}
