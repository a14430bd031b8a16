#pragma once
// A window-procedure hook made of callables: `before` handlers run as the subclassing
// objects' do, `after` handlers see each message once its result is known. UI thread only.

#include "uiext/WndProcChain.h"
#include "win/windows.h"

class WndProcHook {
 public:
  WndProcHook() = default;
  ~WndProcHook();
  WndProcHook(const WndProcHook&) = delete;
  WndProcHook& operator=(const WndProcHook&) = delete;

  // `before` runs as a CqHookWndProc handler; `after` runs once the result is known and does
  // not change it (a 0 from an after-callable stops the remaining after-callables).
  int Hook(HWND hwnd, HookHandler before, HookHandler after);
  void Unhook();
  HWND GetHookedWnd() const { return m_hwnd; }

  static LRESULT CALLBACK SharedWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  HWND m_hwnd { nullptr };
};
