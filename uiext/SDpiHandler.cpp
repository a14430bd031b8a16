/*
 * Reads a window's scale in percent, fits rectangles to a monitor's work area and compares system
 * versions. Each query has a fallback, so callers get a usable value when the system gives none:
 * 100 percent, the unchanged rectangle or a version of zeros.
 */
#include "uiext/SDpiHandler.h"

#include "win/gdi.h"
#include "win/sysinfo.h"

#include <algorithm>

namespace SOUI {

// Linux has no per-version DPI APIs to choose from: the window layer answers the window's
// DPI (the DPI of the screen it is on) directly.
int GetDpiScalePercent(HWND hwnd) {
  UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
  if (dpi == 0) {
    // Without a window the rectangle stays empty at the origin, so the monitor nearest to that
    // point supplies the DPI.
    RECT rc{};
    if (hwnd) ::GetWindowRect(hwnd, &rc);
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return 100;
    dpi = x;
  }
  return static_cast<int>(dpi * 100u / 96u);
}

RECT FitToWorkArea(const RECT& rc) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return rc;
  const RECT& work = info.rcWork;
  const LONG width = std::min(rc.right - rc.left, work.right - work.left);
  const LONG height = std::min(rc.bottom - rc.top, work.bottom - work.top);
  // The size is cut first, so the upper bound cannot fall below the lower one, which std::clamp
  // requires. In a work area from 0 to 1920, a 400 wide window at 1700 moves to 1520.
  const LONG left = std::clamp(rc.left, work.left, work.right - width);
  const LONG top = std::clamp(rc.top, work.top, work.bottom - height);
  return RECT{left, top, left + width, top + height};
}

int GetScreenDpiPercent(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(hwnd, dc);
  return dpi * 100 / 96;
}

int GetNtdllVersion(WORD* major, WORD* minor, WORD* build, WORD* revision) {
  RTL_OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (RtlGetVersion(&info) != 0) return 0;
  if (major) *major = static_cast<WORD>(info.dwMajorVersion);
  if (minor) *minor = static_cast<WORD>(info.dwMinorVersion);
  if (build) *build = static_cast<WORD>(info.dwBuildNumber);
  if (revision) *revision = 0;
  return 1;
}

bool IsVersionAtLeast(WORD major, WORD minor, WORD build) {
  WORD have[3] = {0, 0, 0};
  if (!GetNtdllVersion(&have[0], &have[1], &have[2], nullptr)) have[0] = have[1] = have[2] = 0;
  const WORD want[3] = {major, minor, build};
  for (int i = 0; i < 3; ++i) {
    // The first differing part decides: 6.3.0 meets 5.9.9 on the major number alone. Equal
    // versions pass.
    if (have[i] != want[i]) return have[i] > want[i];
  }
  return true;
}

}  // namespace SOUI
