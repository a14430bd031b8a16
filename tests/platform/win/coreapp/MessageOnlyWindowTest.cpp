// Message-only windows, sends, posts and timers with nothing but a Qt core application, as
// the conversion core's threads use them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>
#include <thread>

#include "../TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

constexpr UINT kResult = WM_USER + 227;
constexpr UINT kIdle = WM_USER + 932;

TEST(MessageOnlyWindow, WorkersSendAndPostToItWithoutAGuiApplication) {
  // main creates just a core application, so the cast gives null; with a GUI application the rest
  // of this test would prove nothing.
  ASSERT_EQ(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
  std::atomic<int> results{0};
  int idleNotices = 0;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == kResult) {
      delete reinterpret_cast<int*>(w);  // the receiver frees the record
      return ++results;
    }
    if (msg == kIdle) {
      ++idleNotices;
      PostQuitMessage(0);
      return 0;
    }
    return std::nullopt;
  });
  ASSERT_NE(hwnd, nullptr);
  std::thread worker([hwnd] {
    // Each send hands over a heap int and waits until the window's thread has handled it, so the
    // ten records are taken one after another.
    for (int i = 0; i < 10; ++i) SendMessageW(hwnd, kResult, reinterpret_cast<WPARAM>(new int(i)), 0);
    // Posted after the tenth send has returned, so the quit it triggers can't overtake a result.
    PostMessageW(hwnd, kIdle, 0, 0);
  });
  EXPECT_EQ(WinRunMessageLoop(), 0);
  worker.join();
  EXPECT_EQ(results.load(), 10);
  EXPECT_EQ(idleNotices, 1);
  DestroyWindow(hwnd);
}

TEST(MessageOnlyWindow, TimersTickWithoutAGuiApplication) {
  int ticks = 0;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The left side filters first, so other messages don't count; the third tick ends the loop
    // with exit code 4, which WinRunMessageLoop returns.
    if (msg == WM_TIMER && ++ticks == 3) PostQuitMessage(4);
    return std::nullopt;
  });
  SetTimer(hwnd, 99, 10, nullptr);
  EXPECT_EQ(WinRunMessageLoop(), 4);
  EXPECT_EQ(ticks, 3);
  DestroyWindow(hwnd);
}

TEST(MessageOnlyWindow, ATopLevelWindowWithoutAGuiApplicationKeepsItsStateWithoutAWidget) {
  HWND hwnd = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"headless");
  ASSERT_NE(hwnd, nullptr);
  // Visibility and title belong to the handle itself: both are kept and found again below although
  // no widget stands behind it.
  EXPECT_EQ(WinGetWidget(hwnd), nullptr);
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(FindWindowW(TestClassName(), L"headless"), hwnd);
  DestroyWindow(hwnd);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Must come before the tests run, since they need the application's instance and its event
  // handling.
  qpxtest::EnsureQtCoreApp();
  return RUN_ALL_TESTS();
}
