#include "SouiTestEnv.h"

#include "soui/SComponents.h"
#include "soui/SLayoutSize.h"

namespace souitest {

void AppFixture::SetUp() {
  SOUI::SAutoRefPtr<SOUI::IRenderFactory> render;
  render.Attach(SOUI::CreateQtRenderFactory());
  SOUI::SAutoRefPtr<SOUI::IImgDecoderFactory> decoder;
  decoder.Attach(SOUI::CreateQtImgDecoderFactory());
  render->SetImgDecoderFactory(decoder);
  m_app = std::make_unique<SOUI::SApplication>(render, nullptr, L"SoUiTestHost");
  m_provider.Attach(new SOUI::SResProviderPE);
  m_provider->Init(0, 0);
  m_app->AddResProvider(m_provider, L"uidef:xml_init");
}

void AppFixture::TearDown() {
  m_app.reset();
  m_provider = nullptr;
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
}

}  // namespace souitest
