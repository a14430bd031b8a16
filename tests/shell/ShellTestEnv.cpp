/*
 * Builds the toolkit application afresh for each test of the fixture and takes it down again,
 * including the process-wide settings it changed.
 */
#include "ShellTestEnv.h"

#include "shell/CBLLMain.h"
#include "shell/ControlNameTable.h"
#include "shell/ShellSystem.h"
#include "soui/SComponents.h"
#include "soui/SLayoutSize.h"
#include "uiext/ThemeStyle.h"
#include "uiext/ToolTipFactory.h"

namespace shelltest {

void ShellAppFixture::SetUp() {
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::dp);
  SOUI::SAutoRefPtr<SOUI::IRenderFactory> render;
  // Attach takes over the reference the factory was created with; a plain assignment would add one
  // that nobody releases.
  render.Attach(SOUI::CreateQtRenderFactory());
  SOUI::SAutoRefPtr<SOUI::IImgDecoderFactory> decoder;
  decoder.Attach(SOUI::CreateQtImgDecoderFactory());
  render->SetImgDecoderFactory(decoder);
  m_app = std::make_unique<SOUI::SApplication>(render, nullptr, L"ShellTestHost", SOUI::SObjectDefaultRegister(), FALSE);
  CBLLMain::System().RegisterControlFactories(*m_app);
  SOUI::SAutoRefPtr<SOUI::IToolTipFactory> tips;
  tips.Attach(new ToolTipFactory);
  m_app->SetToolTipFactory(tips);
  m_provider.Attach(new SOUI::SResProviderPE);
  m_provider->Init(0, 0);
  m_app->InitXmlNamedID(ControlNameTable, kControlNameCount, TRUE);
  m_app->AddResProvider(m_provider, L"uidef:xml_init");
  LoadGlobalUiResources(m_loaders, nullptr, L"default");
}

void ShellAppFixture::TearDown() {
  // The loaders take their providers out of the application, so it must still exist here.
  m_loaders.Release();
  m_app.reset();
  m_provider = nullptr;
  // The default unit and the theme name outlive the application object, so they are put back for
  // the next test.
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
  SOUI::SetUiThemeName(L"default");
}

}  // namespace shelltest
