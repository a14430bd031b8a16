/*
 * Measures the screen's DPI and keeps one process-wide percentage; reading does not store, so the
 * getter returns 100 until SetScreenDpiPercent is called.
 */
#include "shell/ScreenDpi.h"

#include <atomic>

#include "win/windows.h"

namespace {
std::atomic<int32_t> g_screenDpiPercent { 100 };
}

int32_t ReadScreenDpiPercent() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Integer division drops the fraction: 144 gives 150, 100 gives 104.
  return dpi * 100 / 96;
}

int32_t GetScreenDpiPercent() { return g_screenDpiPercent.load(); }
void SetScreenDpiPercent(int32_t percent) { g_screenDpiPercent.store(percent); }
