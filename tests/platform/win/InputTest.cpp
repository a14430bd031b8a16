/*
 * Checks what happens when focus, mouse capture and the cursor change hands. Windows built by the
 * fixture append their focus and capture notices to a log in the test, which is compared with the
 * exact expected order. Return values are checked too, since they name the previous holder.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }
  // The handler keeps the log pointer, so the log must outlive the window.
  HWND Recorder(std::vector<std::pair<UINT, HWND>>* log) {
    return MakeWindow([log](HWND self, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_CAPTURECHANGED) log->emplace_back(msg, self);
      return std::nullopt;
    }, nullptr, WS_POPUP);
  }
};

TEST_F(InputTest, SetFocusMovesTheFocusAndTellsBothWindows) {
  std::vector<std::pair<UINT, HWND>> log;
  HWND a = Recorder(&log), b = Recorder(&log);
  // Clears any focus left from earlier, so that the log begins with a gaining it.
  SetFocus(nullptr);
  log.clear();
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  const std::vector<std::pair<UINT, HWND>> want = {{WM_SETFOCUS, a}, {WM_KILLFOCUS, a}, {WM_SETFOCUS, b}};
  EXPECT_EQ(log, want);
  DestroyWindow(b);
  // Destroying the focused window leaves no focus at all; it does not fall back to a.
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(a);
}

TEST_F(InputTest, CaptureIsPerThreadAndItsLossIsReported) {
  std::vector<std::pair<UINT, HWND>> log;
  HWND a = Recorder(&log), b = Recorder(&log);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(GetCapture(), b);
  // Starts as a non-null value so that the null seen later must come from the worker's call.
  HWND seenByWorker = reinterpret_cast<HWND>(1);
  std::thread([&] { seenByWorker = GetCapture(); }).join();
  EXPECT_EQ(seenByWorker, nullptr);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  const std::vector<std::pair<UINT, HWND>> want = {{WM_CAPTURECHANGED, a}, {WM_CAPTURECHANGED, b}};
  EXPECT_EQ(log, want);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(InputTest, StockCursorsLoadAndOthersDoNot) {
  for (LPCWSTR id : {IDC_ARROW, IDC_HAND, IDC_SIZEWE, IDC_IBEAM, IDC_WAIT}) EXPECT_NE(LoadCursorW(nullptr, id), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(12345)), nullptr);
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  SetCursor(hand);
  EXPECT_EQ(SetCursor(LoadCursorW(nullptr, IDC_ARROW)), hand);
}

}  // namespace
