/*
 * Finds, raises, reads, centres and re-parents windows, sends copy-data records to them and
 * reports the internet connection state. WaitForWindow polls for a window, and BringWindowToFront
 * does the activation that the other front-raising functions build on. The three centring
 * functions differ only in where the rectangle comes from and meet in CenterInRect. Nothing is
 * remembered between calls.
 */
#include "foundation/WindowHelpers.h"

#include "foundation/Charset.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kTextChars = 260;

// FindWindowW takes null as "match anything", while an empty string would be compared literally.
// The pointer is valid only as long as s lives.
const wchar_t* OrNull(const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

HWND FindWindowOptional(const std::wstring& className, const std::wstring& title) {
  return FindWindowW(OrNull(className), OrNull(title));
}

HWND WaitForWindow(const std::wstring& className, const std::wstring& title, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    // The search comes before the time check, so a timeout of 0 still looks once.
    if (HWND hwnd = FindWindowOptional(className, title)) return hwnd;
    // Unsigned difference: a wrap of the tick counter does no harm.
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(100);
  }
}

void BringWindowToFront(HWND hwnd) {
  ShowWindow(hwnd, SW_SHOW);
  if (IsIconic(hwnd)) {
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(hwnd, SW_SHOWNORMAL);
  }
  const DWORD self = GetCurrentThreadId();
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  // When this thread already owns the foreground window there is no other input queue to attach
  // to.
  if (foreground == self) {
    SetForegroundWindow(hwnd);
    return;
  }
  // Windows limits which threads may change the foreground window; sharing input state with the
  // thread that holds it lets the call below take effect.
  const BOOL attached = AttachThreadInput(self, foreground, TRUE);
  SetForegroundWindow(hwnd);
  // Undone only if it succeeded; staying attached would keep the input states of the two threads
  // tied together.
  if (attached) AttachThreadInput(self, foreground, FALSE);
}

bool WaitAndBringToFront(const std::wstring& className, const std::wstring& title, DWORD timeoutMs) {
  HWND hwnd = WaitForWindow(className, title, timeoutMs);
  if (!hwnd) return false;
  BringWindowToFront(hwnd);
  return true;
}

void BringWindowToFrontTop(HWND hwnd) {
  BringWindowToFront(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool ForceWindowForeground(HWND hwnd, HWND insertAfter, DWORD timeoutMs, const volatile uint8_t* cancel) {
  ShowWindow(hwnd, SW_RESTORE);
  ShowWindow(hwnd, SW_SHOW);
  BringWindowToFront(hwnd);
  SetWindowPos(hwnd, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // With no time to wait, the answer is the state right now, and cancel is not read.
  if (timeoutMs == 0) return GetForegroundWindow() == hwnd;
  const DWORD start = GetTickCount();
  // Only the value 1 cancels. Cancelling and running out of time both return false.
  while (!(cancel && *cancel == 1) && GetTickCount() - start < timeoutMs) {
    if (GetForegroundWindow() == hwnd) return true;
    // Activation arrives as a window-system event: let this thread see it.
    WinPumpMessages();
    Sleep(1);
  }
  return false;
}

void MinimizeAndHide(HWND hwnd) {
  ShowWindow(hwnd, SW_MINIMIZE);
  ShowWindow(hwnd, SW_HIDE);
}

std::wstring GetWindowTitle(HWND hwnd) {
  if (!hwnd) return {};
  wchar_t buf[kTextChars] = {};
  const int n = GetWindowTextW(hwnd, buf, kTextChars);
  // n excludes the terminator, so titles longer than 259 characters are cut.
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string GetWindowTitleNarrow(HWND hwnd) { return WideToNarrowStr(GetWindowTitle(hwnd)); }

std::wstring GetWindowClass(HWND hwnd) {
  if (!hwnd) return {};
  wchar_t buf[kTextChars] = {};
  const int n = GetClassNameW(hwnd, buf, kTextChars);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string GetWindowClassNarrow(HWND hwnd) { return WideToNarrowStr(GetWindowClass(hwnd)); }

std::wstring GetWindowTitleTimeout(HWND hwnd, DWORD timeoutMs) {
  wchar_t buf[kTextChars] = {};
  DWORD_PTR copied = 0;
  // A plain WM_GETTEXT could block for as long as the other window's thread is stuck; this gives
  // up after timeoutMs or when the window is hung.
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, kTextChars, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, timeoutMs,
                           &copied))
    return {};
  // The count is the reply of the window's own procedure, so it is capped to what the buffer can
  // hold.
  return std::wstring(buf, std::min<size_t>(copied, kTextChars - 1));
}

bool CenterInRect(HWND hwnd, const RECT& rect, bool async, bool force) {
  RECT cur;
  if (!GetWindowRect(hwnd, &cur)) return false;
  const int width = cur.right - cur.left;
  const int height = cur.bottom - cur.top;
  // For a rectangle from 100 to 900 and a window 300 wide: 400 + 100 - 150 = 350.
  const int x = (rect.right - rect.left) / 2 + rect.left - width / 2;
  const int y = (rect.bottom - rect.top) / 2 + rect.top - height / 2;
  // False therefore also means "already centred", not just failure.
  if (!force && x == cur.left && y == cur.top) return false;
  if (async) {
    // The request is posted to the window's own thread, so a busy window does not hold up the
    // caller. Unlike MoveWindow, this also raises the window to the top.
    SetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_ASYNCWINDOWPOS | SWP_NOSIZE);
  } else {
    MoveWindow(hwnd, x, y, width, height, TRUE);
  }
  return true;
}

bool CenterOnWindow(HWND hwnd, HWND reference, bool async, bool force) {
  RECT r;
  if (!GetWindowRect(reference, &r)) return false;
  return CenterInRect(hwnd, r, async, force);
}

bool CenterOnMonitor(HWND hwnd, bool async, bool force) {
  // A window that touches no monitor gives null here, and is not moved.
  HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL);
  if (!monitor) return false;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return false;
  // The work area leaves out the taskbar, so the window is centred in the space that remains.
  return CenterInRect(hwnd, info.rcWork, async, force);
}

HWND SetParentIfDifferent(HWND child, HWND parent) {
  if (GetParent(child) == parent) return parent;
  return SetParent(child, parent);
}

HWND SetParentWindow(HWND child, HWND parent) { return SetParent(child, parent); }

void MakeCopyDataBlock(COPYDATASTRUCT* block, CopyDataRecord* record) {
  block->dwData = 0;
  block->cbData = kCopyDataRecordSize;
  // Only the pointer is stored, so record must outlive the block.
  block->lpData = record;
}

bool SendCopyData(CopyDataRecord* record, HWND target) {
  if (!target) return false;
  COPYDATASTRUCT block;
  MakeCopyDataBlock(&block, record);
  // SendMessageW returns after the receiver has handled the message, so a block on this stack
  // lives long enough; a posted message would not allow that.
  return SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)) != 0;
}

bool IsInternetConnected(DWORD* flags) {
  DWORD state = 0;
  const bool connected = InternetGetConnectedState(&state, 0) != FALSE;
  if (flags) *flags = state;
  return connected;
}
