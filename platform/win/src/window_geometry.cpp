// Showing, enabling, placement and rectangles of windows, and the relations between them
// (parent, owner, siblings, ancestors).
#include "win/window.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#include "win/error.h"
#include "win/input.h"
#include "window_internal.h"

using namespace winimpl;

namespace {

// Takes minimised/maximised state and the rectangle from the widget.
void SyncStateFromWidget(Window& w) {
  // Must run on the window's thread, since it reads the widget, and without TableMutex() held,
  // since it takes that lock itself.
  QWidget* wd = WidgetOf(w);
  if (!wd) return;
  std::lock_guard<std::mutex> lock(TableMutex());
  // Visibility stays as ShowWindow set it: Qt calls a child hidden while its parent is.
  w.iconic = wd->isMinimized();
  auto* host = dynamic_cast<HostWidget*>(wd);
  w.zoomed = host ? host->Maximized() : wd->isMaximized();
  // A child's geometry() is relative to its parent, so it is mapped to the screen; w.rect is in
  // screen coordinates for both kinds of window.
  const QRect g = wd->isWindow() ? wd->geometry() : QRect(wd->mapToGlobal(QPoint(0, 0)), wd->size());
  // Right and bottom are exclusive: a widget at 10,20 of size 300 x 200 gives {10, 20, 310, 220}.
  w.rect = RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

}  // namespace

// Returns whether the window was visible before, not whether the call worked. A window with a
// widget gets its state through Qt and is then read back; one without keeps it in the record
// alone.
BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The owning process is asked to do it, and here the result is whether it answered yes.
  if (w->remote) return RemoteAnswersYes(*w->remote, "show " + std::to_string(cmd)) ? TRUE : FALSE;
  if (!CheckThread(*w)) return FALSE;
  bool wasVisible;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    wasVisible = w->visible;
  }
  const bool show = cmd != SW_HIDE;
  // Sent only when visibility changes, and with TableMutex() released, because the procedure may
  // call back into functions that lock it.
  if (show != wasVisible) CallProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The procedure may have destroyed the window. The record itself lives on through w, but its
  // widget must not be touched any more.
  if (!Find(hwnd)) return wasVisible;

  if (QWidget* wd = WidgetOf(*w)) {
    // Done before the widget is shown, so that it does not first appear smaller than its procedure
    // allows.
    if (show) ApplyMinTrackSize(*w);
    const bool noActivate = cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE ||
                            (w->exStyle & WS_EX_NOACTIVATE);
    // Qt reads this attribute when showing, so it has to be set before the switch. It is written
    // on each call, which also clears what an earlier call left.
    wd->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    switch (cmd) {
      case SW_HIDE: wd->hide(); break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
      case SW_SHOWDEFAULT:
        // Only the two state bits are removed; others, such as full screen, are kept.
        wd->setWindowState(wd->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        wd->show();
        if (auto* host = dynamic_cast<HostWidget*>(wd)) host->EmulateMaximize(false);
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE:
        wd->setWindowState((wd->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        wd->show();
        break;
      case SW_SHOWMAXIMIZED:
        wd->setWindowState((wd->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        wd->show();
        if (auto* host = dynamic_cast<HostWidget*>(wd)) host->EmulateMaximize(true);
        break;
      default: wd->show(); break;  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE keep the state
    }
    // Activating a minimised window would ask the window manager to map it again.
    const bool minimise = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
    if (show && !noActivate && !minimise && wd->isWindow()) wd->activateWindow();
    w->style &= ~WS_VISIBLE;
    // Reads the state Qt ended up with. It leaves visible alone, so that field is set separately
    // below.
    SyncStateFromWidget(*w);
    {
      std::lock_guard<std::mutex> lock(TableMutex());
      w->visible = show;  // a hidden owner keeps Qt's own flag false; the window says shown
    }
    // Comes after the lock is released, since a changed geometry is reported to the window
    // procedure.
    ReportGeometry(hwnd);
    return wasVisible;
  }
  // No widget: only the flags change, and the show commands that keep the state fall to the
  // default case.
  std::lock_guard<std::mutex> lock(TableMutex());
  w->visible = show;
  switch (cmd) {
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: w->iconic = w->zoomed = false; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: w->iconic = true; break;
    case SW_SHOWMAXIMIZED:
      w->zoomed = true;
      w->iconic = false;
      break;
    default: break;
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->remote) return RemoteAnswersYes(*w->remote, "visible") ? TRUE : FALSE;
  std::lock_guard<std::mutex> lock(TableMutex());
  if (!w->visible) return FALSE;
  // A child is visible only while its parents are.
  HWND p = w->parent;
  // Walks up under one lock with FindLocked, as TableMutex() cannot be locked twice by a thread. A
  // parent that is hidden or no longer in the table makes the child invisible.
  while (p) {
    const Window* parent = FindLocked(p);
    if (!parent || !parent->visible) return FALSE;
    p = parent->parent;
  }
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->remote) return RemoteAnswersYes(*w->remote, "iconic") ? TRUE : FALSE;
  std::lock_guard<std::mutex> lock(TableMutex());
  return w->iconic;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote) return FALSE;
  std::lock_guard<std::mutex> lock(TableMutex());
  return w->zoomed;
}

// Returns whether the window was disabled before. There is no thread check: the flag is guarded by
// the table lock and SendMessageW carries WM_ENABLE to the window's own thread.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
  }
  // Nothing changes when the window already is as asked, so no WM_ENABLE is sent.
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable && OnOwnThread(*w)) {
    auto q = w->queue;
    // A disabled window gets no input, so it must not keep the mouse capture. The queue's capture
    // field belongs to the window's thread, hence the thread test above.
    if (q->capture == hwnd) ReleaseCapture();
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote) return FALSE;
  std::lock_guard<std::mutex> lock(TableMutex());
  return w->enabled;
}

// Gives screen coordinates, for child windows too. The desktop handle is answered separately
// because it is not in the table.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) {
    int cx = 0, cy = 0;
    ScreenSize(&cx, &cy);
    *rect = RECT{0, 0, cx, cy};
    return TRUE;
  }
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the owning thread may read the widget; others get the rectangle as last recorded. The
  // sync must come before the lock below, which it takes itself.
  if (OnOwnThread(*w)) SyncStateFromWidget(*w);
  std::lock_guard<std::mutex> lock(TableMutex());
  *rect = w->rect;
  return TRUE;
}

// The recorded rectangle leaves out the window frame, so the client area is that same size moved
// to 0,0.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return FALSE;
  *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

// Works out the full target rectangle, then applies topmost state, geometry and stacking, then
// visibility, and last tells the procedure.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->remote) {
    // Only the raise of the single-instance hand-over crosses processes.
    if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST) return FALSE;
    std::string reply;
    return RemoteCall(*w->remote, "top", &reply) ? TRUE : FALSE;
  }
  if (!CheckThread(*w)) return FALSE;
  RECT r;
  GetWindowRect(hwnd, &r);
  // Children are placed in their parent's client coordinates.
  POINT origin{0, 0};
  // GetWindowRect answers in screen coordinates while x and y are relative to the parent. With the
  // parent at 100,50 and the child at 130,70, a kept position becomes 30,20.
  if (w->parent) ClientToScreen(w->parent, &origin);
  int nx = (flags & SWP_NOMOVE) ? r.left - origin.x : x;
  int ny = (flags & SWP_NOMOVE) ? r.top - origin.y : y;
  // A size passed in is raised to at least 0; a negative one would give a rectangle with its edges
  // swapped.
  int ncx = (flags & SWP_NOSIZE) ? r.right - r.left : std::max(0, cx);
  int ncy = (flags & SWP_NOSIZE) ? r.bottom - r.top : std::max(0, cy);

  if (!(flags & SWP_NOZORDER)) {
    DWORD ex = w->exStyle;
    if (insertAfter == HWND_TOPMOST) ex |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) ex &= ~WS_EX_TOPMOST;
    // The widget flags are rebuilt only when the topmost bit really changed, and outside the lock.
    if (ex != w->exStyle) {
      {
        std::lock_guard<std::mutex> lock(TableMutex());
        w->exStyle = ex;
      }
      UpdateWidgetFlags(*w);
    }
  }
  QWidget* wd = WidgetOf(*w);
  if (wd) {
    // With one of the two flags set, the kept half comes from the current rectangle; with both set
    // the widget is left alone.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) wd->setGeometry(nx, ny, ncx, ncy);
    // The offscreen platform (tests) has no stacking order to change.
    if (!(flags & SWP_NOZORDER) && QGuiApplication::platformName() != QLatin1String("offscreen")) {
      if (insertAfter == HWND_BOTTOM) wd->lower();
      else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) wd->raise();
    }
  } else {
    std::lock_guard<std::mutex> lock(TableMutex());
    // The record holds screen coordinates, so the parent's origin is added back: 30,20 under a
    // parent at 100,50 is stored as 130,70.
    w->rect = RECT{nx + origin.x, ny + origin.y, nx + origin.x + ncx, ny + origin.y + ncy};
  }
  // Shown only after the move, so the window appears at its new place.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (wd) {
    // ReportGeometry compares with what was last reported, so a report already made by ShowWindow
    // above is not repeated.
    ReportGeometry(hwnd);
  } else if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    WINDOWPOS wp{hwnd, insertAfter, nx, ny, ncx, ncy, flags};
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insertAfter meaningless; without it null would be HWND_TOP and
  // each move would raise the window.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
  BOOL ok = SetWindowPos(hwnd, nullptr, x, y, width, height, flags);
  if (ok && repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return ok;
}

// The client area starts at the window's recorded corner, so conversion is a plain shift;
// ScreenToClient undoes it. On failure the point is unchanged.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  RECT r;
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x += r.left;
  point->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  RECT r;
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote) return nullptr;
  std::lock_guard<std::mutex> lock(TableMutex());
  // WS_CHILD is tested first and wins over WS_POPUP. A window with neither style yields null even
  // if it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  auto w = Find(child);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!CheckThread(*w)) return nullptr;
  // The new parent must be a live window of this process, null or the desktop; the last two both
  // mean no parent.
  if (newParent && newParent != kDesktop && (!Find(newParent) || Find(newParent)->remote)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    // A window without WS_CHILD gets a new owner instead of a parent; its style is not changed
    // here.
    if (w->style & WS_CHILD) {
      old = w->parent;
      w->parent = newParent == kDesktop ? nullptr : newParent;
    } else {
      old = w->owner;
      w->owner = newParent == kDesktop ? nullptr : newParent;
    }
  }
  UpdateWidgetFlags(*w);
  // Null is the failure result, so a window that had no parent or owner reports the desktop.
  return old ? old : kDesktop;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  auto w = Find(hwnd);
  if (!w || w->remote) return nullptr;
  if (relation == GW_OWNER) {
    std::lock_guard<std::mutex> lock(TableMutex());
    return w->owner;
  }
  // A snapshot in creation order, so GW_CHILD finds the oldest live child.
  auto all = AllWindows();
  if (relation == GW_CHILD) {
    for (auto& o : all)
      if (!o->dead && o->parent == hwnd) return o->hwnd;
    return nullptr;
  }
  // Siblings in creation order.
  std::vector<HWND> sib;
  for (auto& o : all)
    if (!o->dead && !o->remote && o->parent == w->parent && o->messageOnly == w->messageOnly) sib.push_back(o->hwnd);
  // For siblings A, B, C and hwnd B, next is C and previous is A; past either end the answer is
  // null. A window that died meanwhile is not in the list, which the end() tests cover.
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return sib.empty() ? nullptr : sib.front();
    case GW_HWNDLAST: return sib.empty() ? nullptr : sib.back();
    case GW_HWNDNEXT: return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib.begin() || it == sib.end()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? w->parent : kDesktop;
  HWND cur = hwnd;
  // Climbs parent links to the top-level window. For a button in a dialog owned by a main window
  // this ends at the dialog.
  while (auto c = Find(cur)) {
    if (!c->parent) break;
    cur = c->parent;
  }
  // GA_ROOTOWNER goes on along the owners from there, which leads from that dialog to the main
  // window.
  if (flags == GA_ROOTOWNER) {
    while (auto c = Find(cur)) {
      if (!c->owner) break;
      cur = c->owner;
    }
  }
  return cur;
}

HWND GetDesktopWindow() { return kDesktop; }

// Also works for another process's window, as HWND_TOP is one of the requests SetWindowPos passes
// on.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
