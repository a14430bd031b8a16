#pragma once
// A toolkit application over the controls' test resources, with the program's controls
// registered under their element names, for the duration of one test.

#include <memory>

#include <gtest/gtest.h>

#include "soui/SApplication.h"
#include "soui/SHostWnd.h"

namespace uiexttest {

// Registers every control of the library with the application.
void RegisterControls(SOUI::SApplication* app);

class CtrlFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  SOUI::SApplication* App() { return m_app.get(); }
  // A root of the given size holding the children of xml, laid out, on a host window.
  SOUI::SWindow* Build(const char* xml, int width = 300, int height = 200);
  // A control of class T (a test subclass, say) made from xml, as the last child of parent.
  template <class T>
  T* Add(SOUI::SWindow* parent, const char* xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml));
    auto* w = new T;
    parent->InsertChild(w);
    w->InitFromXml(doc.first_child());
    parent->UpdateChildrenPosition();
    return w;
  }
  // Runs the posted messages and timers for a moment.
  static void Pump();
  static void Mouse(SOUI::SWindow* w, UINT msg, int x, int y, WPARAM flags = 0) {
    w->SSendMessage(msg, flags, MAKELPARAM(x, y));
  }

  std::unique_ptr<SOUI::SApplication> m_app;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_mem;
  std::unique_ptr<SOUI::SHostWnd> m_host;
};

}  // namespace uiexttest
