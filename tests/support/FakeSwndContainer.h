#pragma once
// A host for a control tree without a native window (header only; the including test links
// the toolkit): it records the events that bubble up to it, keeps the capture and focus the
// controls ask for, and lists the windowless timers that are running. BuildRootOn makes a
// laid-out control tree on it.

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "soui/SEvents.h"
#include "soui/SWnd.h"
#include "soui/SwndContainer.h"

namespace qpxtest {

class FakeSwndContainer : public SOUI::ISwndContainer {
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
  // Timers are only listed and never fire (FALSE, as a host without a window answers): tests
  // send WM_TIMER2 themselves.
  BOOL SetSwndTimer(SOUI::SWND swnd, char id, UINT) override {
    if (!HasTimer(swnd, id)) timers.emplace_back(swnd, id);
    return FALSE;
  }
  BOOL KillSwndTimer(SOUI::SWND swnd, char id) override {
    std::erase(timers, std::make_pair(swnd, id));
    return FALSE;
  }

  // How many events of that id reached the host (from the control of that name, if given).
  int Count(int id, const wchar_t* name = nullptr) const {
    int n = 0;
    for (size_t i = 0; i < events.size(); ++i) n += events[i] == id && (!name || senders[i] == name);
    return n;
  }
  bool HasTimer(SOUI::SWND swnd, char id) const {
    return std::find(timers.begin(), timers.end(), std::make_pair(swnd, id)) != timers.end();
  }
  void ClearEvents() {
    events.clear();
    senders.clear();
  }

  HWND hwnd = nullptr;
  // Ids of the events that bubbled up to the host, in order, with their senders' names.
  std::vector<int> events;
  std::vector<SOUI::SStringW> senders;
  std::vector<std::pair<SOUI::SWND, char>> timers;
  SOUI::SWND capture = 0, focus = 0;
};

// A root of the given size on host holding the children of xml, laid out.
inline SOUI::SAutoRefPtr<SOUI::SWindow> BuildRootOn(SOUI::ISwndContainer* host, const char* xml, int width, int height) {
  SOUI::SAutoRefPtr<SOUI::SWindow> root;
  root.Attach(new SOUI::SWindow);
  root->SetContainer(host);
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml)) << xml;
  root->InitFromXml(doc.first_child());
  root->Move(0, 0, width, height);
  root->UpdateChildrenPosition();
  return root;
}

}  // namespace qpxtest
