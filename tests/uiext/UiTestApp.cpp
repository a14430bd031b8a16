/*
 * Builds a control tree on a fake host and paints it into an offscreen target. Build comes before
 * Paint, which uses the stored root.
 */
#include "UiTestApp.h"

namespace uiexttest {

void UiFixture::TearDown() {
  // The tree gets WM_DESTROY while the application still exists.
  if (m_root) m_root->SSendMessage(WM_DESTROY);
  m_root = nullptr;
  AppFixture::TearDown();
}

SOUI::SWindow* UiFixture::Build(const char* xml, int width, int height) {
  m_root = qpxtest::BuildRootOn(&m_host, xml, width, height);
  return m_root;
}

SOUI::SAutoRefPtr<SOUI::IRenderTarget> UiFixture::Paint(int width, int height) {
  SOUI::SAutoRefPtr<SOUI::IRenderTarget> rt;
  m_app->GetRenderFactory()->CreateRenderTarget(&rt, width, height);
  rt->BeginDraw();
  rt->FillSolidRect(SOUI::CRect(0, 0, width, height), RGBA(255, 255, 255, 255));
  m_root->RedrawRegion(rt, SOUI::CRect(0, 0, width, height));
  rt->EndDraw();
  return rt;
}

}  // namespace uiexttest
