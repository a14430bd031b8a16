#pragma once
// Keyboard, mouse, focus, capture and cursors.
//
// Key and button states come from Qt (the state the program's own windows last saw; with
// no GUI application every key is up). Focus and capture are per thread, as on Windows.

#include "win/types.h"

// Virtual-key codes.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Stock cursors (MAKEINTRESOURCE values).
#define IDC_ARROW ((LPCWSTR)(ULONG_PTR)32512)
#define IDC_IBEAM ((LPCWSTR)(ULONG_PTR)32513)
#define IDC_WAIT ((LPCWSTR)(ULONG_PTR)32514)
#define IDC_CROSS ((LPCWSTR)(ULONG_PTR)32515)
#define IDC_UPARROW ((LPCWSTR)(ULONG_PTR)32516)
#define IDC_SIZENWSE ((LPCWSTR)(ULONG_PTR)32642)
#define IDC_SIZENESW ((LPCWSTR)(ULONG_PTR)32643)
#define IDC_SIZEWE ((LPCWSTR)(ULONG_PTR)32644)
#define IDC_SIZENS ((LPCWSTR)(ULONG_PTR)32645)
#define IDC_SIZEALL ((LPCWSTR)(ULONG_PTR)32646)
#define IDC_NO ((LPCWSTR)(ULONG_PTR)32648)
#define IDC_HAND ((LPCWSTR)(ULONG_PTR)32649)
#define IDC_APPSTARTING ((LPCWSTR)(ULONG_PTR)32650)
#define IDC_HELP ((LPCWSTR)(ULONG_PTR)32651)

// TrackMouseEvent.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// High bit set while the key is down; low bit is the toggle state of the lock keys.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// Stock cursors only (instance must be null); the handle needs no freeing.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Sets the cursor shape over the calling thread's windows; returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);

// Focus and activation. SetFocus returns the window that had the focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);

// Mouse capture of the calling thread. ReleaseCapture sends WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// WM_MOUSELEAVE once the pointer leaves the window (TME_LEAVE); hover is not reported.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);

UINT GetDoubleClickTime();

// The caret: one per thread, in its window's client coordinates. Nothing is drawn here (the
// toolkit's edit controls draw their own); the input method places its candidate window at
// the caret, as Windows input methods do. FALSE without a caret.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
