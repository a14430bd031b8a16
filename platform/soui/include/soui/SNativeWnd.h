#pragma once
// A native window owned by an object: its window procedure calls the object's message map
// (ProcessWindowMessage); what the map does not handle goes to DefWindowProcW. After the last
// message (WM_NCDESTROY) the object's OnFinalMessage runs, once no handler of the object is
// running any more: a handler that destroys its own window (and so, through OnFinalMessage,
// maybe the object) returns into a live object.

#include "soui/SMsgMap.h"
#include "soui/SRect.h"
#include "soui/SString.h"
#include "win/windows.h"

namespace SOUI {

class SNativeWnd {
 public:
  SNativeWnd() = default;
  virtual ~SNativeWnd();
  SNativeWnd(const SNativeWnd&) = delete;
  SNativeWnd& operator=(const SNativeWnd&) = delete;

  // The window of the application's host class; null when creation fails.
  HWND CreateNative(const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                    HWND parent, LPVOID param = nullptr);
  HWND GetHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // The object of a window made by CreateNative, or null.
  static SNativeWnd* FromHwnd(HWND hwnd);

  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID = 0);
  virtual void OnFinalMessage(HWND hWnd) {}
  BOOL IsMsgHandled() const { return m_bMsgHandled; }
  void SetMsgHandled(BOOL handled) { m_bMsgHandled = handled; }

  BOOL DestroyWindow();
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
  }
  BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
  CRect GetClientRect() const;
  CRect GetWindowRect() const;
  // Centres the window on parent (or its owner, else the screen's work area).
  BOOL CenterWindow(HWND parent = nullptr);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessageW(m_hWnd, msg, wParam, lParam); }
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessageW(m_hWnd, msg, wParam, lParam); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  BOOL SetWindowText(const wchar_t* text) { return ::SetWindowTextW(m_hWnd, text); }
  BOOL Invalidate() { return ::InvalidateRect(m_hWnd, nullptr, FALSE); }

 protected:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // Keeps the object alive while code of it runs that may destroy the window: a final message
  // arriving meanwhile runs OnFinalMessage when the last guard ends.
  class KeepAlive {
   public:
    explicit KeepAlive(SNativeWnd* wnd) : m_wnd(wnd) { ++wnd->m_busy; }
    ~KeepAlive();
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

   private:
    SNativeWnd* m_wnd;
  };

  HWND m_hWnd = nullptr;
  BOOL m_bMsgHandled = FALSE;

 private:
  int m_busy = 0;                 // running KeepAlive guards
  HWND m_finalHwnd = nullptr;     // the window whose final message waits for them
  bool m_finalPending = false;
};

}  // namespace SOUI
