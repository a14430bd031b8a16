#include "UiextTestEnv.h"

#include "support/QtApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "soui/SComponents.h"
#include "soui/SLayoutSize.h"
#include "uiext/ToolTipFactory.h"
#include "uiext/ThemeStyle.h"

namespace uiexttest {

void AppFixture::SetUp() {
  SOUI::SAutoRefPtr<SOUI::IRenderFactory> render;
  render.Attach(SOUI::CreateQtRenderFactory());
  SOUI::SAutoRefPtr<SOUI::IImgDecoderFactory> decoder;
  decoder.Attach(SOUI::CreateQtImgDecoderFactory());
  render->SetImgDecoderFactory(decoder);
  m_app = std::make_unique<SOUI::SApplication>(render, nullptr, L"UiextTestHost");
  SOUI::SAutoRefPtr<SOUI::IToolTipFactory> tips;
  tips.Attach(new ToolTipFactory);
  m_app->SetToolTipFactory(tips);
  m_provider.Attach(new SOUI::SResProviderPE);
  m_provider->Init(0, 0);
  m_app->AddResProvider(m_provider, L"uidef:xml_init");
}

void AppFixture::TearDown() {
  m_app.reset();
  m_provider = nullptr;
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
  SOUI::SetUiThemeName(L"default");
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) { return qpxtest::PumpUntil(done, timeoutMs); }

void PumpOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace uiexttest
