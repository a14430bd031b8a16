#pragma once
// The Qt widget behind a top-level (or child) window: turns Qt events into WM_* messages
// and keeps the back buffer the window procedure paints into.

#include <QImage>
#include <QRect>
#include <QWidget>

#include "win/window.h"

namespace winimpl {

class HostWidget : public QWidget {
 public:
  HostWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);

  HWND hwnd() const { return hwnd_; }
  // Cuts the link to the window once it is destroyed; later Qt events are ignored.
  void Detach() { hwnd_ = nullptr; }

  // The back buffer, sized to the widget (device pixels; Qt's own scaling is off).
  QImage& BackBuffer();
  // The area being repainted while WM_PAINT runs inside paintEvent; empty otherwise.
  QRect PaintRect() const { return inPaint_ ? paintRect_ : QRect(); }
  bool InPaint() const { return inPaint_; }

  // Sends WM_WINDOWPOSCHANGED when the geometry differs from what was last reported.
  void ReportGeometry();
  // Takes the current geometry as reported (the creator reported it itself).
  void MarkReported() {
    reported_ = isWindow() ? geometry() : QRect(pos(), size());
    everReported_ = true;
  }

  // A press on the caption: the window moves once the pointer has travelled past the drag
  // distance with the button held, so a click or a double-click on it moves nothing.
  void ArmMove(const QPoint& global);

  // Without a window manager nobody maximises: the window fills its screen's work area
  // itself and goes back to the exact geometry it had.
  void EmulateMaximize(bool maximize);
  bool Maximized() const { return isMaximized() || !normalGeometry_.isNull(); }

  // A compositing manager started or stopped: the translucent margin is shown or cut away.
  void CompositingChanged();

  // Sends WM_DPICHANGED when the window's screen has another DPI than before.
  void CheckDpi();

 protected:
  bool event(QEvent* ev) override;
  void paintEvent(QPaintEvent* ev) override;
  void resizeEvent(QResizeEvent* ev) override;
  void moveEvent(QMoveEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;
  void mouseDoubleClickEvent(QMouseEvent* ev) override;
  void mouseMoveEvent(QMouseEvent* ev) override;
  void wheelEvent(QWheelEvent* ev) override;
  void leaveEvent(QEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  // Tab is the window procedure's (the toolkit walks its own controls): Qt must not move its
  // focus to a child widget (a mask) instead of delivering the key.
  bool focusNextPrevChild(bool) override { return false; }
  void keyReleaseEvent(QKeyEvent* ev) override;
  void inputMethodEvent(QInputMethodEvent* ev) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* ev) override;
  void focusOutEvent(QFocusEvent* ev) override;
  void closeEvent(QCloseEvent* ev) override;
  void changeEvent(QEvent* ev) override;
  void showEvent(QShowEvent* ev) override;
  void dragEnterEvent(QDragEnterEvent* ev) override;
  void dragMoveEvent(QDragMoveEvent* ev) override;
  void dragLeaveEvent(QDragLeaveEvent* ev) override;
  void dropEvent(QDropEvent* ev) override;

 private:
  bool InputAllowed() const;
  void Mouse(UINT msg, QMouseEvent* ev);
  // The procedure's WM_NCHITTEST for a point; HTCLIENT while a button is held or the mouse
  // is captured, as Windows sends client messages then.
  LRESULT HitTest(QMouseEvent* ev);
  void NonClient(UINT msg, LRESULT hit, QMouseEvent* ev);
  void WatchScreen();
  // Without a compositor an X server shows translucent pixels as black: the window is shaped
  // to its opaque pixels instead (the shadow margin is not drawn). Taken from a full paint.
  void UpdateShape();
  // True when the event belongs to an armed or running caption move.
  bool FollowMove(QMouseEvent* ev);

  HWND hwnd_;
  QImage back_;
  bool inPaint_ = false;
  QRect paintRect_;
  QRect reported_;
  bool everReported_ = false;
  bool screenWatched_ = false;
  int lastDpi_ = 0;
  enum class MoveState { None, Armed, ByUs } moveState_ = MoveState::None;
  QPoint movePress_;   // global pointer at the press
  QPoint moveOrigin_;  // window position at the press
  bool shapePending_ = false;
  QRect normalGeometry_;  // before an emulated maximise; null when none is in effect
};

// The desktop (x11_desktop.cpp): a compositing manager runs (watched from the first call on;
// true on platforms that compose every window), a window manager runs.
bool DesktopComposited();
bool WindowManagerRunning();

// The caret rectangle of the calling thread when it belongs to hwnd (input.cpp).
bool CaretRectOf(HWND hwnd, RECT* rect);

// Key translation (input.cpp).
UINT VirtualKeyFromQt(int key);
WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
void NoteModifiers(Qt::KeyboardModifiers mods);
// Records a focus change Qt reports; false when SetFocus already reported it.
bool NoteFocus(HWND hwnd, bool in);
// The window under the pointer, whose cursor SetCursor changes.
void NoteHover(HWND hwnd);

// Drag-and-drop events of a window (ole.cpp); true when a drop target took them.
bool DragEvent(HWND hwnd, QEvent* ev);

}  // namespace winimpl
