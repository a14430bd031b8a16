#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <vector>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

struct Seen {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

class WindowWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtApp();
    hwnd_ = MakeWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST))
        seen_.push_back({msg, w, l});
      return std::nullopt;
    }, nullptr, WS_POPUP, 0, L"input", 20, 20, 200, 100);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    widget_ = WinGetWidget(hwnd_);
    ASSERT_NE(widget_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent ev(type, QPointF(p), widget_->mapToGlobal(QPointF(p)), b, held, mods);
    QCoreApplication::sendEvent(widget_, &ev);
  }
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
  ASSERT_EQ(seen_.size(), 5u);
  EXPECT_EQ(seen_[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(seen_[0].w, static_cast<WPARAM>(MK_LBUTTON | MK_CONTROL));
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
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_RETURN},
      {WM_CHAR, '\r'},   {WM_KEYDOWN, VK_F1 + 4}, {WM_KEYDOWN, VK_SHIFT}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  Key(QEvent::KeyRelease, Qt::Key_Shift, "", Qt::ShiftModifier);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(WindowWidgetTest, ADisabledWindowReceivesNoInput) {
  EnableWindow(hwnd_, FALSE);
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  Key(QEvent::KeyPress, Qt::Key_A, "a");
  EXPECT_TRUE(seen_.empty());
  EnableWindow(hwnd_, TRUE);
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(WindowWidgetTest, TheCloseButtonAsksTheProcedureWhichDestroysByDefault) {
  QCloseEvent close;
  QCoreApplication::sendEvent(widget_, &close);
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
  EXPECT_EQ(sizes.back(), std::make_pair(321, 123));
  DestroyWindow(h);
}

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
  const QImage shot = WinGetWidget(h)->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(200, 100));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 128, 255));
  EXPECT_EQ(shot.pixelColor(100, 50), QColor(255, 200, 0));
  if (!qEnvironmentVariableIsEmpty("QPX_SAVE_SHOTS")) shot.save(qEnvironmentVariable("QPX_SAVE_SHOTS") + "/paint.png");
  DestroyWindow(h);
}

}  // namespace
