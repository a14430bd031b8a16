#include "UiextTestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "uiext/ToolTipFactory.h"
#include "uiext/ThemeStyle.h"

namespace uiexttest {

void AppFixture::SetUp() {
  SouiAppTest::SetUp();
  SOUI::SAutoRefPtr<SOUI::IToolTipFactory> tips;
  tips.Attach(new ToolTipFactory);
  m_app->SetToolTipFactory(tips);
}

void AppFixture::TearDown() {
  SouiAppTest::TearDown();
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
