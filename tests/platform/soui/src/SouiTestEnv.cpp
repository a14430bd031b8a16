/*
 * Gives a test its toolkit application and resources, then drops both and puts the toolkit's
 * static default unit back to px.
 */
#include "SouiTestEnv.h"

#include "support/SouiApp.h"
#include "soui/SLayoutSize.h"

namespace souitest {

void AppFixture::SetUp() {
  m_app = qpxtest::MakeQtSouiApp(L"SoUiTestHost");
  m_provider = qpxtest::AddCompiledResources(m_app.get());
}

void AppFixture::TearDown() {
  m_app.reset();
  m_provider = nullptr;
  SOUI::SLayoutSize::setDefUnit(SOUI::SLayoutSize::px);
}

}  // namespace souitest
