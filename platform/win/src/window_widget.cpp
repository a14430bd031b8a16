// Top-level windows as frameless Qt widgets; Qt events become window messages.

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "host_widget.h"
#include "win/error.h"
#include "win/gdi.h"
#include "win/input.h"
#include "window_internal.h"

namespace winimpl {
namespace {

// A child gets plain Qt::Widget whatever its extended styles. For the rest the order of the tests
// matters: the tool window that is never activated must be matched first, since the plain tool
// window test would match it too. Both branches assign f anew, so ToolTip or Tool replaces the
// Dialog type of an owned window.
Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle, bool child, bool owned) {
  if (child) return Qt::Widget;
  // Qt writes WM_TRANSIENT_FOR only for dialog-like types: an owned plain window would not
  // stay above its owner under a window manager.
  Qt::WindowFlags f = (owned ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
  if ((exStyle & WS_EX_TOOLWINDOW) && (exStyle & WS_EX_NOACTIVATE)) {
    // Tooltips and drop-downs: placed exactly where asked, never activated.
    f = Qt::ToolTip | Qt::FramelessWindowHint;
  } else if (exStyle & WS_EX_TOOLWINDOW) {
    f = Qt::Tool | Qt::FramelessWindowHint;
  }
  if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
  if (exStyle & WS_EX_NOACTIVATE) f |= Qt::WindowDoesNotAcceptFocus;
  return f;
}

// Returns a copy made under the table lock, so callers can use the text after the lock is gone. An
// unknown handle gives an empty string.
std::wstring WindowText(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return {};
  std::lock_guard<std::mutex> lock(TableMutex());
  return w->text;
}

void SetTransientOwner(QWidget* wd, HWND owner) {
  // An owned window stays above its owner. A Qt parent would do that too, but would also
  // disable it with its owner, which a modal dialog over a disabled owner must not be.
  QWidget* ownerWidget = owner ? WinGetWidget(owner) : nullptr;
  if (!ownerWidget) return;
  // windowHandle() is null until the native window exists, and winId() forces its creation.
  // Without these two calls a widget that was never shown could not be given a transient parent.
  wd->winId();
  ownerWidget->winId();
  if (wd->windowHandle()) wd->windowHandle()->setTransientParent(ownerWidget->windowHandle());
}

}  // namespace

// The cast also fails for a plain QCoreApplication, so a console program counts as having no GUI.
bool HaveGuiApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Each match overwrites the one before, so the last in the order of AllWindows() wins. If that
// window is disabled itself, the search goes down its own chain: A (disabled) owns B (disabled)
// owns C (enabled) gives C for A.
HWND EnabledPopupOf(HWND owner) {
  // The newest shown, enabled window it owns (or one that window owns in turn): the modal
  // dialog that disabled it. Tooltips and drop-downs never take the activation.
  HWND found = nullptr;
  for (const auto& other : AllWindows()) {
    if (other->dead || other->remote || !OnOwnThread(*other)) continue;
    // The lock lives for one turn of the loop only. It must be free before the recursive call
    // below, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(TableMutex());
    if (other->owner != owner || !other->visible || (other->exStyle & WS_EX_NOACTIVATE)) continue;
    found = other->hwnd;
  }
  if (!found) return nullptr;
  if (IsWindowEnabled(found)) return found;
  HWND deeper = EnabledPopupOf(found);
  return deeper ? deeper : nullptr;
}

void CancelModes() {
  for (const auto& w : AllWindows()) {
    if (w->dead || w->remote || w->messageOnly || !OnOwnThread(*w) || !IsTopLevel(*w)) continue;
    if (IsWindowVisible(w->hwnd)) CallProc(w->hwnd, WM_CANCELMODE, 0, 0);
  }
}

void BringPopupForward(HWND hwnd) {
  // As on Windows: a disabled window that is clicked or activated hands the activation to
  // its modal dialog, so the dialog cannot stay hidden behind it.
  if (IsWindowEnabled(hwnd)) return;
  HWND popup = EnabledPopupOf(hwnd);
  if (!popup) return;
  auto w = Find(popup);
  HostWidget* wd = w ? w->widget.data() : nullptr;
  if (!wd || !wd->isWindow()) return;
  wd->raise();
  wd->activateWindow();
}

QWidget* AsQWidget(HostWidget* h) { return h; }

HostWidget::HostWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd_(hwnd) {
  // Without tracking, Qt reports moves only while a button is held, and hovering would produce
  // neither WM_SETCURSOR nor WM_MOUSEMOVE.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The window procedure paints everything; Qt must not clear the area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

// Follows the widget's size lazily and keeps the old pixels at the top left: growing from 200x100
// to 300x100 leaves the first 200 columns and makes the new 100 transparent. The size is at least
// 1x1 because a QPainter cannot work on an empty image. A size change replaces the image, so pixel
// pointers must not be kept across it.
QImage& HostWidget::BackBuffer() {
  const QSize s = size().expandedTo(QSize(1, 1));
  if (back_.size() != s) {
    QImage next(s, QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::transparent);
    if (!back_.isNull()) {
      QPainter p(&next);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, back_);
    }
    back_ = std::move(next);
  }
  return back_;
}

// Move and resize events both end here, and an unchanged rectangle is dropped. The flags tell what
// stayed the same: a window that grows from 200x100 to 300x100 in place gets SWP_NOMOVE without
// SWP_NOSIZE. The first report carries neither flag, so position and size both count as new.
void HostWidget::ReportGeometry() {
  if (!hwnd_) return;
  const QRect g = isWindow() ? geometry() : QRect(pos(), size());
  if (everReported_ && g == reported_) return;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (everReported_ && g.topLeft() == reported_.topLeft()) flags |= SWP_NOMOVE;
  if (everReported_ && g.size() == reported_.size()) flags |= SWP_NOSIZE;
  // Stored before the call: a procedure that moves or resizes the window while handling the
  // message comes back here and must be compared with the new rectangle.
  reported_ = g;
  everReported_ = true;
  WINDOWPOS wp{hwnd_, nullptr, g.x(), g.y(), g.width(), g.height(), flags};
  CallProc(hwnd_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

// The gate in front of the mouse, wheel and key messages. It is false for a disabled window, and
// also when there is no handle or the handle is no longer in the table.
bool HostWidget::InputAllowed() const {
  if (!hwnd_) return false;
  auto w = Find(hwnd_);
  if (!w) return false;
  std::lock_guard<std::mutex> lock(TableMutex());
  return w->enabled;
}

bool HostWidget::event(QEvent* ev) {
  if (hwnd_ && ev->type() == QEvent::WindowActivate) {
    // The keyboard belongs to the window's procedure (its toolkit walks its own controls): a
    // foreign child widget of Qt's (a web view) must not keep Qt's focus in an active window.
    if (isWindow() && !dynamic_cast<HostWidget*>(QApplication::focusWidget())) setFocus(Qt::ActiveWindowFocusReason);
    // Posted: the activation that is being reported must end before another one starts.
    if (!InputAllowed()) QMetaObject::invokeMethod(this, [this] { if (hwnd_) BringPopupForward(hwnd_); }, Qt::QueuedConnection);
    // The caption's message goes before WM_ACTIVATE, the order Windows uses. The focus was already
    // set above, so the procedure sees an active window that holds the keyboard.
    CallProc(hwnd_, WM_NCACTIVATE, TRUE, 0);
    CallProc(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  } else if (hwnd_ && ev->type() == QEvent::WindowDeactivate) {
    CallProc(hwnd_, WM_NCACTIVATE, FALSE, 0);
    CallProc(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0);
  } else if (ev->type() == QEvent::ShortcutOverride) {
    // Every key goes to the window procedure; Qt shortcuts do not exist here.
    ev->accept();
    // Accepting the override makes Qt deliver the key as an ordinary key press, which
    // keyPressEvent then forwards.
    return true;
  } else if (hwnd_ && ev->type() == QEvent::Enter) {
    // The cursor is set on entry, without waiting for the first move. The hit is taken as client
    // area here; the next move event does a real hit test.
    NoteHover(hwnd_);
    CallProc(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
  return QWidget::event(ev);
}

// The procedure paints first and its result is then copied from back_ to the widget. paintRect_
// and inPaint_ describe the paint in progress, so inPaint_ is true only while WM_PAINT runs. Only
// the exposed rectangle is copied; the rest of back_ keeps its pixels for later paints.
void HostWidget::paintEvent(QPaintEvent* ev) {
  if (!hwnd_) return;
  BackBuffer();
  paintRect_ = ev->rect();
  inPaint_ = true;
  CallProc(hwnd_, WM_PAINT, 0, 0);
  inPaint_ = false;
  QPainter p(this);
  // A translucent child (a mask over its parent) is laid over what the parent painted.
  const bool overParent = !isWindow() && testAttribute(Qt::WA_TranslucentBackground);
  // Source mode replaces the pixels with their alpha, so a translucent top-level window shows
  // exactly what the buffer holds. Blending is right only where a parent has already painted
  // below.
  p.setCompositionMode(overParent ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
  p.drawImage(ev->rect(), back_, ev->rect());
  // The shape follows what was painted near the edges (where margins and round corners are),
  // taken once the pending paints are done.
  if (isWindow() && testAttribute(Qt::WA_TranslucentBackground) && !shapePending_ &&
      !rect().adjusted(32, 32, -32, -32).contains(ev->rect())) {
    // Several paints before the timer fires share one update. In a 400x300 window a repaint of
    // 50x50 at (100,100) lies inside the 32 pixel margin and schedules nothing, while one that
    // starts at x = 10 does.
    shapePending_ = true;
    QTimer::singleShot(0, this, [this] {
      shapePending_ = false;
      // The window may have been detached between the paint and the timer.
      if (hwnd_) UpdateShape();
    });
  }
}

// Cuts the window to its solid pixels where no compositor can blend its transparent ones. With a
// compositor, or for a window that is not translucent, a mask is only ever removed.
void HostWidget::UpdateShape() {
  if (DesktopComposited() || !testAttribute(Qt::WA_TranslucentBackground)) {
    if (!mask().isEmpty()) clearMask();
    return;
  }
  // A converted copy is thresholded, so the soft alpha in back_ survives for the next paint.
  QImage opaque = back_.convertToFormat(QImage::Format_ARGB32);
  bool cut = false;
  for (int y = 0; y < opaque.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    for (int x = 0; x < opaque.width(); ++x) {
      // Shadows and soft edges go; bodies (also a tooltip's translucent one) stay.
      const bool solid = qAlpha(row[x]) >= 128;
      // Alpha 127 is cut away and 128 stays. The flag records whether a single pixel was cut; if
      // none was, the window needs no mask at all.
      cut = cut || !solid;
      row[x] = solid ? 0xFF000000u : 0u;
    }
  }
  const QRegion region = cut ? QRegion(QBitmap::fromImage(opaque.createAlphaMask())) : QRegion();
  if (!cut) {
    if (!mask().isEmpty()) clearMask();
  } else if (!region.isEmpty() && region != mask()) {
    // Reached only for a region that has some area and differs from the present mask. A buffer
    // without solid pixels therefore leaves the mask as it is.
    setMask(region);
  }
}

// Does the window manager's work on X11 when none runs. normalGeometry_ is both the rectangle to
// return to and the mark that the window is maximised this way: while it is set, a second maximise
// returns early and cannot overwrite it with the maximised rectangle.
void HostWidget::EmulateMaximize(bool maximize) {
  if (!isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  if (maximize) {
    if (WindowManagerRunning() || !normalGeometry_.isNull() || !screen()) return;
    normalGeometry_ = geometry();
    setGeometry(screen()->availableGeometry());
  } else if (!normalGeometry_.isNull()) {
    setGeometry(normalGeometry_);
    normalGeometry_ = QRect();
  }
}

void HostWidget::CompositingChanged() {
  UpdateShape();
  update();
}

void HostWidget::resizeEvent(QResizeEvent*) {
  // A shape of the old size would cut the new content: shown whole until the next full paint.
  if (isWindow() && !mask().isEmpty()) clearMask();
  ReportGeometry();
}

void HostWidget::moveEvent(QMoveEvent*) { ReportGeometry(); }

// The modifiers are noted before the test, so the key state stays current even over a disabled
// window. The position is relative to the widget, unlike in NonClient and wheelEvent, which send
// screen coordinates.
void HostWidget::Mouse(UINT msg, QMouseEvent* ev) {
  NoteModifiers(ev->modifiers());
  if (!InputAllowed()) return;
  const QPoint p = ev->position().toPoint();
  DispatchQueued(hwnd_, msg, MouseKeyState(ev->buttons(), ev->modifiers()), MAKELPARAM(p.x(), p.y()));
}

// Buttons other than these three give 0, which callers take as "send nothing".
static UINT ButtonMessage(Qt::MouseButton b, UINT left, UINT right, UINT middle) {
  switch (b) {
    case Qt::LeftButton: return left;
    case Qt::RightButton: return right;
    case Qt::MiddleButton: return middle;
    default: return 0;
  }
}

// Asks the procedure which part of the window the pointer is on; the press, double-click and move
// handlers choose between client and non-client messages by the answer.
LRESULT HostWidget::HitTest(QMouseEvent* ev) {
  if (!hwnd_ || !isWindow()) return HTCLIENT;
  // The event's own button is taken out: a left press with nothing else held leaves no buttons and
  // is hit-tested. In a move event button() is NoButton, so a held button stays in, and a drag
  // that began in the client area keeps its client messages when it crosses the caption.
  const Qt::MouseButtons held = ev->buttons() & ~ev->button();
  if (held != Qt::NoButton || GetCapture() == hwnd_) return HTCLIENT;
  const QPoint g = ev->globalPosition().toPoint();
  const LRESULT hit = CallProc(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(g.x(), g.y()));
  // Nowhere, transparent and error spots get the client messages.
  return hit <= HTNOWHERE ? HTCLIENT : hit;
}

void HostWidget::NonClient(UINT msg, LRESULT hit, QMouseEvent* ev) {
  NoteModifiers(ev->modifiers());
  if (!InputAllowed()) return;
  const QPoint g = ev->globalPosition().toPoint();
  DispatchQueued(hwnd_, msg, static_cast<WPARAM>(hit), MAKELPARAM(g.x(), g.y()));
}

void HostWidget::mousePressEvent(QMouseEvent* ev) {
  if (!InputAllowed()) {
    // A click on a disabled window is swallowed; its only effect is to bring the modal dialog
    // forward.
    if (hwnd_ && isWindow()) BringPopupForward(hwnd_);
    return;
  }
  const LRESULT hit = HitTest(ev);
  if (hit != HTCLIENT) {
    // Outside the client area only the left and right buttons are reported. A left press on the
    // caption that reaches DefWidgetMessage arms the move that FollowMove carries out.
    if (ev->button() == Qt::LeftButton) NonClient(WM_NCLBUTTONDOWN, hit, ev);
    else if (ev->button() == Qt::RightButton) NonClient(WM_NCRBUTTONDOWN, hit, ev);
    return;
  }
  if (UINT m = ButtonMessage(ev->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN)) Mouse(m, ev);
}

// Only remembers where the pointer and the window were. Nothing moves until FollowMove sees enough
// distance, so a plain click or double click on the caption leaves the window in place.
void HostWidget::ArmMove(const QPoint& global) {
  moveState_ = MoveState::Armed;
  movePress_ = global;
  moveOrigin_ = pos();
}

// Returns true when the event belongs to a caption drag and must go no further. The states run
// from None through Armed to either the system's move (back to None) or ByUs.
bool HostWidget::FollowMove(QMouseEvent* ev) {
  if (moveState_ == MoveState::None) return false;
  if (!(ev->buttons() & Qt::LeftButton)) {
    // With the left button up the drag is over. The release itself is swallowed, as its press went
    // out as a non-client message; a mere move that shows the button already up is passed on as
    // normal.
    moveState_ = MoveState::None;
    return ev->type() == QEvent::MouseButtonRelease;
  }
  if (ev->type() != QEvent::MouseMove) return false;
  const QPoint g = ev->globalPosition().toPoint();
  if (moveState_ == MoveState::Armed) {
    // With a start distance of 10, a press at (100,100) and a move to (104,103) add up to 7 and
    // are swallowed; (106,105) adds up to 11 and starts the move.
    if ((g - movePress_).manhattanLength() < QApplication::startDragDistance()) return true;
    // The window manager moves it where there is one; without one the window follows itself.
    if (windowHandle() && windowHandle()->startSystemMove()) {
      moveState_ = MoveState::None;
      return true;
    }
    moveState_ = MoveState::ByUs;
  }
  // Reckoned from the press and not from the last event, so skipped moves add no error: origin
  // (50,50), press (100,100), pointer now at (130,90) gives (80,40).
  move(moveOrigin_ + (g - movePress_));
  return true;
}

void HostWidget::mouseReleaseEvent(QMouseEvent* ev) {
  // Comes before any test for a disabled window, so a drag still ends if the window was disabled
  // in the meantime. Mouse() makes that test for the ordinary release.
  if (FollowMove(ev)) return;
  if (UINT m = ButtonMessage(ev->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP)) Mouse(m, ev);
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent* ev) {
  if (!InputAllowed()) return;
  const LRESULT hit = HitTest(ev);
  if (hit != HTCLIENT) {
    if (ev->button() == Qt::LeftButton) NonClient(WM_NCLBUTTONDBLCLK, hit, ev);
    return;
  }
  auto w = hwnd_ ? Find(hwnd_) : nullptr;
  // Qt sends the double click in place of the second press. A class without CS_DBLCLKS must
  // therefore get a normal button-down here, or it would miss every second click of a fast series.
  const bool dbl = w && (w->cls->wc.style & CS_DBLCLKS);
  UINT m = dbl ? ButtonMessage(ev->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK)
               : ButtonMessage(ev->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
  if (m) Mouse(m, ev);
}

void HostWidget::mouseMoveEvent(QMouseEvent* ev) {
  if (!InputAllowed()) return;
  if (FollowMove(ev)) return;
  NoteHover(hwnd_);
  const LRESULT hit = HitTest(ev);
  CallProc(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(hit, WM_MOUSEMOVE));
  // The procedure has just run and may have destroyed the window, so the handle is tested again
  // before it is used.
  if (!hwnd_) return;
  if (hit != HTCLIENT) {
    NonClient(WM_NCMOUSEMOVE, hit, ev);
    return;
  }
  Mouse(WM_MOUSEMOVE, ev);
}

// Qt and Windows both count 120 for one wheel notch, so the delta is passed on unscaled. The
// horizontal sign is turned because the two define it the opposite way round. A diagonal scroll
// sends both messages.
void HostWidget::wheelEvent(QWheelEvent* ev) {
  NoteModifiers(ev->modifiers());
  if (!InputAllowed()) return;
  const QPoint g = ev->globalPosition().toPoint();
  const int dy = ev->angleDelta().y();
  const int dx = ev->angleDelta().x();
  const WORD keys = static_cast<WORD>(MouseKeyState(ev->buttons(), ev->modifiers()));
  if (dy) DispatchQueued(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<short>(dy)), MAKELPARAM(g.x(), g.y()));
  if (dx) DispatchQueued(hwnd_, WM_MOUSEHWHEEL, MAKEWPARAM(keys, static_cast<short>(-dx)), MAKELPARAM(g.x(), g.y()));
}

void HostWidget::leaveEvent(QEvent*) {
  if (!hwnd_) return;
  auto w = Find(hwnd_);
  if (!w || !w->trackLeave) return;
  // Leave tracking is good for one message. It is cleared before the dispatch, so a new request
  // made while WM_MOUSELEAVE is handled is not lost.
  w->trackLeave = false;
  DispatchQueued(hwnd_, WM_MOUSELEAVE, 0, 0);
}

void HostWidget::keyPressEvent(QKeyEvent* ev) {
  NoteModifiers(ev->modifiers());
  if (!InputAllowed()) return;
  const UINT vk = VirtualKeyFromQt(ev->key());
  const bool alt = ev->modifiers() & Qt::AltModifier;
  // Bit 0 is a repeat count of 1, bit 30 says the key was already down and bit 29 that Alt is
  // held: an auto-repeated key with Alt gives 0x60000001.
  const LPARAM lp = 1 | (ev->isAutoRepeat() ? (1 << 30) : 0) | (alt ? (1 << 29) : 0);
  // A key without a virtual code sends no key message, but its text still goes out below.
  if (vk) DispatchQueued(hwnd_, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lp);
  if (!hwnd_) return;
  // The character messages that TranslateMessage would make.
  const std::u32string text = ev->text().toStdU32String();
  for (char32_t c : text) {
    // Qt gives the Delete key this character as text, while on Windows that key makes no WM_CHAR.
    if (c == 0x7F) continue;
    DispatchQueued(hwnd_, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), lp);
    if (!hwnd_) return;
  }
}

void HostWidget::keyReleaseEvent(QKeyEvent* ev) {
  NoteModifiers(ev->modifiers());
  if (!InputAllowed()) return;
  const UINT vk = VirtualKeyFromQt(ev->key());
  const bool alt = ev->modifiers() & Qt::AltModifier;
  // A release sets both bit 30 (was down) and bit 31 (going up): 0xC0000001, or 0xE0000001 with
  // Alt. The unsigned shift keeps bit 31 from overflowing an int.
  const LPARAM lp = static_cast<LPARAM>(1 | (1u << 30) | (1u << 31) | (alt ? (1 << 29) : 0));
  if (vk) DispatchQueued(hwnd_, alt ? WM_SYSKEYUP : WM_KEYUP, vk, lp);
}

void HostWidget::inputMethodEvent(QInputMethodEvent* ev) {
  if (!InputAllowed()) return;
  // Only committed text is forwarded, one WM_CHAR for each code point; text still being composed
  // is not reported. The handle is tested after each message, as the procedure may close the
  // window midway.
  for (char32_t c : ev->commitString().toStdU32String()) {
    DispatchQueued(hwnd_, WM_CHAR, static_cast<WPARAM>(c), 1);
    if (!hwnd_) return;
  }
  ev->accept();
}

QVariant HostWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  RECT rc;
  // Tells the input method where the caret is, so that its candidate list can open there. RECT
  // excludes its right and bottom edges: (10,20,12,36) becomes a rectangle 2 wide and 16 high.
  if (query == Qt::ImCursorRectangle && hwnd_ && CaretRectOf(hwnd_, &rc))
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  return QWidget::inputMethodQuery(query);
}

void HostWidget::focusInEvent(QFocusEvent*) {
  if (!hwnd_) return;
  if (NoteFocus(hwnd_, true)) CallProc(hwnd_, WM_SETFOCUS, 0, 0);
}

void HostWidget::focusOutEvent(QFocusEvent*) {
  if (!hwnd_) return;
  if (NoteFocus(hwnd_, false)) CallProc(hwnd_, WM_KILLFOCUS, 0, 0);
}

void HostWidget::closeEvent(QCloseEvent* ev) {
  // The window procedure decides; its default handling destroys the window.
  ev->ignore();
  // Posted, not called, so the window is not destroyed inside Qt's close handling.
  if (hwnd_) PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void HostWidget::changeEvent(QEvent* ev) {
  if (hwnd_ && ev->type() == QEvent::WindowStateChange) {
    if (auto w = Find(hwnd_)) {
      {
        // The flags are stored before WM_SIZE goes out, so the procedure finds the new state when
        // it asks. The lock ends with this block, because the procedure may call functions that
        // take it.
        std::lock_guard<std::mutex> lock(TableMutex());
        w->iconic = isMinimized();
        w->zoomed = Maximized();
      }
      // Minimised is tested first, since a window can be minimised and maximised at the same time.
      const WPARAM type = isMinimized() ? SIZE_MINIMIZED : Maximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
      CallProc(hwnd_, WM_SIZE, type, MAKELPARAM(width(), height()));
    }
  }
  QWidget::changeEvent(ev);
}

void HostWidget::showEvent(QShowEvent* ev) {
  QWidget::showEvent(ev);
  // The native window exists by the time of a show event. Each later show calls this again, and
  // screenWatched_ keeps it to one connection.
  WatchScreen();
}

int DpiOf(QScreen* s) { return s ? qRound(s->logicalDotsPerInchX()) : USER_DEFAULT_SCREEN_DPI; }

void HostWidget::WatchScreen() {
  if (screenWatched_ || !isWindow() || !windowHandle()) return;
  screenWatched_ = true;
  // The starting DPI is only recorded, so the first WM_DPICHANGED comes with a real change.
  lastDpi_ = DpiOf(windowHandle()->screen());
  connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) { CheckDpi(); });
}

// Reached from a change of screen and from BroadcastDisplayChange, so the same change may arrive
// twice; the comparison with lastDpi_ lets one message through. Going from 96 to 144 sends 144 in
// both halves of wParam.
void HostWidget::CheckDpi() {
  if (!hwnd_ || !windowHandle()) return;
  const int dpi = DpiOf(windowHandle()->screen());
  if (dpi == lastDpi_) return;
  lastDpi_ = dpi;
  // The suggested rectangle keeps the window where it is; the toolkit scales its content.
  const QRect g = geometry();
  RECT suggested{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  CallProc(hwnd_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void HostWidget::dragEnterEvent(QDragEnterEvent* ev) {
  // An ignored event tells Qt that the drag is refused here. This happens for a detached widget
  // and whenever DragEvent returns false.
  if (!hwnd_ || !DragEvent(hwnd_, ev)) ev->ignore();
}

void HostWidget::dragMoveEvent(QDragMoveEvent* ev) {
  if (!hwnd_ || !DragEvent(hwnd_, ev)) ev->ignore();
}

void HostWidget::dragLeaveEvent(QDragLeaveEvent* ev) {
  if (hwnd_) DragEvent(hwnd_, ev);
}

void HostWidget::dropEvent(QDropEvent* ev) {
  if (!hwnd_ || !DragEvent(hwnd_, ev)) ev->ignore();
}

namespace {

// Screens coming, going or changing size: every top-level window hears WM_DISPLAYCHANGE,
// and a window whose screen's DPI changed hears WM_DPICHANGED.
void BroadcastDisplayChange() {
  QScreen* primary = QGuiApplication::primaryScreen();
  const QSize size = primary ? primary->geometry().size() : QSize(1920, 1080);
  for (auto& w : AllWindows()) {
    if (w->dead || w->remote || !w->widget || !OnOwnThread(*w) || !w->widget->isWindow()) continue;
    // The DPI check runs first, so a window has heard of its new scale before WM_DISPLAYCHANGE.
    // The 32 in that message is the colour depth in bits per pixel.
    w->widget->CheckDpi();
    CallProc(w->hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(size.width(), size.height()));
  }
}

void WatchScreenObject(QScreen* s) {
  // The screen is its own context object, so both connections end with it.
  QObject::connect(s, &QScreen::geometryChanged, s, [] { BroadcastDisplayChange(); });
  QObject::connect(s, &QScreen::logicalDotsPerInchChanged, s, [] { BroadcastDisplayChange(); });
}

// Runs for each new widget but connects only once. Screens present now are watched here, and later
// ones when screenAdded reports them.
void WatchScreens() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  for (QScreen* s : QGuiApplication::screens()) WatchScreenObject(s);
  QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen* s) {
    WatchScreenObject(s);
    BroadcastDisplayChange();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, app, [](QScreen*) { BroadcastDisplayChange(); });
}

Qt::CursorShape BorderCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM: return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

// A hit code that stands for a resize cursor shape (HTNOWHERE for other shapes).
LRESULT ShapeHit(Qt::CursorShape shape) {
  // One code for each shape is enough, as the result is only tested for being a border: HTRIGHT
  // shows the horizontal shape, which comes back as HTLEFT.
  switch (shape) {
    case Qt::SizeHorCursor: return HTLEFT;
    case Qt::SizeVerCursor: return HTTOP;
    case Qt::SizeFDiagCursor: return HTTOPLEFT;
    case Qt::SizeBDiagCursor: return HTTOPRIGHT;
    default: return HTNOWHERE;
  }
}

// An empty result also serves as the test for "not a resize border".
Qt::Edges BorderEdges(LRESULT hit) {
  switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

}  // namespace

// Default handling of the messages that need the Qt widget. True means the message is dealt with
// and *result holds its answer; false leaves it to the caller.
bool DefWidgetMessage(Window& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HostWidget* wd = w.widget.data();
  *result = 0;
  switch (msg) {
    case WM_NCLBUTTONDOWN: {
      // A frameless window moves and resizes where its procedure says caption or border.
      if (!wd || !wd->windowHandle()) return true;
      // The coordinates are read as signed values, since a screen left of the primary one has
      // negative ones: 0xFF9C is -100.
      if (wParam == HTCAPTION) wd->ArmMove(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      else if (Qt::Edges e = BorderEdges(static_cast<LRESULT>(wParam))) wd->windowHandle()->startSystemResize(e);
      return true;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w.style & WS_MAXIMIZEBOX))
        ShowWindow(w.hwnd, IsZoomed(w.hwnd) ? SW_RESTORE : SW_MAXIMIZE);
      return true;
    case WM_SETCURSOR: {
      // The hit code was packed into 16 bits. The signed cast brings negative codes back, so that
      // 0xFFFF is HTTRANSPARENT (-1) again.
      const LRESULT hit = static_cast<SHORT>(LOWORD(lParam));
      if (BorderEdges(hit)) {
        if (wd) wd->setCursor(BorderCursor(hit));
        *result = TRUE;
        return true;
      }
      if (hit == HTCLIENT && w.cls->wc.hCursor) {
        SetCursor(w.cls->wc.hCursor);
        *result = TRUE;
        return true;
      }
      // Leaving a border: the resize shape must not stay on over the rest of the window.
      if (wd && BorderEdges(static_cast<LRESULT>(ShapeHit(wd->cursor().shape())))) wd->setCursor(Qt::ArrowCursor);
      return true;
    }
    case WM_SETICON: {
      // A reference to the slot, so the old icon can be returned before the new one takes its
      // place. Both slots then go into one QIcon, which lets Qt choose by size.
      HICON& slot = wParam == ICON_SMALL ? w.smallIcon : w.bigIcon;
      *result = reinterpret_cast<LRESULT>(slot);
      slot = reinterpret_cast<HICON>(lParam);
      if (wd) {
        QIcon icon;
        for (HICON h : {w.bigIcon, w.smallIcon}) {
          const QImage img = WinIconImage(h);
          if (!img.isNull()) icon.addPixmap(QPixmap::fromImage(img));
        }
        wd->setWindowIcon(icon);
      }
      return true;
    }
    // A missing small icon is answered with the big one, but not the other way round.
    case WM_GETICON:
      *result = reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? (w.smallIcon ? w.smallIcon : w.bigIcon) : w.bigIcon);
      return true;
    default: return false;
  }
}

void ApplyMinTrackSize(Window& w) {
  HostWidget* wd = w.widget.data();
  if (!wd || !wd->isWindow()) return;
  MINMAXINFO mmi{};
  int cx = 0, cy = 0;
  ScreenSize(&cx, &cy);
  if (QScreen* s = wd->screen()) {
    // The work area: a minimum above it would leave the window nothing to maximise to.
    cx = s->availableGeometry().width();
    cy = s->availableGeometry().height();
  }
  mmi.ptMaxSize = POINT{cx, cy};
  mmi.ptMaxTrackSize = POINT{cx, cy};
  // The procedure fills in the structure, and only its minimum is used afterwards. A minimum left
  // at zero in both directions changes nothing; 300 by 0 limits the width alone.
  CallProc(w.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (mmi.ptMinTrackSize.x > 0 || mmi.ptMinTrackSize.y > 0)
    wd->setMinimumSize(std::max(0, static_cast<int>(mmi.ptMinTrackSize.x)), std::max(0, static_cast<int>(mmi.ptMinTrackSize.y)));
}

HostWidget* CreateHostWidget(const std::shared_ptr<Window>& w, const CREATESTRUCTW& cs) {
  WatchScreens();
  QWidget* parentWidget = nullptr;
  const bool child = (cs.style & WS_CHILD) && w->parent;
  // The parent may have no widget. The flags below then treat the window as top-level, because a
  // child without a Qt parent would otherwise lack the frameless window type.
  if (child) parentWidget = WinGetWidget(w->parent);
  auto* wd = new HostWidget(w->hwnd, parentWidget,
                            FlagsFor(cs.style, cs.dwExStyle, child && parentWidget, !child && w->owner));
  if (cs.dwExStyle & WS_EX_LAYERED) wd->setAttribute(Qt::WA_TranslucentBackground);
  // Qt must paint the parent under a translucent child before the child paints.
  if (child && (cs.dwExStyle & WS_EX_LAYERED)) wd->setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (cs.dwExStyle & WS_EX_NOACTIVATE) wd->setAttribute(Qt::WA_ShowWithoutActivating);
  // Qt sizes cannot sensibly be negative, so such a request becomes 0.
  wd->setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
  // Qt shows a child with its parent unless it was hidden explicitly; a child window without
  // WS_VISIBLE stays hidden until ShowWindow (else a hidden mask would take the keyboard).
  if (child && parentWidget) wd->hide();
  if (!child) SetTransientOwner(wd, w->owner);
  return wd;
}

void DestroyHostWidget(Window& w) {
  HostWidget* wd = w.widget.data();
  if (!wd) return;
  // Detaching comes first, so the events that hide() causes find the widget already cut off from
  // its window.
  wd->Detach();
  wd->hide();
  // The widget may be inside one of its own event handlers right now.
  wd->deleteLater();
  w.widget = nullptr;
}

void ReportGeometry(HWND hwnd) {
  auto w = Find(hwnd);
  if (w && w->widget) w->widget->ReportGeometry();
}

void UpdateWidgetFlags(Window& w) {
  HostWidget* wd = w.widget.data();
  if (!wd || !wd->isWindow()) return;
  DWORD style, ex;
  HWND owner;
  {
    // The values are copied under the lock and used after it, because the Qt calls below can run
    // event handlers that take the same lock.
    std::lock_guard<std::mutex> lock(TableMutex());
    style = w.style;
    ex = w.exStyle;
    owner = w.owner;
  }
  const Qt::WindowFlags want = FlagsFor(style, ex, false, owner != nullptr);
  const bool visible = wd->isVisible();
  // Changing the flags hides the widget and may recreate its native window, so it is done only for
  // a real difference. That is also why the owner is set again at the end.
  if (wd->windowFlags() != want) {
    wd->setWindowFlags(want);  // hides the widget
    if (visible) wd->show();
  }
  wd->setAttribute(Qt::WA_TranslucentBackground, (ex & WS_EX_LAYERED) != 0);
  SetTransientOwner(wd, owner);
}

void SetWidgetTitle(Window& w) {
  HostWidget* wd = w.widget.data();
  if (!wd) return;
  wd->setWindowTitle(QString::fromStdWString(WindowText(w.hwnd)));
}

void SetAcceptDrops(Window& w, bool accept) {
  if (HostWidget* wd = w.widget.data()) wd->setAcceptDrops(accept);
}

}  // namespace winimpl

using namespace winimpl;

// Climbs from any Qt widget, such as a foreign one inside a window, to the nearest host that still
// has a handle. Detached hosts are passed over, and null gives null.
HWND WinFromWidget(const QWidget* widget) {
  for (const QWidget* wd = widget; wd; wd = wd->parentWidget()) {
    if (auto* h = dynamic_cast<const HostWidget*>(wd)) {
      if (h->hwnd()) return h->hwnd();
    }
  }
  return nullptr;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!OnOwnThread(*w)) {
    // Qt widgets live on the GUI thread; hand the request over.
    RECT copy = rect ? *rect : RECT{0, 0, 0, 0};
    // The caller's RECT may be gone when the request runs, so it is copied, and this flag keeps
    // "no rectangle" apart from an empty one.
    const bool whole = rect == nullptr;
    auto q = w->queue;
    // Held until the call is queued, so the dispatcher tested on the next line is still the one
    // used.
    std::lock_guard<std::mutex> lock(q->objectMutex);
    if (!q->dispatcher) return FALSE;
    QMetaObject::invokeMethod(q->dispatcher, [hwnd, copy, whole] { InvalidateRect(hwnd, whole ? nullptr : &copy, TRUE); });
    return TRUE;
  }
  HostWidget* wd = w->widget.data();
  if (!wd) return TRUE;
  // Only schedules a paint; Qt merges several requests into one paintEvent. A window without a
  // widget still reports success.
  if (rect) wd->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  else wd->update();
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote) return FALSE;
  if (!OnOwnThread(*w)) return FALSE;
  if (HostWidget* wd = w->widget.data()) {
    // repaint() runs paintEvent, and with it WM_PAINT, before it returns. A hidden window is not
    // painted but still gives TRUE.
    if (wd->isVisible()) wd->repaint();
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return Find(hwnd) ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
  if (!HaveGuiApp()) return nullptr;
  // Qt knows only this program's windows, so the result is null while another program is active.
  return WinFromWidget(QApplication::activeWindow());
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->remote) {
    std::string reply;
    return RemoteCall(*w->remote, "foreground", &reply) ? TRUE : FALSE;
  }
  if (!OnOwnThread(*w)) return FALSE;
  HostWidget* wd = w->widget.data();
  if (!wd) return FALSE;
  // For a child the window around it is activated. If that window is disabled, the activation
  // moves on to its modal dialog.
  QWidget* top = wd->window();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) top->raise();
  top->activateWindow();
  if (auto* host = dynamic_cast<HostWidget*>(top); host && host->hwnd()) BringPopupForward(host->hwnd());
  return TRUE;
}

HWND GetActiveWindow() { return GetForegroundWindow(); }
