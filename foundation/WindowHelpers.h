#pragma once
// Window helpers: finding, waiting for and raising windows (also another process's, such as
// the running instance's main window), titles and classes, centring, re-parenting, the
// program's copy-data record, and the internet-connected test.

#include <cstdint>
#include <string>

#include "win/windows.h"

// The WM_COPYDATA payload used inside the program. Its byte count in the copy-data block is
// sizeof(CopyDataRecord): wide characters are 4 bytes here, so the record is larger than
// the 536 bytes of a 2-byte-character build. It never leaves the process.
struct CopyDataRecord {
  int32_t code = 0;
  wchar_t text[260] = {};
  void* pointer = nullptr;
};

constexpr DWORD kCopyDataRecordSize = static_cast<DWORD>(sizeof(CopyDataRecord));

// The first top-level window matching both texts (an empty text matches any), or null.
HWND FindWindowOptional(const std::wstring& className, const std::wstring& title);
// Searches at once and then every 100 ms until the timeout has passed; null when not found.
// A timeout of 0 searches exactly once.
HWND WaitForWindow(const std::wstring& className, const std::wstring& title, DWORD timeoutMs);
// Shows the window (restoring it when minimised) and makes it the foreground window.
void BringWindowToFront(HWND hwnd);
bool WaitAndBringToFront(const std::wstring& className, const std::wstring& title, DWORD timeoutMs);
// BringWindowToFront, then the top of the z-order without moving or sizing.
void BringWindowToFrontTop(HWND hwnd);
// Restores, shows, raises and places the window after insertAfter, then waits until it is
// the foreground window, the timeout passes or *cancel (when given) becomes 1.
bool ForceWindowForeground(HWND hwnd, HWND insertAfter, DWORD timeoutMs, const volatile uint8_t* cancel);
void MinimizeAndHide(HWND hwnd);

// Texts of at most 259 characters (buffers of 260); empty for a null window.
std::wstring GetWindowTitle(HWND hwnd);
std::string GetWindowTitleNarrow(HWND hwnd);
std::wstring GetWindowClass(HWND hwnd);
std::string GetWindowClassNarrow(HWND hwnd);
// The title asked for with WM_GETTEXT that gives up after the timeout; empty then.
std::wstring GetWindowTitleTimeout(HWND hwnd, DWORD timeoutMs);

// Centres the window (size kept) in the rectangle; false when it is already there (unless
// force) or is no window. With async the move is flagged asynchronous and raises the window.
bool CenterInRect(HWND hwnd, const RECT& rect, bool async, bool force);
bool CenterOnWindow(HWND hwnd, HWND reference, bool async, bool force);
// Centres on the work area of the window's monitor; false when it is on no monitor.
bool CenterOnMonitor(HWND hwnd, bool async, bool force);

// Returns the parent when it already is the parent, else re-parents and returns the old one.
HWND SetParentIfDifferent(HWND child, HWND parent);
HWND SetParentWindow(HWND child, HWND parent);

void MakeCopyDataBlock(COPYDATASTRUCT* block, CopyDataRecord* record);
// Sends the record synchronously (sender 0); false for a null target or a zero answer.
bool SendCopyData(CopyDataRecord* record, HWND target);

// The system's internet-connected state; its flags go to *flags when given.
bool IsInternetConnected(DWORD* flags);
