#pragma once
// The toolkit application the UI tests run on: the Qt render factory with the Qt image
// decoder, and the resources compiled into the test executable as the UI definition.
// Header only: the support library itself does not link the toolkit.

#include <memory>

#include <gtest/gtest.h>

#include "soui/SApplication.h"
#include "soui/SComponents.h"
#include "soui/SLayoutSize.h"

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

// A test with such an application for its duration; the unit goes back to px after it.
class SouiAppTest : public testing::Test {
 protected:
  explicit SouiAppTest(const wchar_t* hostName) : m_hostName(hostName) {}
  void SetUp() override {
    m_app = MakeQtSouiApp(m_hostName);
    m_provider = AddCompiledResources(m_app.get());
  }
  void TearDown() override {
    m_app.reset();
    m_provider = nullptr;
    SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
  }
  SOUI::SApplication* App() { return m_app.get(); }

  std::unique_ptr<SOUI::SApplication> m_app;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;

 private:
  const wchar_t* m_hostName;
};

}  // namespace qpxtest
