/*
 * Checks the life of windows below the input and painting level: creation, ownership, classes,
 * procedures, text, geometry, visibility, lookup and thread rules. Tests create windows with a
 * handler that records messages and returns a value to answer one, or `nullopt` to let normal
 * processing go on. They then call the window functions and compare return values, recorded
 * messages and queried state. Many cases run on both a message-only window and a top-level one,
 * since both must behave alike. Windows made through the fixture are destroyed after each test,
 * unless the test has already done so.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

// Lies in the range from `WM_USER` up, which is left to window classes, so the default procedure
// gives it no meaning.
constexpr UINT kPing = WM_USER + 10;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }
  // Runs after the test body has returned, when locals captured by reference are gone. Handlers
  // are still called during destruction, so one that outlives its test must not touch such locals
  // for destruction messages. The `IsWindow` check skips windows that a test, or the end of their
  // owner, has already destroyed.
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
  }
  // Makes a message-only window unless another parent is given, and records it for `TearDown`.
  // Tests that check destruction themselves may call `MakeWindow` directly instead.
  HWND Make(Handler h, HWND parent = HWND_MESSAGE, DWORD style = 0, DWORD ex = 0, const wchar_t* title = L"") {
    HWND w = MakeWindow(std::move(h), parent, style, ex, title);
    made_.push_back(w);
    return w;
  }
  std::vector<HWND> made_;
};

TEST_F(WindowTest, HandlesAreNeverReusedAndDieWithTheirWindow) {
  std::set<HWND> seen;
  for (int i = 0; i < 20; ++i) {
    HWND h = MakeWindow(nullptr);
    ASSERT_TRUE(IsWindow(h));
    // `insert` reports false for a value already in the set, so a handle coming back in any of the
    // 20 rounds is caught, even though each earlier window is dead by then.
    EXPECT_TRUE(seen.insert(h).second) << "handle reused";
    ASSERT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
  }
  // Destroying a dead handle again must fail rather than hit some newer window.
  EXPECT_FALSE(DestroyWindow(*seen.begin()));
}

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
  std::vector<UINT> order;
  bool aliveInNcDestroy = false;
  HWND h = MakeWindow([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY) order.push_back(msg);
    // Asked from inside the last message: the handle must stay valid until that handler has
    // returned.
    if (msg == WM_NCDESTROY) aliveInNcDestroy = IsWindow(hwnd);
    return std::nullopt;
  });
  DestroyWindow(h);
  EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_TRUE(aliveInNcDestroy);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, ANewWindowHearsItsSizeAndPositionOnceBeforeCreationReturns) {
  for (HWND parent : {HWND_MESSAGE, static_cast<HWND>(nullptr)}) {
    std::vector<std::pair<UINT, LPARAM>> got;
    HWND h = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (msg == WM_SIZE || msg == WM_MOVE) got.emplace_back(msg, l);
      return std::nullopt;
    }, parent, WS_POPUP, 0, L"", 7, 8, 120, 90);
    // `MAKELPARAM` puts the first value in the low word, so the size arrives as width 120 and
    // height 90, then the position as 7 and 8. The order of the two messages is part of the check.
    const std::vector<std::pair<UINT, LPARAM>> want = {{WM_SIZE, MAKELPARAM(120, 90)}, {WM_MOVE, MAKELPARAM(7, 8)}};
    EXPECT_EQ(got, want);
    ShowWindow(h, SW_SHOWNA);  // showing at the same place and size reports nothing new
    EXPECT_EQ(got, want);
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, ACreateHandlerThatRefusesLeavesNoWindow) {
  // The two messages refuse differently: `WM_NCCREATE` with `FALSE`, `WM_CREATE` with -1.
  struct Case {
    UINT msg;
    LRESULT refusal;
  } cases[] = {{WM_NCCREATE, FALSE}, {WM_CREATE, -1}};
  for (const auto& c : cases) {
    HWND seen = nullptr;
    HWND h = MakeWindow([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Creation returns null on refusal, so the handle has to be caught here to check that it is
      // dead afterwards.
      seen = hwnd;
      if (msg == c.msg) return c.refusal;
      return std::nullopt;
    });
    EXPECT_EQ(h, nullptr) << c.msg;
    EXPECT_FALSE(IsWindow(seen)) << c.msg;
  }
}

TEST_F(WindowTest, DestroyingAnOwnerDestroysItsOwnedWindowsFirst) {
  std::vector<std::string> order;
  HWND owner = Make([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_DESTROY) order.push_back("owner");
    return std::nullopt;
  }, nullptr, WS_POPUP);
  HWND owned = Make([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_DESTROY) order.push_back("owned");
    return std::nullopt;
  }, owner, WS_POPUP);
  // For a popup, the parent argument names an owner, and `GetParent` reports that owner too.
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);
  DestroyWindow(owner);
  // The owned window hears `WM_DESTROY` before its owner does, though only the owner was destroyed
  // explicitly.
  EXPECT_EQ(order, (std::vector<std::string>{"owned", "owner"}));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, ClassesAreMatchedWithoutCaseAndRegisteredOnce) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"MainClsQorvapixTest";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  wc.lpszClassName = L"MAINCLSQORVAPIXTEST";
  // Cleared so that the code read below must come from the failed registration.
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND h = CreateWindowExW(0, L"mainclsqorvapixtest", L"t", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  wchar_t name[64];
  // The name comes back as it was registered, not as spelled at creation. Its 19 characters don't
  // include the terminator.
  EXPECT_EQ(GetClassNameW(h, name, 64), 19);
  EXPECT_STREQ(name, L"MainClsQorvapixTest");
  EXPECT_FALSE(UnregisterClassW(L"MainClsQorvapixTest", nullptr));  // still has a window
  DestroyWindow(h);
  // Succeeds now that the last window of the class is gone. After that the name can't be used to
  // create windows.
  EXPECT_TRUE(UnregisterClassW(L"MainClsQorvapixTest", nullptr));
  EXPECT_EQ(CreateWindowExW(0, L"MainClsQorvapixTest", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

LRESULT CALLBACK Doubler(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT CALLBACK AddTen(HWND h, UINT msg, WPARAM w, LPARAM l);
// A window procedure is a plain function pointer with no room for captured state, so each hook
// keeps the procedure it replaced in a global.
WNDPROC g_prevOfDoubler = nullptr;
WNDPROC g_prevOfAddTen = nullptr;

LRESULT CALLBACK Doubler(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Passes the message on first and changes the result on the way back, so the hook installed last
  // has the final say on the value.
  if (msg == kPing) return 2 * CallWindowProcW(g_prevOfDoubler, h, msg, w, l);
  return CallWindowProcW(g_prevOfDoubler, h, msg, w, l);
}

LRESULT CALLBACK AddTen(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kPing) return 10 + CallWindowProcW(g_prevOfAddTen, h, msg, w, l);
  return CallWindowProcW(g_prevOfAddTen, h, msg, w, l);
}

TEST_F(WindowTest, SubclassingThroughTheWindowProcedureSlotChains) {
  HWND h = Make([](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == kPing) return static_cast<LRESULT>(w);
    return std::nullopt;
  });
  const LONG_PTR original = GetWindowLongPtrW(h, GWLP_WNDPROC);
  // The setter returns the procedure that was in the slot, which is what the hook must call next.
  g_prevOfDoubler = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Doubler)));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(g_prevOfDoubler), original);
  g_prevOfAddTen = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AddTen)));
  // The call runs from `AddTen` to `Doubler` to the original, which answers 3. Going back out,
  // that becomes 6 and then 16. Hooking in the other order would give (3 + 10) * 2 = 26.
  EXPECT_EQ(SendMessageW(h, kPing, 3, 0), 16);  // (3 * 2) + 10
  // Unhooking in reverse order restores the original procedure.
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevOfAddTen));
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevOfDoubler));
  EXPECT_EQ(SendMessageW(h, kPing, 3, 0), 3);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_WNDPROC), original);
}

TEST_F(WindowTest, WindowLongsKeepUserDataStylesAndExtraBytes) {
  HWND h = Make(nullptr, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_LAYERED);
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0x1234);
  EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & WS_POPUP);
  // The visible bit is not fixed at creation: it follows `ShowWindow`.
  EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);
  ShowWindow(h, SW_SHOWNA);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);
  // An index from 0 up is a byte offset into the window's extra bytes. This one addresses the
  // second pointer-sized slot, and the returned 0 is its previous value.
  EXPECT_EQ(SetWindowLongPtrW(h, sizeof(LONG_PTR), -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, sizeof(LONG_PTR)), -5);
  // 0 is also a valid stored value, so only the error code, cleared beforehand, tells a failed
  // read from a real zero.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(h, 2 * sizeof(LONG_PTR)), 0);  // past the class's extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowTest, WindowTextIsCutToTheBufferAndCountsCharacters) {
  HWND h = Make(nullptr, nullptr, WS_POPUP, 0, L"初始");
  wchar_t buf[310];
  EXPECT_EQ(GetWindowTextW(h, buf, 310), 2);
  EXPECT_STREQ(buf, L"初始");
  const std::wstring longTitle(300, L'题');
  ASSERT_TRUE(SetWindowTextW(h, longTitle.c_str()));
  // The limit includes the terminator: 260 leaves room for 259 of the 300 characters, 1 leaves
  // room for none, and 301 fits the whole title. A limit of 0 copies nothing.
  struct Case {
    int max;
    int expect;
  } cases[] = {{260, 259}, {1, 0}, {301, 300}, {0, 0}};
  for (const auto& c : cases) {
    // A non-empty start makes the length check for a limit of 1 prove that a terminator was
    // written.
    buf[0] = L'x';
    EXPECT_EQ(GetWindowTextW(h, buf, c.max), c.expect) << c.max;
    // With a limit of 0 there is no room even for a terminator, so the buffer can't be read as a
    // new string.
    if (c.max > 0) {
      EXPECT_EQ(std::wcslen(buf), static_cast<size_t>(c.expect));
    }
  }
  EXPECT_EQ(GetWindowTextLengthW(h), 300);
  // Another thread reads the kept text without waiting for this one.
  int fromWorker = -1;
  // This thread waits in `join` and handles no messages. If reading the text had to send one to
  // the owning thread, the test would hang here.
  std::thread([&] { fromWorker = GetWindowTextW(h, buf, 10); }).join();
  EXPECT_EQ(fromWorker, 9);
}

TEST_F(WindowTest, MovingAWindowReportsSizeAndPositionAndChangesItsRectangle) {
  struct Case {
    HWND parent;
    DWORD style;
  } cases[] = {{HWND_MESSAGE, 0}, {nullptr, WS_POPUP}};
  for (const auto& c : cases) {
    // Starts at values the move below can't produce, so a message that never arrives shows up as a
    // mismatch.
    POINT moved{-1, -1};
    SIZE sized{-1, -1};
    HWND h = Make([&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (msg == WM_MOVE) moved = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (msg == WM_SIZE) sized = SIZE{LOWORD(l), HIWORD(l)};
      return std::nullopt;
    }, c.parent, c.style);
    ASSERT_TRUE(MoveWindow(h, 30, 40, 300, 200, TRUE));
    EXPECT_EQ(moved.x, 30);
    EXPECT_EQ(moved.y, 40);
    EXPECT_EQ(sized.cx, 300);
    EXPECT_EQ(sized.cy, 200);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(h, &r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    // The rectangle holds edges, not a size: 30 + 300 = 330 and 40 + 200 = 240.
    EXPECT_EQ(r.right, 330);
    EXPECT_EQ(r.bottom, 240);
    // `SWP_NOSIZE` makes the two zeros count for nothing, so the window moves to 5, 6 and stays
    // 300 by 200.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    // The window has no frame here, so its client origin is its corner: 1 + 5 = 6 and 2 + 6 = 8.
    POINT p{1, 2};
    ClientToScreen(h, &p);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 8);
    ScreenToClient(h, &p);
    EXPECT_EQ(p.x, 1);
  }
}

TEST_F(WindowTest, ShowWindowCommandsSetVisibilityAndState) {
  // The steps build on one another, so their order matters. `SW_SHOW` after minimising leaves the
  // window minimised, and it takes `SW_RESTORE` to bring it back. A minimised window still counts
  // as visible.
  struct Step {
    int cmd;
    bool visible, iconic, zoomed;
  } steps[] = {
      {SW_SHOWNOACTIVATE, true, false, false}, {SW_MINIMIZE, true, true, false},
      {SW_SHOW, true, true, false},            {SW_RESTORE, true, false, false},
      {SW_SHOWMAXIMIZED, true, false, true},   {SW_SHOWNORMAL, true, false, false},
      {SW_HIDE, false, false, false},
  };
  for (HWND parent : {HWND_MESSAGE, static_cast<HWND>(nullptr)}) {
    std::vector<WPARAM> shows;
    HWND h = Make([&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_SHOWWINDOW) shows.push_back(w);
      return std::nullopt;
    }, parent, WS_POPUP);
    bool wasVisible = false;
    for (const auto& s : steps) {
      // `ShowWindow` returns whether the window was visible before the call, not whether the call
      // worked.
      EXPECT_EQ(ShowWindow(h, s.cmd) != FALSE, wasVisible) << s.cmd;
      EXPECT_EQ(IsWindowVisible(h) != FALSE, s.visible) << s.cmd;
      EXPECT_EQ(IsIconic(h) != FALSE, s.iconic) << s.cmd;
      EXPECT_EQ(IsZoomed(h) != FALSE, s.zoomed) << s.cmd;
      wasVisible = s.visible;
    }
    // Only changes of visibility are announced: the first step shows the window and the last hides
    // it. The five between change its state alone and send no `WM_SHOWWINDOW`.
    EXPECT_EQ(shows, (std::vector<WPARAM>{TRUE, FALSE}));
  }
}

TEST_F(WindowTest, AChildIsVisibleOnlyWhileItsParentIsAndLivesInItsClientCoordinates) {
  HWND parent = Make(nullptr, nullptr, WS_POPUP);
  MoveWindow(parent, 100, 50, 300, 200, FALSE);
  // The position is relative to the parent's client area, so with the parent at 100, 50 the child
  // lands on screen at 110, 70.
  HWND child = MakeWindow(nullptr, parent, WS_CHILD, 0, L"", 10, 20, 30, 40);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  ShowWindow(child, SW_SHOW);
  // The child has been shown, but its hidden parent keeps it from counting as visible.
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(child));
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), child);
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, SysCommandRestoreOfTheDefaultProcedureRestoresAMinimisedWindow) {
  HWND h = Make(nullptr, nullptr, WS_POPUP);
  ShowWindow(h, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(h));
  // Sent, not posted, so the restore is complete when the call returns. With no handler given, the
  // message reaches the default procedure.
  SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
}

TEST_F(WindowTest, CloseOfTheDefaultProcedureDestroysTheWindow) {
  HWND h = MakeWindow(nullptr, nullptr, WS_POPUP);
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, EnableWindowReportsThePreviousStateAndSendsEnable) {
  std::vector<WPARAM> enables;
  HWND h = Make([&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_ENABLE) enables.push_back(w);
    return std::nullopt;
  });
  // The result tells whether the window was disabled before the call: no the first time, then yes
  // for the next two.
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_FALSE(IsWindowEnabled(h));
  EXPECT_TRUE(EnableWindow(h, FALSE));
  EXPECT_TRUE(EnableWindow(h, TRUE));
  EXPECT_TRUE(IsWindowEnabled(h));
  // Three calls but two messages, because disabling an already disabled window changes nothing.
  EXPECT_EQ(enables, (std::vector<WPARAM>{FALSE, TRUE}));
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleOfTopLevelWindowsOnly) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"FindMeClass";
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, L"FindMeClass", L"Qorvapix", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // A message-only window of the same class. Searching for its exact class and title must still
  // find nothing.
  HWND hidden = CreateWindowExW(0, L"FindMeClass", L"Only message", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
  made_.push_back(top);
  made_.push_back(hidden);
  EXPECT_EQ(FindWindowW(L"findmeclass", L"Qorvapix"), top);
  // A null class or title matches anything, so either one alone is enough to find the window.
  EXPECT_EQ(FindWindowW(L"FindMeClass", nullptr), top);
  EXPECT_EQ(FindWindowW(nullptr, L"Qorvapix"), top);
  EXPECT_EQ(FindWindowW(L"FindMeClass", L"Only message"), nullptr);
  EXPECT_EQ(FindWindowW(L"FindMeClass", L"Other"), nullptr);
}

TEST_F(WindowTest, CallsThatBelongToTheWindowsThreadFailFromAnotherThread) {
  HWND h = Make(nullptr);
  // These start at values that mean success, so the checks below fail if the worker's calls don't
  // change them.
  BOOL destroyed = TRUE;
  UINT_PTR timer = 1;
  DWORD err = 0;
  std::thread([&] {
    destroyed = DestroyWindow(h);
    // Read on the worker because the last error belongs to the calling thread, and before
    // `SetTimer`, which could replace it.
    err = GetLastError();
    timer = SetTimer(h, 1, 10, nullptr);
  }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(timer, 0u);
  EXPECT_TRUE(IsWindow(h));
}

TEST_F(WindowTest, ThreadAndProcessOfAWindowAreTheCreators) {
  HWND h = Make(nullptr);
  DWORD pid = 0;
  const DWORD tid = GetWindowThreadProcessId(h, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  EXPECT_NE(tid, 0u);
  DWORD otherTid = 0;
  std::thread([&] {
    HWND w = MakeWindow(nullptr);
    otherTid = GetWindowThreadProcessId(w, nullptr);
    // Destroyed on the worker itself, as no other thread may do it.
    DestroyWindow(w);
  }).join();
  EXPECT_NE(otherTid, tid);
}

TEST_F(WindowTest, WindowsOfAThreadThatEndsDie) {
  HWND left = nullptr;
  // The worker ends without destroying its window. By the time `join` returns, the handle must be
  // dead and refuse posted messages.
  std::thread([&] { left = MakeWindow(nullptr); }).join();
  EXPECT_FALSE(IsWindow(left));
  EXPECT_FALSE(PostMessageW(left, kPing, 0, 0));
}

}  // namespace
