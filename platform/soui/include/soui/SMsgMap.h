#pragma once
// Message maps for windowless controls and host windows, with the handled flag: the flag is
// TRUE before each handler runs; a handler that clears it (SetMsgHandled(FALSE)) lets the
// message go on to the next entry and finally to the base class. The flag of an outer message
// is kept when a handler sends another message.
//
// Controls:  SOUI_MSG_MAP_BEGIN() ... entries ... SOUI_MSG_MAP_END()
// Hosts:     BEGIN_MSG_MAP_EX(theClass) ... entries ... CHAIN_MSG_MAP(base) END_MSG_MAP()
// Entries work in both; they see uMsg, wParam, lParam and lResult.

#include "win/windows.h"

#include "soui/SRect.h"

namespace SOUI {
struct IRenderTarget;
}

// The windowless timer message (wParam: the timer id) and the tree-wide messages.
#define WM_TIMER2 6456
#define UM_SETSCALE 2024
#define UM_SETLANGUAGE 2025
#define UM_SETCOLORIZE 2026

// Runs one handler with the flag raised; returns from the map when the handler kept it.
#define SOUI_RUN_HANDLER(call)                 \
  {                                            \
    BOOL __saved = IsMsgHandled();             \
    SetMsgHandled(TRUE);                       \
    call;                                      \
    BOOL __handled = IsMsgHandled();           \
    SetMsgHandled(__saved);                    \
    if (__handled) return TRUE;                \
  }

#define SOUI_MSG_MAP_BEGIN()                                                                  \
 protected:                                                                                   \
  BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override { \
    (void)wParam;                                                                             \
    (void)lParam;

#define SOUI_MSG_MAP_END()                                               \
  return __baseCls::ProcessSwndMessage(uMsg, wParam, lParam, lResult);   \
  }

// For the base of the chain: no base map to go on to.
#define SOUI_MSG_MAP_END_BASE() \
  return FALSE;                 \
  }

#define BEGIN_MSG_MAP_EX(theClass)                                                                  \
 public:                                                                                            \
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,  \
                            DWORD dwMsgMapID = 0) override {                                        \
    (void)hWnd;                                                                                     \
    (void)wParam;                                                                                   \
    (void)lParam;                                                                                   \
    if (dwMsgMapID != 0) return FALSE;

#define END_MSG_MAP() \
  return FALSE;       \
  }

#define CHAIN_MSG_MAP(theChainClass)                                                        \
  if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID)) \
    return TRUE;

#define CHAIN_MSG_MAP_MEMBER(member)                                                  \
  if ((member).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID)) \
    return TRUE;

// LRESULT func(UINT uMsg, WPARAM wParam, LPARAM lParam)
#define MESSAGE_HANDLER_EX(msg, func) \
  if (uMsg == (msg)) SOUI_RUN_HANDLER(lResult = func(uMsg, wParam, lParam))

#define MESSAGE_RANGE_HANDLER_EX(first, last, func) \
  if (uMsg >= (first) && uMsg <= (last)) SOUI_RUN_HANDLER(lResult = func(uMsg, wParam, lParam))

// LRESULT func(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
#define MESSAGE_HANDLER(msg, func)                                  \
  if (uMsg == (msg)) {                                              \
    BOOL bHandled = TRUE;                                           \
    lResult = func(uMsg, wParam, lParam, bHandled);                 \
    if (bHandled) return TRUE;                                      \
  }

#define SOUI_PT_LPARAM CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))

// int OnCreate(LPVOID)  (controls: the layout node; hosts: the CREATESTRUCTW)
#define MSG_WM_CREATE(func) \
  if (uMsg == WM_CREATE) SOUI_RUN_HANDLER(lResult = (LRESULT)func((LPVOID)lParam))
#define MSG_WM_DESTROY(func) \
  if (uMsg == WM_DESTROY) SOUI_RUN_HANDLER(func(); lResult = 0)
#define MSG_WM_CLOSE(func) \
  if (uMsg == WM_CLOSE) SOUI_RUN_HANDLER(func(); lResult = 0)
// BOOL OnInitDialog(HWND focus, LPARAM)
#define MSG_WM_INITDIALOG(func) \
  if (uMsg == WM_INITDIALOG) SOUI_RUN_HANDLER(lResult = (LRESULT)func((HWND)wParam, lParam))
// void OnPaint(IRenderTarget*) for controls; void OnPaint(HDC) for hosts
#define MSG_WM_PAINT_EX(func) \
  if (uMsg == WM_PAINT) SOUI_RUN_HANDLER(func((::SOUI::IRenderTarget*)wParam); lResult = 0)
#define MSG_WM_ERASEBKGND_EX(func) \
  if (uMsg == WM_ERASEBKGND) SOUI_RUN_HANDLER(lResult = (LRESULT)func((::SOUI::IRenderTarget*)wParam))
#define MSG_WM_NCPAINT_EX(func) \
  if (uMsg == WM_NCPAINT) SOUI_RUN_HANDLER(func((::SOUI::IRenderTarget*)wParam); lResult = 0)
#define MSG_WM_PAINT(func) \
  if (uMsg == WM_PAINT) SOUI_RUN_HANDLER(func((HDC)wParam); lResult = 0)
// void OnSize(UINT type, CSize)
#define MSG_WM_SIZE(func) \
  if (uMsg == WM_SIZE) SOUI_RUN_HANDLER(func((UINT)wParam, CSize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); lResult = 0)
#define MSG_WM_MOVE(func) \
  if (uMsg == WM_MOVE) SOUI_RUN_HANDLER(func(SOUI_PT_LPARAM); lResult = 0)
// void OnTimer(UINT_PTR id) for hosts; void OnTimer(char id) for windowless timers
#define MSG_WM_TIMER(func) \
  if (uMsg == WM_TIMER) SOUI_RUN_HANDLER(func((UINT_PTR)wParam); lResult = 0)
#define MSG_WM_TIMER_EX(func) \
  if (uMsg == WM_TIMER2) SOUI_RUN_HANDLER(func((char)wParam); lResult = 0)
// Mouse: void func(UINT flags, CPoint pt); points in host client coordinates.
#define SOUI_MOUSE_ENTRY(msg, func) \
  if (uMsg == (msg)) SOUI_RUN_HANDLER(func((UINT)wParam, SOUI_PT_LPARAM); lResult = 0)
#define MSG_WM_MOUSEMOVE(func) SOUI_MOUSE_ENTRY(WM_MOUSEMOVE, func)
#define MSG_WM_LBUTTONDOWN(func) SOUI_MOUSE_ENTRY(WM_LBUTTONDOWN, func)
#define MSG_WM_LBUTTONUP(func) SOUI_MOUSE_ENTRY(WM_LBUTTONUP, func)
#define MSG_WM_LBUTTONDBLCLK(func) SOUI_MOUSE_ENTRY(WM_LBUTTONDBLCLK, func)
#define MSG_WM_RBUTTONDOWN(func) SOUI_MOUSE_ENTRY(WM_RBUTTONDOWN, func)
#define MSG_WM_RBUTTONUP(func) SOUI_MOUSE_ENTRY(WM_RBUTTONUP, func)
#define MSG_WM_RBUTTONDBLCLK(func) SOUI_MOUSE_ENTRY(WM_RBUTTONDBLCLK, func)
#define MSG_WM_MBUTTONDOWN(func) SOUI_MOUSE_ENTRY(WM_MBUTTONDOWN, func)
#define MSG_WM_MBUTTONUP(func) SOUI_MOUSE_ENTRY(WM_MBUTTONUP, func)
#define MSG_WM_MOUSEHOVER(func) SOUI_MOUSE_ENTRY(WM_MOUSEHOVER, func)
#define MSG_WM_MOUSELEAVE(func) \
  if (uMsg == WM_MOUSELEAVE) SOUI_RUN_HANDLER(func(); lResult = 0)
// BOOL OnMouseWheel(UINT flags, short delta, CPoint pt)
#define MSG_WM_MOUSEWHEEL(func)                                                                          \
  if (uMsg == WM_MOUSEWHEEL)                                                                             \
  SOUI_RUN_HANDLER(lResult = (LRESULT)func((UINT)LOWORD(wParam), (short)HIWORD(wParam), SOUI_PT_LPARAM))
// void func(UINT nChar, UINT nRepCnt, UINT nFlags)
#define SOUI_KEY_ENTRY(msg, func)                                                                     \
  if (uMsg == (msg))                                                                                  \
  SOUI_RUN_HANDLER(func((UINT)wParam, (UINT)(lParam & 0xFFFF), (UINT)((lParam & 0xFFFF0000) >> 16)); \
                   lResult = 0)
#define MSG_WM_KEYDOWN(func) SOUI_KEY_ENTRY(WM_KEYDOWN, func)
#define MSG_WM_KEYUP(func) SOUI_KEY_ENTRY(WM_KEYUP, func)
#define MSG_WM_CHAR(func) SOUI_KEY_ENTRY(WM_CHAR, func)
#define MSG_WM_SYSKEYDOWN(func) SOUI_KEY_ENTRY(WM_SYSKEYDOWN, func)
// Controls: void func(SWND other); hosts: void func(HWND other)
#define MSG_WM_SETFOCUS_EX(func) \
  if (uMsg == WM_SETFOCUS) SOUI_RUN_HANDLER(func((::SOUI::SWND)wParam); lResult = 0)
#define MSG_WM_KILLFOCUS_EX(func) \
  if (uMsg == WM_KILLFOCUS) SOUI_RUN_HANDLER(func((::SOUI::SWND)wParam); lResult = 0)
#define MSG_WM_SETFOCUS(func) \
  if (uMsg == WM_SETFOCUS) SOUI_RUN_HANDLER(func((HWND)wParam); lResult = 0)
#define MSG_WM_KILLFOCUS(func) \
  if (uMsg == WM_KILLFOCUS) SOUI_RUN_HANDLER(func((HWND)wParam); lResult = 0)
// void OnShowWindow(BOOL show, UINT status)
#define MSG_WM_SHOWWINDOW(func) \
  if (uMsg == WM_SHOWWINDOW) SOUI_RUN_HANDLER(func((BOOL)wParam, (UINT)lParam); lResult = 0)
#define MSG_WM_ENABLE(func) \
  if (uMsg == WM_ENABLE) SOUI_RUN_HANDLER(func((BOOL)wParam); lResult = 0)
// void OnCommand(UINT notifyCode, int id, HWND ctrl)
#define MSG_WM_COMMAND(func) \
  if (uMsg == WM_COMMAND) SOUI_RUN_HANDLER(func((UINT)HIWORD(wParam), (int)LOWORD(wParam), (HWND)lParam); lResult = 0)
// void OnSysCommand(UINT id, CPoint)
#define MSG_WM_SYSCOMMAND(func) \
  if (uMsg == WM_SYSCOMMAND) SOUI_RUN_HANDLER(func((UINT)wParam, SOUI_PT_LPARAM); lResult = 0)
#define MSG_WM_GETMINMAXINFO(func) \
  if (uMsg == WM_GETMINMAXINFO) SOUI_RUN_HANDLER(func((LPMINMAXINFO)lParam); lResult = 0)
#define MSG_WM_ACTIVATE(func) \
  if (uMsg == WM_ACTIVATE) SOUI_RUN_HANDLER(func((UINT)LOWORD(wParam), (BOOL)HIWORD(wParam), (HWND)lParam); lResult = 0)
// BOOL OnCopyData(HWND from, PCOPYDATASTRUCT)
#define MSG_WM_COPYDATA(func) \
  if (uMsg == WM_COPYDATA) SOUI_RUN_HANDLER(lResult = (LRESULT)func((HWND)wParam, (PCOPYDATASTRUCT)lParam))
// UINT OnGetDlgCode()
#define MSG_WM_GETDLGCODE(func) \
  if (uMsg == WM_GETDLGCODE) SOUI_RUN_HANDLER(lResult = (LRESULT)func())
#define MSG_WM_DISPLAYCHANGE(func) \
  if (uMsg == WM_DISPLAYCHANGE) SOUI_RUN_HANDLER(func((UINT)wParam, CSize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); lResult = 0)
// HRESULT OnSetScale(UINT, WPARAM scale, LPARAM) style handlers: use MESSAGE_HANDLER_EX.

// Native child controls do not exist in this toolkit: reflecting their notifications back to
// them is a no-op entry, kept so that message maps read as they do on Windows.
#define REFLECT_NOTIFICATIONS_EX()
