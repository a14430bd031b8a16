/*
 * Runs the window helpers against real windows of a single test class. The fixture makes sure of a
 * Qt application, registers the class once and destroys the windows a test made through Make. The
 * class's window procedure answers WM_COPYDATA itself, so the copy-data test can see what arrived,
 * and hands other messages to DefWindowProcW. Tests of waiting use a second thread or a clock, as
 * the time taken matters as much as the handle returned.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "foundation/WindowHelpers.h"
#include "support/QtApp.h"

namespace {

// Answers 1 only when the block has the expected header and size and the record carries code
// 20002. The sender's result thus shows in one step that header, size and contents came through.
LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COPYDATA) {
    auto* block = reinterpret_cast<COPYDATASTRUCT*>(l);
    auto* rec = static_cast<CopyDataRecord*>(block->lpData);
    if (block->dwData != 0 || block->cbData != kCopyDataRecordSize) return 0;
    return rec->code == 20002 ? 1 : 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

class WindowHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtApp();
    // The static initialiser registers the class a single time, because registering the same name
    // again fails. Later tests reuse the stored result.
    static bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = L"HelperTestClass";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  void TearDown() override {
    // The check skips windows that are already gone by the end of the test.
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
  }
  HWND Make(const wchar_t* title, int w = 300, int h = 200) {
    // A plain WS_POPUP window has no frame, so the requested size is the one GetWindowRect
    // reports, which the centring tests rely on. Without WS_VISIBLE it stays hidden until it is
    // shown.
    HWND hwnd = CreateWindowExW(0, L"HelperTestClass", title, WS_POPUP, 5, 5, w, h, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> made_;
};

TEST_F(WindowHelpersTest, FindsByClassAndTitleWhereAnEmptyTextMatchesAny) {
  HWND a = Make(L"Qorvapix");
  // found tells whether the search returns exactly window a. The row with the class alone depends
  // on TearDown having removed the windows of earlier tests, as a leftover of the same class could
  // match instead.
  struct Case {
    const wchar_t* cls;
    const wchar_t* title;
    bool found;
  } cases[] = {{L"HelperTestClass", L"Qorvapix", true}, {L"", L"Qorvapix", true}, {L"HelperTestClass", L"", true},
               {L"HelperTestClass", L"Other", false}, {L"NoClass", L"", false}};
  for (const auto& c : cases) EXPECT_EQ(FindWindowOptional(c.cls, c.title) == a, c.found) << c.cls << " " << c.title;
}

TEST_F(WindowHelpersTest, WaitForWindowPollsUntilTheWindowAppears) {
  // Another thread creates the window after 250 ms (searches at 0, 100, 200, 300 ms).
  std::atomic<HWND> created{nullptr};
  // Keeps the maker from destroying its window before the search is over. The destruction has to
  // happen in that thread, because a window can be destroyed only by the thread that created it.
  // The flag must be raised before the join, or the maker would loop forever.
  std::atomic<bool> done{false};
  std::thread maker([&] {
    Sleep(250);
    created = CreateWindowExW(0, L"HelperTestClass", L"Late window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    while (!done) Sleep(5);
    DestroyWindow(created);
  });
  QElapsedTimer clock;
  clock.start();
  HWND found = WaitForWindow(L"HelperTestClass", L"Late window", 3000);
  const qint64 took = clock.elapsed();
  done = true;
  maker.join();
  EXPECT_NE(found, nullptr);
  EXPECT_EQ(found, created.load());
  // The window does not exist before 250 ms, so an earlier return would be wrong; the upper bound
  // leaves room for a slow machine.
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 1500);
}

TEST_F(WindowHelpersTest, WaitForWindowGivesUpAfterItsTimeoutAndZeroSearchesOnce) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(WaitForWindow(L"HelperTestClass", L"Never", 300), nullptr);
  EXPECT_GE(clock.elapsed(), 300);
  clock.restart();
  EXPECT_EQ(WaitForWindow(L"HelperTestClass", L"Never", 0), nullptr);
  // This is less than the 100 ms between two searches, so a timeout of 0 must return without
  // pausing.
  EXPECT_LT(clock.elapsed(), 50);
}

TEST_F(WindowHelpersTest, BringWindowToFrontRestoresAMinimisedWindow) {
  HWND h = Make(L"Front");
  ShowWindow(h, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(h));
  BringWindowToFront(h);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(IsWindowVisible(h));
  // With a timeout of 0 the single search is enough, because the window already exists.
  EXPECT_TRUE(WaitAndBringToFront(L"HelperTestClass", L"Front", 0));
  EXPECT_FALSE(WaitAndBringToFront(L"HelperTestClass", L"Missing", 0));
}

TEST_F(WindowHelpersTest, MinimizeAndHideLeavesTheWindowMinimisedAndHidden) {
  HWND h = Make(L"Hide");
  ShowWindow(h, SW_SHOW);
  MinimizeAndHide(h);
  // Hidden and minimised are separate states, so both are checked: hiding must not undo the
  // minimising.
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(IsIconic(h));
}

TEST_F(WindowHelpersTest, TitlesAndClassesAreCutAt259CharactersAndEmptyForNull) {
  // The title is 41 characters over the limit. Each one is a single wchar_t, so substr cuts at the
  // same place as the helper.
  const std::wstring longTitle(300, L'图');
  HWND h = Make(longTitle.c_str());
  EXPECT_EQ(GetWindowTitle(h), longTitle.substr(0, 259));
  EXPECT_EQ(GetWindowTitle(nullptr), L"");
  EXPECT_EQ(GetWindowClass(h), L"HelperTestClass");
  EXPECT_EQ(GetWindowClassNarrow(h), "HelperTestClass");
  EXPECT_EQ(GetWindowClass(nullptr), L"");
  SetWindowTextW(h, L"图片");
  EXPECT_EQ(GetWindowTitleNarrow(h), "\xE5\x9B\xBE\xE7\x89\x87");  // UTF-8 is the ANSI code page
  EXPECT_EQ(GetWindowTitleTimeout(h, 100), L"图片");
}

TEST_F(WindowHelpersTest, TitleWithTimeoutIsEmptyWhenTheWindowsThreadDoesNotAnswer) {
  HWND h = Make(L"Busy");
  // A non-empty start value makes the final check prove that the helper returned an empty title,
  // not that the variable was left untouched.
  std::wstring fromWorker = L"unset";
  // The UI thread is inside this test and serves nothing while the worker asks.
  std::thread([&] { fromWorker = GetWindowTitleTimeout(h, 100); }).join();
  EXPECT_EQ(fromWorker, L"");
}

TEST_F(WindowHelpersTest, CenterInRectPlacesTheWindowAndReportsWhetherItMoved) {
  HWND h = Make(L"Centre", 300, 200);
  const RECT area{0, 0, 1920, 1040};
  EXPECT_TRUE(CenterInRect(h, area, false, false));
  RECT r;
  GetWindowRect(h, &r);
  // 1920 / 2 - 300 / 2 = 810, and for the top edge 1040 / 2 - 200 / 2 = 420.
  EXPECT_EQ(r.left, 810);
  EXPECT_EQ(r.top, 420);
  EXPECT_EQ(r.right - r.left, 300);
  // The window is already in place, so nothing moves and the result is false. With both flags set,
  // the next call reports true for the same position.
  EXPECT_FALSE(CenterInRect(h, area, false, false));
  EXPECT_TRUE(CenterInRect(h, area, true, true));
  // Divisions truncate toward zero with negative coordinates too.
  HWND odd = Make(L"Odd", 3, 3);
  EXPECT_TRUE(CenterInRect(odd, RECT{-101, -51, 0, 0}, false, false));
  GetWindowRect(odd, &r);
  // The width 101 halves to 50 and the window's 3 to 1, which gives -52. Halving the sum of the
  // edges instead, -101 / 2 = -50, would end at -51.
  EXPECT_EQ(r.left, 50 - 101 - 1);
  EXPECT_EQ(r.top, 25 - 51 - 1);
  EXPECT_FALSE(CenterInRect(reinterpret_cast<HWND>(0x7), area, false, true));
}

TEST_F(WindowHelpersTest, CenterOnWindowAndOnTheMonitorsWorkArea) {
  HWND ref = Make(L"Ref", 400, 400);
  MoveWindow(ref, 100, 100, 400, 400, FALSE);
  HWND h = Make(L"Child", 100, 50);
  EXPECT_TRUE(CenterOnWindow(h, ref, false, false));
  RECT r;
  GetWindowRect(h, &r);
  // The reference window's centre is 100 + 200 = 300 on both axes; taking off half of 100 and half
  // of 50 leaves 250 and 275.
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 275);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // The expected position is derived from the work area of the screen in use, so the test assumes
  // no resolution.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_TRUE(CenterOnMonitor(h, false, true));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, (info.rcWork.right - info.rcWork.left) / 2 + info.rcWork.left - 50);
  EXPECT_EQ(r.top, (info.rcWork.bottom - info.rcWork.top) / 2 + info.rcWork.top - 25);
  MoveWindow(h, -30000, -30000, 100, 50, FALSE);  // on no monitor
  EXPECT_FALSE(CenterOnMonitor(h, false, true));
}

TEST_F(WindowHelpersTest, SetParentIfDifferentLeavesAnUnchangedParentAlone) {
  HWND owner = Make(L"Owner");
  HWND child = Make(L"Child");
  // The return value is the former parent, which is the desktop for a window that had none.
  EXPECT_EQ(SetParentIfDifferent(child, owner), GetDesktopWindow());
  EXPECT_EQ(GetWindow(child, GW_OWNER), owner);
  // Nothing changes the second time, and the parent already in place is returned.
  EXPECT_EQ(SetParentIfDifferent(child, owner), owner);
  EXPECT_EQ(SetParentWindow(child, nullptr), owner);
}

TEST_F(WindowHelpersTest, SendCopyDataDeliversTheRecordAndFailsForANullTarget) {
  HWND h = Make(L"Receiver");
  CopyDataRecord rec;
  rec.code = 20002;
  EXPECT_TRUE(SendCopyData(&rec, h));
  // Proc receives this record too but answers 0, so the result reflects the receiver's answer and
  // not just the delivery.
  rec.code = 1;
  EXPECT_FALSE(SendCopyData(&rec, h));
  EXPECT_FALSE(SendCopyData(&rec, nullptr));
  COPYDATASTRUCT block{};
  MakeCopyDataBlock(&block, &rec);
  EXPECT_EQ(block.dwData, 0u);
  EXPECT_EQ(block.cbData, sizeof(CopyDataRecord));
  // The block points at the caller's record instead of a copy, so the record has to stay alive
  // until the send is over.
  EXPECT_EQ(block.lpData, &rec);
}

TEST_F(WindowHelpersTest, InternetStateAgreesWithItsFlags) {
  DWORD flags = 0;
  const bool connected = IsInternetConnected(&flags);
  // The machine may be online or not, so the test checks only that result and flags agree.
  EXPECT_EQ(connected, (flags & INTERNET_CONNECTION_LAN) != 0);
  EXPECT_EQ(IsInternetConnected(nullptr), connected);
}

}  // namespace
