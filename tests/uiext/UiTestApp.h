#pragma once
// The custom-control tests: the library's test application (UiextTestEnv) over the small
// resource set of ctrlres/uires.idx, a control tree on a fake host, injected mouse, key
// and timer messages, and painting into an offscreen render target.

#include "UiextTestEnv.h"
#include "soui/SWnd.h"
#include "support/FakeSwndContainer.h"

namespace uiexttest {

class UiFixture : public AppFixture {
 protected:
  void TearDown() override;

  // A root of the given size holding the children of xml, laid out.
  SOUI::SWindow* Build(const char* xml, int width, int height);
  template <class T>
  T* Find(const wchar_t* name) {
    return m_root->FindChildByName2<T>(name);
  }
  // Paints the whole tree over white (a paint lays out the rows an adapter invalidated).
  SOUI::SAutoRefPtr<SOUI::IRenderTarget> Paint(int width, int height);
  static LRESULT Mouse(SOUI::SWindow* w, UINT msg, int x, int y, WPARAM flags = 0) {
    return w->SSendMessage(msg, flags, MAKELPARAM(x, y));
  }

  qpxtest::FakeSwndContainer m_host;
  SOUI::SAutoRefPtr<SOUI::SWindow> m_root;
};

}  // namespace uiexttest
