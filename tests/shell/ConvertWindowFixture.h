#pragma once
// The program's main window with its pages, built by a business controller of the test's own
// (settings in a temporary folder); the conversion page is selected with the listed items.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ControllerFixture.h"
#include "ShellTestEnv.h"
#include "shell/CImgConvertMsg.h"
#include "shell/PartManager.h"
#include "shell/SMsgMain.h"
#include "win/windows.h"

namespace shelltest {

// Serves this thread's messages until done() holds or the time is up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    WinPumpMessages();
    Sleep(1);
  }
  return true;
}

class ConvertWindowFixture : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    m_controller = std::make_unique<ScopedController>();
    ASSERT_TRUE((*m_controller)->BuildMainWindow());
  }
  void TearDown() override {
    if (m_controller) {
      CBLLMain* c = m_controller->controller.get();
      c->List().CancelAll();
      PumpUntil([c] { return !c->List().HasWorkers(ImageListController::Pool::Either); });
      SMsgMain* main = c->GetMainWindow();
      m_controller.reset();  // the pages go first, while their window stands
      if (main) {
        ::DestroyWindow(main->GetHwnd());
        delete main;
      }
    }
    ShellAppFixture::TearDown();
  }
  CBLLMain* Bll() { return m_controller->controller.get(); }
  CImgConvertMsg* Page() {
    return Bll()->GetPages() ? dynamic_cast<CImgConvertMsg*>(Bll()->GetPages()->Page(kPageConvert)) : nullptr;
  }
  // Lists the paths and shows the conversion page.
  void List(const std::vector<std::wstring>& paths) {
    for (const std::wstring& p : paths) Bll()->List().GetListAdapter()->AddItem(SOUI::SStringW(p.c_str()));
    Bll()->SelectPart(kPageConvert);
  }
  template <class T = SOUI::SWindow>
  T* Ctrl(const wchar_t* name) {
    return Bll()->GetMainWindow()->FindChildByName2<T>(name);
  }

  std::unique_ptr<ScopedController> m_controller;
};

}  // namespace shelltest
