/*
 * Sends made-up Qt events straight to the widgets behind test windows and checks which Win32
 * messages, window states and pixels result. The fixture's window procedure records mouse and key
 * messages and leaves their handling to the default, so a test sends input and then compares the
 * record. The frame tests use procedures of their own that answer hit tests, and the paint test
 * registers a real window class. Some effects are immediate, while others are posted and show only
 * after the messages have been pumped.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QIcon>
#include <QWidget>

#include <vector>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

// One recorded message with its raw parameters, kept so that a test can decode them after the
// input has been sent.
struct Seen {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// Owns one 200 by 100 popup at (20, 20) and the record of the input its procedure received. The
// procedure captures the fixture, so the window must not outlive it; TearDown sees to that.
class WindowWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtApp();
    hwnd_ = MakeWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      // Only the mouse and keyboard ranges are kept. Paint, size and activation messages would
      // otherwise upset the exact counts and the indexes the tests rely on.
      if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST))
        seen_.push_back({msg, w, l});
      return std::nullopt;
    }, nullptr, WS_POPUP, 0, L"input", 20, 20, 200, 100);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    widget_ = WinGetWidget(hwnd_);
    // A fatal failure here keeps the test body from running, so the helpers below can use the
    // widget without checking it.
    ASSERT_NE(widget_, nullptr);
  }
  void TearDown() override {
    // A test may already have destroyed the window, as the close button test does.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  // Takes a point in widget coordinates and derives the global one. The held buttons are those
  // after the event, as Qt reports them: a press includes its own button, a release does not.
  // Delivery is synchronous, so the record can be read right after the call.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent ev(type, QPointF(p), widget_->mapToGlobal(QPointF(p)), b, held, mods);
    QCoreApplication::sendEvent(widget_, &ev);
  }
  // Goes directly to the widget, so the result does not depend on which widget has the keyboard
  // focus.
  void Key(QEvent::Type type, int key, const QString& text, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent ev(type, key, mods, text);
    QCoreApplication::sendEvent(widget_, &ev);
  }

  HWND hwnd_ = nullptr;
  QWidget* widget_ = nullptr;
  std::vector<Seen> seen_;
};

TEST_F(WindowWidgetTest, MouseEventsBecomeMessagesWithClientCoordinatesAndKeys) {
  Mouse(QEvent::MouseButtonPress, {15, 25}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, {16, 26}, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {17, 27}, Qt::LeftButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonDblClick, {17, 27}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonPress, {1, 2}, Qt::RightButton, Qt::RightButton);
  // Five events must give exactly five messages; an extra or missing one would shift the indexes
  // below.
  ASSERT_EQ(seen_.size(), 5u);
  EXPECT_EQ(seen_[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(seen_[0].w, static_cast<WPARAM>(MK_LBUTTON | MK_CONTROL));
  // The window stands at (20, 20), so screen coordinates passed on by mistake would read 35 and 45
  // here.
  EXPECT_EQ(GET_X_LPARAM(seen_[0].l), 15);
  EXPECT_EQ(GET_Y_LPARAM(seen_[0].l), 25);
  EXPECT_EQ(seen_[1].msg, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(seen_[2].msg, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(seen_[3].msg, static_cast<UINT>(WM_LBUTTONDBLCLK));  // the test class has CS_DBLCLKS
  EXPECT_EQ(seen_[4].msg, static_cast<UINT>(WM_RBUTTONDOWN));
}

TEST_F(WindowWidgetTest, KeysBecomeVirtualKeysAndCharacters) {
  Key(QEvent::KeyPress, Qt::Key_A, "a");
  Key(QEvent::KeyRelease, Qt::Key_A, "a");
  Key(QEvent::KeyPress, Qt::Key_Return, "\r");
  Key(QEvent::KeyPress, Qt::Key_F5, "");
  // As X11 reports it: the state before the key, which Qt turns into the state after it.
  Key(QEvent::KeyPress, Qt::Key_Shift, "", Qt::NoModifier);
  std::vector<std::pair<UINT, WPARAM>> got;
  for (auto& s : seen_) got.emplace_back(s.msg, s.w);
  // The key messages carry the virtual key 'A' whatever the case, while WM_CHAR carries the text
  // 'a'. A release gives no character, and neither does a key with empty text such as F5, which is
  // VK_F1 + 4.
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_RETURN},
      {WM_CHAR, '\r'},   {WM_KEYDOWN, VK_F1 + 4}, {WM_KEYDOWN, VK_SHIFT}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  // The reverse of the press: Shift was down before this event, and Qt's modifiers() takes it out
  // again for the Shift key itself.
  Key(QEvent::KeyRelease, Qt::Key_Shift, "", Qt::ShiftModifier);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(WindowWidgetTest, TabReachesTheProcedureAndAHiddenChildTakesNoKeys) {
  // A child made without WS_VISIBLE (a mask) stays hidden when its parent shows.
  HWND child = MakeWindow(nullptr, hwnd_, WS_CHILD, 0, L"mask", 0, 0, 50, 50);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  // Qt shows children along with their parent unless they were hidden explicitly, so showing the
  // parent again is the step that could reveal the mask.
  EXPECT_FALSE(WinGetWidget(child)->isVisible());
  Key(QEvent::KeyPress, Qt::Key_Tab, "\t");  // Qt's focus chain would take it
  // Only the parent's procedure writes to this record, so an entry proves that the key was not
  // passed to the child.
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].msg, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(seen_[0].w, static_cast<WPARAM>(VK_TAB));
  ShowWindow(child, SW_SHOWNA);
  EXPECT_TRUE(WinGetWidget(child)->isVisible());
  DestroyWindow(child);
}

TEST_F(WindowWidgetTest, ADisabledWindowReceivesNoInput) {
  EnableWindow(hwnd_, FALSE);
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  Key(QEvent::KeyPress, Qt::Key_A, "a");
  EXPECT_TRUE(seen_.empty());
  EnableWindow(hwnd_, TRUE);
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  // Exactly one message: the press works again, and the input dropped while disabled is not
  // replayed.
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(WindowWidgetTest, TheCloseButtonAsksTheProcedureWhichDestroysByDefault) {
  QCloseEvent close;
  QCoreApplication::sendEvent(widget_, &close);
  // The event is refused so that Qt does not close the widget by itself; the window procedure has
  // the last word, once the posted command is pumped.
  EXPECT_FALSE(close.isAccepted());
  EXPECT_TRUE(IsWindow(hwnd_));  // the SC_CLOSE is posted
  WinPumpMessages();
  EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(WindowWidgetTest, WindowManagerResizesArriveAsSizeMessages) {
  std::vector<std::pair<int, int>> sizes;
  HWND h = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_SIZE) sizes.emplace_back(LOWORD(l), HIWORD(l));
    return std::nullopt;
  }, nullptr, WS_POPUP, 0, L"", 0, 0, 100, 100);
  ShowWindow(h, SW_SHOWNA);
  WinGetWidget(h)->resize(321, 123);  // as the window manager would
  WinPumpMessages();
  ASSERT_FALSE(sizes.empty());
  // Showing the window may report a size too, so only the last one is compared. The low word is
  // the width, the high word the height.
  EXPECT_EQ(sizes.back(), std::make_pair(321, 123));
  DestroyWindow(h);
}

TEST(WindowFrame, HitTestsDecideBetweenClientAndFrameMessagesAsOnWindows) {
  qpxtest::EnsureQtApp();
  std::vector<Seen> seen;
  // The hit test receives screen coordinates, hence the conversion. The right border is tested
  // before the caption, so a point such as (198, 5) in the top corner counts as border.
  HWND h = MakeWindow([&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_NCHITTEST) {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ScreenToClient(hwnd, &p);
      if (p.x >= 195) return HTRIGHT;
      if (p.y < 20) return HTCAPTION;
      return HTCLIENT;
    }
    if (msg == WM_GETMINMAXINFO) {
      // Surfaces as the widget's minimum size, checked after the window is shown.
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{150, 80};
      return 0;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE ||
        msg == WM_SETCURSOR)
      seen.push_back({msg, w, l});
    return std::nullopt;
  }, nullptr, WS_POPUP, 0, L"frame", 0, 0, 200, 100);
  ShowWindow(h, SW_SHOWNORMAL);
  QWidget* wd = WinGetWidget(h);
  EXPECT_EQ(wd->minimumSize(), QSize(150, 80));
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent ev(type, QPointF(p), wd->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(wd, &ev);
  };
  send(QEvent::MouseButtonPress, {50, 5}, Qt::LeftButton, Qt::LeftButton);  // caption
  send(QEvent::MouseButtonRelease, {50, 5}, Qt::LeftButton, Qt::NoButton);
  send(QEvent::MouseMove, {198, 50}, Qt::NoButton, Qt::NoButton);            // right border
  EXPECT_EQ(wd->cursor().shape(), Qt::SizeHorCursor);                        // the default handling
  send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);  // client
  send(QEvent::MouseMove, {198, 50}, Qt::NoButton, Qt::LeftButton);          // dragging: client
  std::vector<UINT> msgs;
  for (auto& s : seen) msgs.push_back(s.msg);
  // Traced: the caption press gives the first entry, and its release is not recorded. The hover at
  // x = 198 gives the cursor query and then a frame move. The client press gives WM_LBUTTONDOWN.
  // The last move is at x = 198 again, but with the button held since the client press it stays a
  // client message.
  const std::vector<UINT> want = {WM_NCLBUTTONDOWN, WM_SETCURSOR, WM_NCMOUSEMOVE, WM_LBUTTONDOWN, WM_SETCURSOR,
                                  WM_MOUSEMOVE};
  EXPECT_EQ(msgs, want);
  // The comparison above does not stop the test, so this guards the indexing that follows.
  ASSERT_EQ(seen.size(), want.size());
  EXPECT_EQ(seen[0].w, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(LOWORD(seen[1].l), HTRIGHT);
  // The low word is the hit code: during the drag the cursor query says client even over the
  // border.
  EXPECT_EQ(LOWORD(seen[4].l), HTCLIENT);
  // The drag has to end first, so that the next move is a plain hover and is hit-tested afresh.
  send(QEvent::MouseButtonRelease, {198, 50}, Qt::LeftButton, Qt::NoButton);
  send(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);  // back over the client area
  EXPECT_EQ(wd->cursor().shape(), Qt::ArrowCursor);
  DestroyWindow(h);
}

TEST(WindowFrame, CaptionMovesOnlyWhenDraggedAndMaximisesOnDoubleClick) {
  qpxtest::EnsureQtApp();
  HWND h = MakeWindow([](HWND hwnd, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg != WM_NCHITTEST) return std::nullopt;
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    ScreenToClient(hwnd, &p);
    return p.y < 20 ? HTCAPTION : HTCLIENT;
  }, nullptr, WS_POPUP | WS_MAXIMIZEBOX, 0, L"caption", 100, 100, 200, 100);
  ShowWindow(h, SW_SHOWNORMAL);
  QWidget* wd = WinGetWidget(h);
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent ev(type, QPointF(p), wd->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(wd, &ev);
  };
  auto origin = [&] {
    RECT r;
    GetWindowRect(h, &r);
    return std::make_pair(static_cast<int>(r.left), static_cast<int>(r.top));
  };
  // A click on the caption, then a click elsewhere: nothing was armed, nothing moves.
  send(QEvent::MouseButtonPress, {50, 5}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {50, 5}, Qt::LeftButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, {150, 60}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, {160, 70}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {160, 70}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(origin(), std::make_pair(100, 100));
  // Dragged past the drag distance, the window follows the pointer (no window manager here).
  send(QEvent::MouseButtonPress, {50, 5}, Qt::LeftButton, Qt::LeftButton);
  // One pixel is less than Qt's drag distance, so the window must still be in place.
  send(QEvent::MouseMove, {51, 5}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(origin(), std::make_pair(100, 100));
  send(QEvent::MouseMove, {90, 35}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {90, 35}, Qt::LeftButton, Qt::NoButton);
  // The pointer went from (50, 5) to (90, 35), that is 40 right and 30 down, which takes the
  // origin from (100, 100) to (140, 130).
  EXPECT_EQ(origin(), std::make_pair(140, 130));
  // A double-click on the caption maximises a window with a maximise box, and restores it.
  for (bool zoomed : {true, false}) {
    send(QEvent::MouseButtonPress, {50, 5}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {50, 5}, Qt::LeftButton, Qt::NoButton);
    // Qt replaces the second press of a double-click with this event, so the full sequence is
    // press, release, double-click, release.
    send(QEvent::MouseButtonDblClick, {50, 5}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {50, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(IsZoomed(h) != FALSE, zoomed);
  }
  DestroyWindow(h);
}

TEST(WindowFrame, IconsSetByMessageBecomeTheWidgetsIcon) {
  qpxtest::EnsureQtApp();
  HWND h = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"icon");
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::blue);
  HICON icon = WinIconFromImage(img);
  // WM_SETICON answers with the previous icon, and 0 means there was none.
  EXPECT_EQ(SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(h, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  // No small icon was set, so the big one is expected to stand in for it.
  EXPECT_EQ(SendMessageW(h, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_FALSE(WinGetWidget(h)->windowIcon().isNull());
  DestroyWindow(h);
  // Destroyed after the window, which has the icon in use until then.
  DestroyIcon(icon);
}

// Fills the window with blue and puts a yellow box in its middle, covering x from 50 to 149 and y
// from 25 to 74. EndPaint runs even if no painter is available, so that BeginPaint is always
// paired.
LRESULT CALLBACK PaintProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (QPainter* p = WinDCPainter(dc)) {
      p->fillRect(QRect(0, 0, 200, 100), QColor(0, 128, 255));
      p->fillRect(QRect(50, 25, 100, 50), QColor(255, 200, 0));
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

TEST(WindowPaint, WmPaintDrawsIntoTheBackBufferThatTheScreenShows) {
  qpxtest::EnsureQtApp();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaintProc;
  wc.lpszClassName = L"PaintTestClass";
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, L"PaintTestClass", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(h, SW_SHOWNA);
  InvalidateRect(h, nullptr, TRUE);
  // grab() renders the widget into a pixmap, so the check does not depend on what a screen
  // displays.
  const QImage shot = WinGetWidget(h)->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(200, 100));
  // (5, 5) lies in the blue border and (100, 50) at the centre of the yellow box, so both fills
  // and their order are covered.
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 128, 255));
  EXPECT_EQ(shot.pixelColor(100, 50), QColor(255, 200, 0));
  // The picture is written only when the variable names a folder, for looking at the result by
  // eye.
  if (!qEnvironmentVariableIsEmpty("QPX_SAVE_SHOTS")) shot.save(qEnvironmentVariable("QPX_SAVE_SHOTS") + "/paint.png");
  DestroyWindow(h);
}

}  // namespace
