#pragma once
// A toolkit application over the controls' test resources, with the program's controls
// registered under their element names, for the duration of one test.

#include <memory>

#include <gtest/gtest.h>

#include "soui/SApplication.h"
#include "soui/SComboBase.h"
#include "soui/SHostWnd.h"

namespace uiexttest {

class CtrlFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  SOUI::SApplication* App() { return m_app.get(); }
  // A root of the given size holding the children of xml, laid out, on a host window.
  SOUI::SWindow* Build(const char* xml, int width = 300, int height = 200);
  // The host of LAYOUT:CTRL_HOST (combos, edits) and a named control of it.
  template <class T>
  T* HostCtrl(const wchar_t* name) {
    if (!m_host) {
      m_host = std::make_unique<SOUI::SHostWnd>(L"LAYOUT:CTRL_HOST");
      EXPECT_TRUE(m_host->Create());
      m_host->UpdateLayout();
    }
    return m_host->GetRoot()->FindChildByName2<T>(name);
  }
  // The screen rectangle of a window handle.
  static SOUI::CRect ScreenRect(HWND hwnd) {
    SOUI::CRect rc;
    ::GetWindowRect(hwnd, &rc);
    return rc;
  }
  // A control's rectangle on the screen.
  SOUI::CRect ScreenRect(SOUI::SWindow* w) const {
    POINT origin{0, 0};
    ::ClientToScreen(m_host->GetHwnd(), &origin);
    SOUI::CRect rc = w->GetWindowRect();
    rc.OffsetRect(origin.x, origin.y);
    return rc;
  }
  // Opens the combo's drop-down: its screen rectangle (empty when it did not open).
  static SOUI::CRect OpenDropDown(SOUI::SComboBase* combo) {
    combo->DropDown();
    EXPECT_TRUE(combo->IsDropDownOpen());
    return combo->IsDropDownOpen() ? ScreenRect(combo->GetDropDownWnd()->GetHwnd()) : SOUI::CRect();
  }
  static void CloseDropDown(SOUI::SComboBase* combo) {
    if (combo->IsDropDownOpen()) combo->GetDropDownWnd()->EndDropDown();
  }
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
