#pragma once
// The custom-control tests: a toolkit application with the Qt render factory and the small
// resource set of res_controls/uires.idx, a control tree on a fake host, injected mouse, key and timer
// messages, and painting into an offscreen render target.

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "soui/SApplication.h"
#include "soui/SEvents.h"
#include "soui/SWnd.h"

namespace uiexttest {

class FakeHost : public SOUI::ISwndContainer {
 public:
  HWND GetHostHwnd() override { return hwnd; }
  BOOL OnFireEvent(SOUI::EventArgs& evt) override {
    events.push_back(evt.GetID());
    senders.push_back(evt.nameFrom);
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
  BOOL SetSwndTimer(SOUI::SWND swnd, char id, UINT) override {
    timers.emplace_back(swnd, id);
    return TRUE;
  }
  BOOL KillSwndTimer(SOUI::SWND swnd, char id) override {
    std::erase(timers, std::make_pair(swnd, id));
    return TRUE;
  }

  int Count(int id) const {
    int n = 0;
    for (int e : events) n += e == id;
    return n;
  }
  // Events of that id fired by the control of that name.
  int Count(int id, const wchar_t* name) const {
    int n = 0;
    for (size_t i = 0; i < events.size(); ++i) n += events[i] == id && senders[i] == name;
    return n;
  }
  bool HasTimer(SOUI::SWND swnd, char id) const {
    for (auto& t : timers)
      if (t == std::make_pair(swnd, id)) return true;
    return false;
  }

  HWND hwnd = nullptr;
  std::vector<int> events;
  std::vector<SOUI::SStringW> senders;
  std::vector<std::pair<SOUI::SWND, char>> timers;
  SOUI::SWND capture = 0, focus = 0;
};

class UiFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  SOUI::SApplication* App() { return m_app.get(); }

  // A root of the given size holding the children of xml, laid out.
  SOUI::SWindow* Build(const char* xml, int width, int height);
  template <class T>
  T* Find(const wchar_t* name) {
    return m_root->FindChildByName2<T>(name);
  }
  // Paints the whole tree (a paint lays out rows the adapter invalidated); the picture when
  // keep is true.
  SOUI::SAutoRefPtr<SOUI::IRenderTarget> Paint(int width, int height);
  static LRESULT Mouse(SOUI::SWindow* w, UINT msg, int x, int y, WPARAM flags = 0) {
    return w->SSendMessage(msg, flags, MAKELPARAM(x, y));
  }

  std::unique_ptr<SOUI::SApplication> m_app;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;
  FakeHost m_host;
  SOUI::SAutoRefPtr<SOUI::SWindow> m_root;
};

}  // namespace uiexttest
