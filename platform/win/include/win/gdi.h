#pragma once
// Screens, DPI, device contexts, painting and icons.
//
// Monitors are Qt's screens (one 1920 x 1080 screen at 96 DPI while no GUI application
// exists). Qt's own high-DPI scaling is off (WinInitGuiEnvironment), so the DPI is the
// screen's logical DPI and one pixel is one device pixel.
//
// Painting: each window with a widget keeps a back buffer (QImage, premultiplied ARGB, the
// size of the window). When Qt repaints the widget, the window procedure gets WM_PAINT; its
// BeginPaint gives an HDC whose QPainter (WinDCPainter) draws into the back buffer, clipped
// to the invalid area (rcPaint); after the procedure returns the buffer goes to the screen
// as it stands (alpha included for WS_EX_LAYERED windows). InvalidateRect schedules such a
// repaint; UpdateWindow runs it at once. GetDC(hwnd) gives the same buffer outside WM_PAINT;
// ReleaseDC then schedules the widget's repaint. GetDC(NULL) is the screen (for
// GetDeviceCaps only).

#include "win/types.h"

class QImage;
class QPainter;

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
#define CCHDEVICENAME 32

typedef struct tagMONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

typedef struct tagMONITORINFOEXW {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  WCHAR szDevice[CCHDEVICENAME];
} MONITORINFOEXW, *LPMONITORINFOEXW;

typedef enum MONITOR_DPI_TYPE { MDT_EFFECTIVE_DPI = 0, MDT_ANGULAR_DPI = 1, MDT_RAW_DPI = 2, MDT_DEFAULT = 0 } MONITOR_DPI_TYPE;

#define USER_DEFAULT_SCREEN_DPI 96

// GetDeviceCaps indexes.
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define DESKTOPHORZRES 118
#define DESKTOPVERTRES 117

// GetSystemMetrics indexes.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

#define SPI_GETWORKAREA 0x0030

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
// cbSize must be sizeof(MONITORINFO) or sizeof(MONITORINFOEXW).
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
// The screen's logical DPI in both directions, for every dpiType.
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);
// The DPI of the monitor that holds the window; 96 for an unknown window.
UINT GetDpiForWindow(HWND hwnd);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
BOOL ValidateRect(HWND hwnd, const RECT* rect);

// Icons: images behind handles. CopyIcon makes an independent handle; DestroyIcon frees one.
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);

// --- Linux layer ---

// The painter and image behind a window DC (null for the screen DC or a stale DC).
QPainter* WinDCPainter(HDC dc);
QImage* WinDCImage(HDC dc);
// An icon handle over a copy of the image (null for a null image); free with DestroyIcon.
HICON WinIconFromImage(const QImage& image);
// A copy of the icon's image (null image for an invalid handle).
QImage WinIconImage(HICON icon);
// The icon's size in pixels; FALSE for an invalid handle.
BOOL WinGetIconSize(HICON icon, SIZE* size);
