/*
 * Holds the Win32 screen, monitor, icon and window-DC calls against Qt's view of the same things.
 * Metrics and DPI are compared with the primary QScreen, while icons and DCs are inspected through
 * the QImage and QPainter behind their handles. The fixture calls EnsureQtApp before each test,
 * because the screen and window calls rest on a Qt application. Handles are made and used up
 * within one test, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }
};

TEST_F(GdiTest, TheScreenIsTheMonitorWithItsLogicalDpi) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen->geometry().width());
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen->geometry().height());
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), qRound(screen->logicalDotsPerInchX()));
  ReleaseDC(nullptr, dc);

  HMONITOR m = MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(m, nullptr);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(m, &info));
  EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, screen->geometry().width());
  EXPECT_EQ(info.rcWork.bottom - info.rcWork.top, screen->availableGeometry().height());
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  // A cbSize that fits no MONITORINFO layout must be refused, even though the monitor handle is
  // valid.
  info.cbSize = 3;
  EXPECT_FALSE(GetMonitorInfoW(m, &info));
  UINT x = 0, y = 0;
  EXPECT_EQ(GetDpiForMonitor(m, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, static_cast<UINT>(qRound(screen->logicalDotsPerInchX())));

  HWND h = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"", 10, 10, 50, 50);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), m);
  EXPECT_EQ(GetDpiForWindow(h), x);
  DestroyWindow(h);
}

TEST_F(GdiTest, PointsOffEveryMonitorFollowTheDefaultFlag) {
  const POINT far{-100000, -100000};
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONULL), nullptr);
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTOPRIMARY), primary);
  // With a single monitor the nearest one is the primary, so both fallback flags give the same
  // handle here.
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONEAREST), primary);
  const RECT offscreen{-5000, -5000, -4000, -4000};
  EXPECT_EQ(MonitorFromRect(&offscreen, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(GdiTest, IconsAreIndependentCopiesOfTheirImages) {
  QImage img(48, 32, QImage::Format_ARGB32);
  img.fill(Qt::red);
  HICON icon = WinIconFromImage(img);
  ASSERT_NE(icon, nullptr);
  HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, icon);
  EXPECT_TRUE(DestroyIcon(icon));
  // The second destroy has to fail: the handle is dead even though the copy taken from it lives
  // on.
  EXPECT_FALSE(DestroyIcon(icon));
  SIZE s{};
  EXPECT_FALSE(WinGetIconSize(icon, &s));
  ASSERT_TRUE(WinGetIconSize(copy, &s));
  EXPECT_EQ(s.cx, 48);
  EXPECT_EQ(s.cy, 32);
  EXPECT_EQ(WinIconImage(copy).pixelColor(3, 3), QColor(Qt::red));
  DestroyIcon(copy);
  EXPECT_EQ(WinIconFromImage(QImage()), nullptr);
}

TEST_F(GdiTest, AWindowDcDrawsIntoTheWindowsBackBuffer) {
  HWND h = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"", 0, 0, 40, 30);
  HDC dc = GetDC(h);
  ASSERT_NE(dc, nullptr);
  ASSERT_NE(WinDCImage(dc), nullptr);
  EXPECT_EQ(WinDCImage(dc)->size(), QSize(40, 30));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 40);
  // Green is painted through one DC and read back through the next, which shows that the pixels
  // belong to the window and survive the release of the DC.
  WinDCPainter(dc)->fillRect(0, 0, 40, 30, Qt::green);
  ReleaseDC(h, dc);
  EXPECT_EQ(WinDCPainter(dc), nullptr);  // stale now
  HDC again = GetDC(h);
  EXPECT_EQ(WinDCImage(again)->pixelColor(1, 1), QColor(Qt::green));
  ReleaseDC(h, again);
  HWND messageOnly = MakeWindow(nullptr);
  EXPECT_EQ(GetDC(messageOnly), nullptr);  // a message-only window has no pixels
  DestroyWindow(messageOnly);
  DestroyWindow(h);
}

}  // namespace
