#pragma once
// A dialog that runs a test's action once its modal loop is up (after its own initialisation).

#include <functional>
#include <string>

#include "win/windows.h"

namespace shelltest {

inline constexpr UINT kUmAct = WM_USER + 701;

template <class Dialog>
class ActingDialog : public Dialog {
 public:
  using Dialog::Dialog;
  std::function<void(ActingDialog&)> action;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    if (uMsg == kUmAct) {
      if (action) action(*this);
      return TRUE;
    }
    const BOOL handled = Dialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    if (uMsg == WM_INITDIALOG) ::PostMessageW(hWnd, kUmAct, 0, 0);
    return handled;
  }
  std::wstring Text(const wchar_t* name) { return this->FindChildByName(name)->GetWindowText().ToStdString(); }
};

}  // namespace shelltest
