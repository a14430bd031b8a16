#pragma once
// A toolkit application over the test resources (compiled from res/uires.idx) with the Qt
// render factory, for the duration of one test.

#include <memory>

#include <gtest/gtest.h>

#include "soui/SApplication.h"

namespace souitest {

class AppFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The application with the UI definition "uidef:xml_init" of the test resources.
  SOUI::SApplication* App() { return m_app.get(); }

  std::unique_ptr<SOUI::SApplication> m_app;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;
};

}  // namespace souitest
