#include "UiextTestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "support/SouiApp.h"
#include "soui/SLayoutSize.h"
#include "uiext/ToolTipFactory.h"
#include "uiext/ThemeStyle.h"

namespace uiexttest {

void AppFixture::SetUp() {
  m_app = qpxtest::MakeQtSouiApp(L"UiextTestHost");
  SOUI::SAutoRefPtr<SOUI::IToolTipFactory> tips;
  tips.Attach(new ToolTipFactory);
  m_app->SetToolTipFactory(tips);
  m_provider = qpxtest::AddCompiledResources(m_app.get());
}

void AppFixture::TearDown() {
  m_app.reset();
  m_provider = nullptr;
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
  SOUI::SetUiThemeName(L"default");
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

void PumpOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace uiexttest
