/*
 * Extends the application fixture with the tooltip factory and wraps the Qt event loop for the
 * tests.
 */
#include "UiextTestEnv.h"

#include "support/QtApp.h"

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
  // The theme name outlives the application, so it is reset here to keep one test from affecting
  // the next.
  SOUI::SetUiThemeName(L"default");
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) { return qpxtest::PumpUntil(done, timeoutMs); }

void PumpOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace uiexttest
