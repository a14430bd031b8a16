#pragma once
// A toolkit application set up as the program's start-up does it (resources compiled into
// the test, the control-name table, the global skins, styles, colours and theme styles), on
// Qt's offscreen platform.

#include <memory>

#include <gtest/gtest.h>

#include "shell/SSouiResourceLoader.h"
#include "soui/SApplication.h"

namespace shelltest {

class ShellAppFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  SOUI::SApplication* App() { return m_app.get(); }

  std::unique_ptr<SOUI::SApplication> m_app;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;
  GlobalResourceLoaders m_loaders;
};

}  // namespace shelltest
