#pragma once
// A control tree on a fake host (no native window) for the stock-control tests: builds a root
// from a layout snippet, sends mouse and key messages and records the events that reach the
// host.

#include <utility>
#include <vector>

#include "SouiTestEnv.h"
#include "soui/SEvents.h"
#include "soui/SWnd.h"

namespace souitest {

class FakeHost : public SOUI::ISwndContainer {
 public:
  HWND GetHostHwnd() override { return nullptr; }
  BOOL OnFireEvent(SOUI::EventArgs& evt) override {
    events.push_back(evt.GetID());
    return FALSE;
  }
  SOUI::SWND OnSetSwndCapture(SOUI::SWND swnd) override { return std::exchange(capture, swnd); }
  BOOL OnReleaseSwndCapture() override {
    capture = 0;
    return TRUE;
  }
  SOUI::SWND OnGetSwndCapture() override { return capture; }
  SOUI::SWND GetFocus() override { return focus; }
  void OnSetSwndFocus(SOUI::SWND swnd) override { focus = swnd; }
  SOUI::SWND GetHover() override { return 0; }
  void OnRedraw(const SOUI::CRect&) override {}
  void OnRelayout() override {}
  BOOL IsTranslucent() const override { return FALSE; }
  int GetScale() const override { return 100; }
  SOUI::SStringW GetTranslatorContext() const override { return L""; }
  SOUI::IAcceleratorMgr* GetAcceleratorMgr() override { return nullptr; }
  SOUI::SMessageLoop* GetMsgLoop() override { return nullptr; }
  BOOL SetSwndTimer(SOUI::SWND, char, UINT) override { return FALSE; }
  BOOL KillSwndTimer(SOUI::SWND, char) override { return FALSE; }

  // How many events of that id reached the host.
  int Count(int id) const {
    int n = 0;
    for (int e : events) n += e == id;
    return n;
  }

  // Ids of the events that bubbled up to the host, in order.
  std::vector<int> events;
  SOUI::SWND capture = 0, focus = 0;
};

class ControlFixture : public AppFixture {
 protected:
  // A root of the given size holding the children of xml, laid out.
  SOUI::SWindow* Build(const char* xml, int width = 300, int height = 200) {
    m_root.Attach(new SOUI::SWindow);
    m_root->SetContainer(&m_host);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml));
    m_root->InitFromXml(doc.first_child());
    m_root->Move(0, 0, width, height);
    m_root->UpdateChildrenPosition();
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
