/*
 * Builds and takes down the world the web-view tests run in. A main prepares the process once,
 * with the data folder, the Qt application and the library; the fixture then gives each test its
 * own application and puts the process-wide settings back afterwards. Tests wait with the pump
 * functions, which run the event loop that delivers posted messages and timers.
 */
#include "WebViewTestEnv.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <sys/stat.h>

#include "services/ServicesControls.h"
#include "services/WebAddress.h"
#include "support/SouiApp.h"
#include "soui/SGifPlayer.h"
#include "soui/SLayoutSize.h"
#include "soui/SResProvider.h"
#include "support/QtApp.h"
#include "support/TempDir.h"
#include "uiext/MgrModalDlg.h"
#include "win/window.h"

namespace webviewtest {

namespace {

// Made on first use and then shared by the whole process.
qpxtest::TempDir& Data() {
  static qpxtest::TempDir dir;
  return dir;
}

}  // namespace

std::wstring ProgramFolder() {
  const char* env = std::getenv("QPX_BIN_DIR");
  // An empty variable counts as unset.
  std::string folder = env && *env ? env : QPX_BIN_DIR_DEFAULT;
  if (folder.back() != '/') folder += '/';
  return std::wstring(folder.begin(), folder.end());
}

const std::string& DataFolder() { return Data().Path(); }

void PrepareEnvironment() {
  // Everything the views keep goes below a folder of this run.
  setenv("XDG_DATA_HOME", Data().Path().c_str(), 1);
  WinInitGuiEnvironment();
  qpxtest::EnsureQtApp();
}

bool StartEnvironment(int backend, std::wstring& error) {
  PrepareEnvironment();
  if (!InitWkeLibraryAt(ProgramFolder(), backend)) {
    error = L"the library node.so could not be loaded from " + ProgramFolder();
    return false;
  }
  // The library can be loaded and still have come up with another backend, so its own reason is
  // passed on.
  if (Wke().wkeGetBackend() != backend) {
    error = Wke().wkeGetBackendError();
    return false;
  }
  return true;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Asked once more, so a condition met in the last round still counts.
  return done();
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

void WebViewFixture::SetUp() {
  m_app = qpxtest::MakeQtSouiApp(L"WebViewTestHost");
  // As the program sets it at start-up; it also switches the dialogs' DPI handling on.
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::dp);
  // As the program registers them at start-up.
  RegisterServicesControls(m_app.get());
  m_app->TplRegisterFactory<SOUI::SGifPlayer>();
  m_app->TplRegisterFactory<SOUI::SSkinGif>();
  m_provider = qpxtest::AddCompiledResources(m_app.get());
  ServicesModule::Instance().UseRoot(&m_services);
  UseServiceOrigin(L"http://127.0.0.1:9");
  SetWebAddressOpener([this](const std::wstring& url) {
    m_opened.push_back(url);
    return true;
  });
  // The time is static and would outlast the test that set it. Zero does not disarm the watchdog:
  // tests that leave it at zero still expect it armed.
  SOUI::SWkeWebkit::SetLoadWatchdogMs(0);
}

void WebViewFixture::TearDown() {
  // The opener captures this fixture, so it must go before the fixture does.
  SetWebAddressOpener(nullptr);
  SOUI::SWkeWebkit::SetLoadWatchdogMs(0);
  ServicesModule::Instance().ResetForTests();
  m_app.reset();
  m_provider = nullptr;
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
  PumpFor(10);
}

void WebViewFixture::UseServiceOrigin(const std::wstring& base) {
  ServicesSettings settings;
  settings.webServiceUrl = base + L"/";
  settings.pageServiceUrl = base + L"/";
  settings.feedbackServiceUrl = base + L"/";
  ServicesModule::Instance().UseSettings(settings);
}

}  // namespace webviewtest
