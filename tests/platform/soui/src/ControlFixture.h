#pragma once
// A control tree on a fake host (no native window) for the stock-control tests: builds a root
// from a layout snippet, sends mouse and key messages and records the events that reach the
// host.

#include <utility>
#include <vector>

#include "SouiTestEnv.h"
#include "support/FakeSwndContainer.h"
#include "soui/SEvents.h"
#include "soui/SWnd.h"

namespace souitest {

using FakeHost = qpxtest::FakeSwndContainer;

class ControlFixture : public AppFixture {
 protected:
  // A root of the given size holding the children of xml, laid out.
  SOUI::SWindow* Build(const char* xml, int width = 300, int height = 200) {
    m_root = qpxtest::BuildRootOn(&m_host, xml, width, height);
    return m_root;
  }
  template <class T>
  T* Find(const wchar_t* name) {
    return m_root->FindChildByName2<T>(name);
  }
  static LRESULT Mouse(SOUI::SWindow* w, UINT msg, int x, int y, WPARAM flags = 0) {
    return w->SSendMessage(msg, flags, MAKELPARAM(x, y));
  }
  // A click at a point of the control (host coordinates).
  static void Click(SOUI::SWindow* w, int x, int y) {
    Mouse(w, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(w, WM_LBUTTONUP, x, y);
  }
  static void Key(SOUI::SWindow* w, UINT vk) { w->SSendMessage(WM_KEYDOWN, vk, 1); }
  void TearDown() override {
    m_root = nullptr;
    AppFixture::TearDown();
  }

  FakeHost m_host;
  SOUI::SAutoRefPtr<SOUI::SWindow> m_root;
};

}  // namespace souitest
