// Keyboard state, focus, capture and cursors over Qt.

#include "win/input.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputMethod>
#include <QStyleHints>
#include <QWidget>

#include <atomic>

#include "host_widget.h"
#include "win/error.h"
#include "window_internal.h"

namespace winimpl {
namespace {

// Modifiers as the program's windows last saw them: the offscreen platform cannot be asked.
std::atomic<int> g_modifiers{0};

// Pairs a predefined cursor id with its Qt shape. The address of a table entry serves as the
// HCURSOR.
struct StockCursor {
  uintptr_t id;
  Qt::CursorShape shape;
};

// Handles point into this array, so entries must stay in place while the program runs. It is not
// const because HCURSOR is made from a plain pointer.
StockCursor g_cursors[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},   {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor}, {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor}, {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor},
};

// Cursor, hover window and show count are kept per thread, so one thread's calls do not affect
// another's.
thread_local HCURSOR t_cursor = nullptr;
thread_local HWND t_hover = nullptr;
thread_local int t_cursorCount = 0;

// now: the physical state (GetAsyncKeyState) where the platform can tell it; otherwise, and
// for GetKeyState, the state that came with the last input event.
bool KeyDown(int vk, bool now) {
  Qt::KeyboardModifiers mods(g_modifiers.load());
  // The cast also fails when there is no application object or only a console one; querying the
  // keyboard needs a GUI application.
  if (now && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
      QGuiApplication::platformName() != QLatin1String("offscreen"))
    mods = QGuiApplication::queryKeyboardModifiers();
  switch (vk) {
    // Qt's modifiers do not tell left from right, so the sided codes give the same answer as the
    // general one.
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: return mods & Qt::ShiftModifier;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return mods & Qt::ControlModifier;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return mods & Qt::AltModifier;
    case VK_LWIN:
    case VK_RWIN: return mods & Qt::MetaModifier;
    default: break;
  }
  // Mouse buttons also come from the GUI application; without one they count as up.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  switch (vk) {
    case VK_LBUTTON: return b & Qt::LeftButton;
    case VK_RBUTTON: return b & Qt::RightButton;
    case VK_MBUTTON: return b & Qt::MiddleButton;
    // Keys other than modifiers and these buttons are not tracked and read as up.
    default: return false;
  }
}

}  // namespace

// Translates a Qt key to a virtual-key code and returns 0 when the table has no match, so callers
// must treat 0 as "no key".
UINT VirtualKeyFromQt(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<UINT>(key);  // the same codes in both
  // Both sets number the function keys without gaps, so the offset carries over: Key_F5 is 4 past
  // Key_F1 and becomes VK_F1 + 4, which is VK_F5.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own, while Windows sends VK_TAB with Shift held.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon: return VK_OEM_1;
    // Plus and equals share one key on a US keyboard, hence one code.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Slash: return VK_OEM_2;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    default: return 0;
  }
}

// Builds the MK_* mask that goes with mouse messages; several bits can be set at once, such as
// MK_LBUTTON | MK_SHIFT for a shift-drag.
WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// Keeps the modifiers of the latest input event for KeyDown, which falls back on them when the
// platform cannot be asked.
void NoteModifiers(Qt::KeyboardModifiers mods) { g_modifiers = static_cast<int>(mods.toInt()); }

// When SetFocus moves focus from A to B, the queue already names B. Qt's later focus-out for A and
// focus-in for B therefore both return false, and no message goes out twice. When Qt moves the
// focus itself, both return true and the queue is updated here.
bool NoteFocus(HWND hwnd, bool in) {
  auto q = CurrentQueue();
  if (in) {
    if (q->focus == hwnd) return false;
    q->focus = hwnd;
    return true;
  }
  if (q->focus != hwnd) return false;
  q->focus = nullptr;
  return true;
}

void NoteHover(HWND hwnd) { t_hover = hwnd; }

}  // namespace winimpl

using namespace winimpl;

// The high bit makes the SHORT negative, so both usual tests, < 0 and & 0x8000, work.
SHORT GetKeyState(int vk) { return KeyDown(vk, false) ? static_cast<SHORT>(0x8000) : 0; }

SHORT GetAsyncKeyState(int vk) { return KeyDown(vk, true) ? static_cast<SHORT>(0x8000) : 0; }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  // QCursor needs a GUI application; without one the call still succeeds and reports the origin.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    *point = POINT{0, 0};
    return TRUE;
  }
  const QPoint p = QCursor::pos();
  *point = POINT{p.x(), p.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return FALSE;
  QCursor::setPos(x, y);
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // Predefined cursors are named by a small integer carried in the pointer, so the value is
  // compared and never read as text.
  const auto id = reinterpret_cast<uintptr_t>(name);
  // Only a null instance selects the predefined cursors; a module handle ends in the not-found
  // error.
  if (!instance) {
    for (auto& c : g_cursors)
      if (c.id == id) return reinterpret_cast<HCURSOR>(&c);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Remembers the handle for the thread and applies it to the widget under the pointer, if there is
// one. Without a hover window only the stored value changes.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = t_cursor;
  t_cursor = cursor;
  QWidget* wd = t_hover ? WinGetWidget(t_hover) : nullptr;
  if (wd) {
    // A null handle, or one not from the table, leaves this value in place and so hides the
    // pointer.
    Qt::CursorShape shape = Qt::BlankCursor;
    for (auto& c : g_cursors)
      if (reinterpret_cast<HCURSOR>(&c) == cursor) shape = c.shape;
    // Skips the Qt call when the shape is already right, as programs often set the cursor on every
    // mouse move.
    if (wd->cursor().shape() != shape) wd->setCursor(shape);
  }
  return old;
}

HCURSOR GetCursor() { return t_cursor; }

// Returns the count after the change: the first call with FALSE gives -1, and a matching TRUE
// brings it back to 0.
int ShowCursor(BOOL show) { return show ? ++t_cursorCount : --t_cursorCount; }

// Moves the focus within the calling thread: the queue is updated first, then the old and new
// windows are told, and Qt follows last. Returns the previous focus window. Null can mean failure
// or that nothing had focus; on failure the last error is set.
HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND prev = q->focus;
  if (!hwnd) {
    if (prev) {
      // Cleared before the message, so GetFocus inside the handler already returns null.
      q->focus = nullptr;
      CallProc(prev, WM_KILLFOCUS, 0, 0);
    }
    return prev;
  }
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Focus belongs to a thread's queue, so a window of another thread is refused.
  if (!OnOwnThread(*w)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (prev == hwnd) return prev;
  // Reported at once, as Windows does; the matching Qt focus events are then quiet.
  q->focus = hwnd;
  if (prev) CallProc(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  // Looked up after both procedures have run, because a handler may have destroyed the window.
  if (QWidget* wd = WinGetWidget(hwnd)) {
    if (wd->isVisible()) {
      // Qt delivers keyboard focus only inside the active window, so the top-level window is
      // activated first.
      wd->window()->activateWindow();
      wd->setFocus(Qt::OtherFocusReason);
    }
  }
  return prev;
}

HWND GetFocus() { return CurrentQueue()->focus; }

HWND SetActiveWindow(HWND hwnd) {
  // Read before the change, since the caller expects the previous window.
  HWND prev = GetForegroundWindow();
  SetForegroundWindow(hwnd);
  return prev;
}

// Sends all mouse input of the thread to one window and returns the previous holder. A null,
// unknown or foreign window changes nothing.
HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  HWND prev = q->capture;
  auto w = Find(hwnd);
  if (!w || w->remote || !OnOwnThread(*w)) return prev;
  if (prev == hwnd) return prev;
  if (prev) {
    // The old widget gives up Qt's grab before its window is told that it lost the capture.
    if (QWidget* old = WinGetWidget(prev)) old->releaseMouse();
    CallProc(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  q->capture = hwnd;
  if (QWidget* wd = WinGetWidget(hwnd)) {
    // Qt can grab the mouse only for a visible widget; for a hidden one the queue still records
    // the capture.
    if (wd->isVisible()) wd->grabMouse();
  }
  return prev;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND prev = q->capture;
  if (!prev) return TRUE;
  // Cleared before WM_CAPTURECHANGED is sent, so a handler that calls ReleaseCapture again returns
  // at once instead of looping.
  q->capture = nullptr;
  if (QWidget* wd = WinGetWidget(prev)) wd->releaseMouse();
  CallProc(prev, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return CurrentQueue()->capture; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme) return FALSE;
  auto w = Find(tme->hwndTrack);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only leave tracking has an effect here: TME_LEAVE switches the window's flag on, and TME_LEAVE
  // with TME_CANCEL switches it off. Other requests succeed without changing anything.
  if (tme->dwFlags & TME_LEAVE) w->trackLeave = !(tme->dwFlags & TME_CANCEL);
  return TRUE;
}

namespace {

// The thread's one caret. A null window means there is none, and the other fields then do not
// matter.
struct Caret {
  HWND hwnd = nullptr;
  RECT rect{0, 0, 0, 0};
};
thread_local Caret t_caret;

// Makes Qt ask again for the cursor rectangle, so that an input method's candidate window follows
// the caret. Does nothing without a GUI application.
void TellInputMethod() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QInputMethod* im = app->inputMethod()) im->update(Qt::ImCursorRectangle);
}

}  // namespace

namespace winimpl {

bool CaretRectOf(HWND hwnd, RECT* rect) {
  // The null test matters: without a caret, a null hwnd would otherwise match.
  if (!t_caret.hwnd || t_caret.hwnd != hwnd) return false;
  *rect = t_caret.rect;
  return true;
}

}  // namespace winimpl

// Replaces a caret the thread already has and starts the new one at the origin. The bitmap is not
// used.
BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  t_caret.hwnd = hwnd;
  // A zero or negative size becomes 1, so the rectangle is never empty.
  t_caret.rect = RECT{0, 0, width > 0 ? width : 1, height > 0 ? height : 1};
  TellInputMethod();
  return TRUE;
}

BOOL DestroyCaret() {
  if (!t_caret.hwnd) return FALSE;
  t_caret = Caret();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!t_caret.hwnd) return FALSE;
  // Only the position changes: a 2 x 16 caret moved to (10, 20) ends up as (10, 20, 12, 36).
  LONG w = t_caret.rect.right - t_caret.rect.left, h = t_caret.rect.bottom - t_caret.rect.top;
  t_caret.rect = RECT{x, y, x + w, y + h};
  TellInputMethod();
  return TRUE;
}

// Gives back the top-left corner, the same point SetCaretPos was given.
BOOL GetCaretPos(LPPOINT point) {
  if (!t_caret.hwnd || !point) return FALSE;
  point->x = t_caret.rect.left;
  point->y = t_caret.rect.top;
  return TRUE;
}

UINT GetDoubleClickTime() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return static_cast<UINT>(app->styleHints()->mouseDoubleClickInterval());
  // Stands in for the system setting when there is no GUI application to ask.
  return 500;
}
