#pragma once
// The toolkit application the UI tests run on: the Qt render factory with the Qt image
// decoder, and the resources compiled into the test executable as the UI definition.
// Header only: the support library itself does not link the toolkit.

#include <memory>

#include "soui/SApplication.h"
#include "soui/SComponents.h"

namespace qpxtest {

inline std::unique_ptr<SOUI::SApplication> MakeQtSouiApp(const wchar_t* hostName) {
  SOUI::SAutoRefPtr<SOUI::IRenderFactory> render;
  render.Attach(SOUI::CreateQtRenderFactory());
  SOUI::SAutoRefPtr<SOUI::IImgDecoderFactory> decoder;
  decoder.Attach(SOUI::CreateQtImgDecoderFactory());
  render->SetImgDecoderFactory(decoder);
  return std::make_unique<SOUI::SApplication>(render, nullptr, hostName);
}

// Adds the compiled-in resources with their "uidef:xml_init"; the provider for the fixture
// to keep.
inline SOUI::SAutoRefPtr<SOUI::IResProvider> AddCompiledResources(SOUI::SApplication* app) {
  SOUI::SAutoRefPtr<SOUI::IResProvider> provider;
  provider.Attach(new SOUI::SResProviderPE);
  provider->Init(0, 0);
  app->AddResProvider(provider, L"uidef:xml_init");
  return provider;
}

}  // namespace qpxtest
