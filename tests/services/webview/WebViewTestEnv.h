#pragma once
// The web-view tests' world: a toolkit application over the program's resources, the web-view
// library bound from the program folder (fake or real engine), a private data folder, the
// fake services root, and a host window that records the load states it is posted.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/SDlgWke.h"
#include "services/ServicesModule.h"
#include "soui/SApplication.h"
#include "soui/SHostWnd.h"
#include "svclib/FakeServices.h"

namespace webviewtest {

// Called from main: the data folder, the Qt application, the library with that backend.
// False when the library cannot start with it (reason in error).
bool StartEnvironment(int backend, std::wstring& error);
// The data folder and the Qt application only; the folder the library is loaded from.
void PrepareEnvironment();
std::wstring ProgramFolder();
const std::string& DataFolder();

// Runs the UI thread's events until done() or the time is up; answers done().
bool PumpUntil(const std::function<bool()>& done, int ms);
void PumpFor(int ms);

// A host window on the web dialog's layout that keeps what the web view posts to it.
class RecordingHost : public SOUI::SHostWnd {
 public:
  RecordingHost() : SOUI::SHostWnd(SDlgWke::kLayout) {}
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD id = 0) override {
    if (uMsg == UM_WEBVIEW_LOAD_STATE) {
      states.push_back(static_cast<int>(static_cast<INT_PTR>(wParam)));
      lResult = 0;
      return TRUE;
    }
    return SOUI::SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, id);
  }
  std::vector<int> states;
};

class WebViewFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Service addresses all on this origin.
  void UseServiceOrigin(const std::wstring& base);

  std::unique_ptr<SOUI::SApplication> m_app;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;
  svcfake::FakeServices m_services;
  std::vector<std::wstring> m_opened;  // addresses sent to the browser
};

}  // namespace webviewtest
