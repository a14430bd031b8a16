#pragma once
// Several objects subclassing one native window: the first hook installs a shared window
// procedure that runs every object's handler (in object-pointer order) and then the window's
// previous procedure; the last hook removed puts that procedure back. UI thread only.

#include "uiext/WndProcChain.h"
#include "win/windows.h"

class CqHookWndProc {
 public:
  CqHookWndProc() = default;
  explicit CqHookWndProc(HWND hwnd);
  virtual ~CqHookWndProc();
  CqHookWndProc(const CqHookWndProc&) = delete;
  CqHookWndProc& operator=(const CqHookWndProc&) = delete;

  // 0 on success; -1 when the window is not a window or this object already hooks one.
  int Hook(HWND hwnd);
  int Unhook();
  HWND GetHookedWnd() const { return m_hwnd; }

  static LRESULT CALLBACK SharedWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  // 0 stops the message (result 0); 1 passes it on; anything else, when returned by the last
  // handler, becomes the message's result without the previous procedure running.
  virtual LRESULT HookWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return 1; }

 private:
  HWND m_hwnd { nullptr };
};
