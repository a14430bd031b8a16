// The handle table, window classes, creation and destruction, window data, procedures and
// text. Showing, placement and relations between windows are in window_geometry.cpp.

#include "win/codepage.h"
#include "win/window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <cwctype>

#include <unistd.h>

#include "win/error.h"
#include "win/input.h"
#include "window_internal.h"

namespace winimpl {
namespace {

// Access needs TableMutex. The map is ordered by handle, and handles only grow, so walking it
// visits older windows first.
std::map<uintptr_t, std::shared_ptr<Window>>& Table() {
  static auto* table = new std::map<uintptr_t, std::shared_ptr<Window>>;  // outlives exit
  return *table;
}

std::mutex& ClassMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Keyed by the folded name, so class names ignore case. ClassMutex guards it.
std::map<std::wstring, std::shared_ptr<WindowClass>>& Classes() {
  static auto* classes = new std::map<std::wstring, std::shared_ptr<WindowClass>>;
  return *classes;
}

std::wstring Fold(const std::wstring& s) {
  std::wstring out(s);
  for (auto& c : out) c = WinCharToLower(c);
  return out;
}

bool SameText(const std::wstring& a, const std::wstring& b) { return Fold(a) == Fold(b); }

// The shared pointer keeps the class alive for its holder even if it is unregistered meanwhile.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(ClassMutex());
  // A class may be named by its atom, as MAKEINTATOM does.
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
    // A value this small is a number, not an address, and must not be read as text. The map is
    // keyed by name, so an atom needs a walk through all classes.
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& [key, c] : Classes())
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = Classes().find(Fold(name));
  return it == Classes().end() ? nullptr : it->second;
}

}  // namespace

// An owned window still counts as top-level; only WS_CHILD and message-only windows do not.
bool IsTopLevel(const Window& w) { return !w.messageOnly && !(w.style & WS_CHILD); }

QWidget* WidgetOf(const Window& w) { return w.widget ? AsQWidget(w.widget.data()) : nullptr; }

// For calls that must run on the window's own thread. Remote windows fail as well, since
// OnOwnThread is false for them.
bool CheckThread(const Window& w) {
  if (OnOwnThread(w)) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

// Guards the table and window fields that other threads may touch, such as text, procedure, style
// and user data. It is not recursive, so it must be released before calling Find or running a
// window procedure.
std::mutex& TableMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::mutex& SendMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// The caller must already hold TableMutex, and the raw pointer is good only while it does. Dead
// windows that are still in the table are returned too.
Window* FindLocked(HWND hwnd) {
  auto it = Table().find(reinterpret_cast<uintptr_t>(hwnd));
  return it == Table().end() ? nullptr : it->second.get();
}

// Takes the lock itself and returns a shared pointer, so the record outlives its removal from the
// table.
std::shared_ptr<Window> FindAny(HWND hwnd) {
  std::lock_guard<std::mutex> lock(TableMutex());
  auto it = Table().find(reinterpret_cast<uintptr_t>(hwnd));
  return it == Table().end() ? nullptr : it->second;
}

// The window can still die while the caller holds the result, so code that runs a procedure in
// between has to look at dead again.
std::shared_ptr<Window> Find(HWND hwnd) {
  auto w = FindAny(hwnd);
  return (w && !w->dead) ? w : nullptr;
}

bool IsLocal(const Window& w) { return !w.remote; }

bool OnOwnThread(const Window& w) { return !w.remote && w.threadId == CurrentThreadId(); }

// A snapshot lets callers destroy windows or take TableMutex while walking it. Entries may have
// died by the time they are reached, so callers check dead.
std::vector<std::shared_ptr<Window>> AllWindows() {
  std::lock_guard<std::mutex> lock(TableMutex());
  std::vector<std::shared_ptr<Window>> out;
  out.reserve(Table().size());
  for (auto& [h, w] : Table()) out.push_back(w);
  return out;
}

HWND NewHandle() {
  // Never reused, so a stale handle can never name a newer window.
  static std::atomic<uintptr_t> next{0x10000};
  // Starts above the 16-bit range and counts 0x10000, 0x10004, 0x10008.
  return reinterpret_cast<HWND>(next.fetch_add(4));
}

void AddWindow(const std::shared_ptr<Window>& w) {
  std::lock_guard<std::mutex> lock(TableMutex());
  Table()[reinterpret_cast<uintptr_t>(w->hwnd)] = w;
}

void RemoveWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(TableMutex());
  Table().erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Gives a window of another process a handle in this one. A known window keeps its handle and only
// has its title refreshed, so repeated searches return the same value.
HWND RemoteHandle(const RemoteRef& ref, const std::wstring& cls, const std::wstring& title) {
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    for (auto& [h, w] : Table()) {
      // Both parts are compared because every process counts its handles from the same start, so
      // the handle number alone can occur twice.
      if (w->remote && !w->dead && w->remote->pid == ref.pid && w->remote->remoteHandle == ref.remoteHandle) {
        w->text = title;
        return w->hwnd;
      }
    }
  }
  auto w = std::make_shared<Window>();
  w->hwnd = NewHandle();
  w->remote = std::make_unique<RemoteRef>(ref);
  // A private class record that carries just the name. It is not entered in the class map, so it
  // cannot clash with a local class of the same name.
  w->cls = std::make_shared<WindowClass>();
  w->cls->name = cls;
  w->text = title;
  AddWindow(w);
  return w->hwnd;
}

// Sends one message directly to a local window's procedure. A dead or unknown window gives 0,
// which is why DestroyWindow marks a window dead only after its last message.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w || w->remote) return 0;
  WNDPROC proc;
  {
    // The procedure is copied under the lock but called without it, because it will usually call
    // back into functions that take the same mutex.
    std::lock_guard<std::mutex> lock(TableMutex());
    proc = w->proc;
  }
  // A class registered without a procedure gets the default handling.
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace winimpl

using namespace winimpl;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // A value below 0x10000 would be an atom, and a class has to be registered under real text.
  if (!wc || !wc->lpszClassName || reinterpret_cast<uintptr_t>(wc->lpszClassName) < 0x10000 ||
      !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::atomic<ATOM> nextAtom{0xC000};
  // Held from the duplicate check to the insertion, so two threads cannot both register one name.
  // Names that differ only in case, such as "Edit" and "EDIT", collide.
  std::lock_guard<std::mutex> lock(ClassMutex());
  const std::wstring key = Fold(wc->lpszClassName);
  if (Classes().count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = nextAtom++;
  c->wc = *wc;
  c->wc.lpszClassName = nullptr;  // the caller's text may not live on
  c->wc.lpszMenuName = nullptr;
  Classes()[key] = c;
  return c->atom;
}

// A class stays while a live window uses it. Windows share the class record, so comparing pointers
// is enough, and remote windows have records of their own and never match. The instance is
// ignored: the process has one set of classes.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  auto c = FindClass(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& w : AllWindows()) {
    if (!w->dead && w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  std::lock_guard<std::mutex> lock(ClassMutex());
  // Uses the stored name, because className may be an atom.
  Classes().erase(Fold(c->name));
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, LPWNDCLASSEXW wc) {
  auto c = FindClass(className);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = c->wc;
  // The stored copy holds null here, so the caller gets back the pointer it passed in. The menu
  // name stays null.
  wc->lpszClassName = className;
  return c->atom;
}

// Arguments are checked first, so a bad call fails before any handle or message exists. Then the
// record enters the table, the widget is made, and WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE run
// in that order. Publishing and showing come last, once the program has accepted the window.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto q = CurrentQueue();
  if (!EnsureDispatcher(*q)) {
    SetLastError(ERROR_NOT_SUPPORTED);  // no Qt application: nothing could deliver messages
    return nullptr;
  }
  std::shared_ptr<Window> parentWin;
  // HWND_MESSAGE and kDesktop are markers rather than looked-up windows, so they are sorted out
  // before Find. Any other parent must be a live window of this process.
  const bool messageOnly = parent == HWND_MESSAGE;
  if (parent && !messageOnly && parent != kDesktop) {
    parentWin = Find(parent);
    if (!parentWin || parentWin->remote) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  // A desktop parent counts as none, so it cannot hold a child window.
  if ((style & WS_CHILD) && !parentWin && !messageOnly) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // A default x also replaces y, and a default width also replaces height, whatever the caller
  // passed for them.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }

  auto w = std::make_shared<Window>();
  w->hwnd = NewHandle();
  w->threadId = CurrentThreadId();
  w->queue = q;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // Visibility is kept in its own field. ShowWindow handles the request at the end, and
  // GetWindowLongPtrW adds the bit back when asked.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  // For a child window the menu argument carries the control's id instead of a menu.
  w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
  // Zero-filled storage that GetWindowLongPtrW and SetWindowLongPtrW address by byte offset. A
  // negative size counts as none.
  w->extra.assign(static_cast<size_t>(std::max(0, cls->wc.cbWndExtra)), 0);
  w->messageOnly = messageOnly;
  if (parentWin) {
    if (style & WS_CHILD) {
      w->parent = parent;
    } else {
      // The owner of a top-level window is always a top-level window.
      HWND root = parent;
      // Climbs from child to parent until a window without WS_CHILD. If a button inside a dialog
      // is named as owner, the dialog becomes the owner.
      while (auto pw = Find(root)) {
        if (!(pw->style & WS_CHILD) || !pw->parent) break;
        root = pw->parent;
      }
      w->owner = root;
    }
  }
  w->rect = RECT{x, y, x + width, y + height};
  w->enabled = !(style & WS_DISABLED);
  // Must precede the first message, since CallProc and the procedure itself find the window by its
  // handle.
  AddWindow(w);

  // Lives on this stack frame, so a procedure may use the pointer only while it handles the
  // creation messages. The style here is the caller's own, with WS_VISIBLE still in it.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  // Qt widgets exist only on the GUI thread; windows of other threads keep their state alone.
  if (!messageOnly && HaveGuiApp() && QThread::currentThread() == QCoreApplication::instance()->thread())
    w->widget = CreateHostWidget(w, cs);

  // Zero refuses the window. DefWindowProcW answers TRUE and stores the title, so a procedure that
  // keeps this message to itself gets no title from it.
  if (!CallProc(w->hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // The error is set after the teardown, because the messages sent during it may change the last
    // error.
    DestroyWindow(w->hwnd);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  // Here only -1 refuses; 0 is the normal answer.
  if (CallProc(w->hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(w->hwnd);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  if (w->dead) return nullptr;  // destroyed itself while being created
  // As on Windows, the new window hears its size and position once before it is returned.
  if (w->widget) w->widget->MarkReported();
  CallProc(w->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  CallProc(w->hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  // The size and move handlers may have destroyed the window too.
  if (w->dead) return nullptr;
  // Waits until creation has succeeded, and leaves out child and message-only windows.
  if (IsTopLevel(*w)) PublishWindow(*w);
  if (style & WS_VISIBLE) ShowWindow(w->hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return w->hwnd;
}

// Tears a window down on its own thread: dependents first, then the widget is hidden, the last
// messages are sent, and finally the handle goes. The window can still be found by its handle
// during WM_DESTROY and WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!CheckThread(*w)) return FALSE;
  // A handler of WM_DESTROY may call this again for the same window. That call reports success
  // without sending the messages twice.
  if (w->destroying) return TRUE;
  w->destroying = true;

  // Owned and child windows go first, as on Windows.
  for (auto& other : AllWindows()) {
    // The list is a snapshot, so windows already destroyed by a nested call are still in it and
    // are skipped here.
    if (other->dead || other->remote || other == w) continue;
    if (other->owner == hwnd || other->parent == hwnd) {
      // Dependents that belong to another thread are left standing, as that thread alone may
      // destroy them.
      if (OnOwnThread(*other)) DestroyWindow(other->hwnd);
    }
  }
  if (QWidget* wd = WidgetOf(*w)) {
    if (wd->isVisible()) wd->hide();
  }
  {
    auto q = w->queue;
    // Cleared before WM_DESTROY, so its handler no longer finds this window as the queue's focus
    // or capture.
    if (q->capture == hwnd) q->capture = nullptr;
    if (q->focus == hwnd) q->focus = nullptr;
  }
  CallProc(hwnd, WM_DESTROY, 0, 0);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  KillWindowTimers(*w);
  if (w->dropTarget) RevokeDropTargetOf(*w);
  // From here on Find no longer returns the window and CallProc sends it nothing. The local shared
  // pointer keeps the record usable for the remaining steps.
  w->dead = true;
  UnpublishWindow(hwnd);
  RemoveWindow(hwnd);
  FailPendingSends(*w->queue, hwnd);
  DestroyHostWidget(*w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (hwnd == kDesktop) return TRUE;
  auto w = Find(hwnd);
  if (!w) return FALSE;
  // A remote window can vanish without notice, so its process is asked. A lost one is dropped from
  // the table at once.
  if (w->remote && !RemoteAlive(*w->remote)) {
    w->dead = true;
    RemoveWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

// Negative indexes name fixed fields, and others are byte offsets into the extra storage. Reading
// works from any thread of this process, under the table lock.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(TableMutex());
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWL_STYLE: {
      // The stored style lacks the state bits, so they are put together from the current fields on
      // each call.
      LONG_PTR s = w->style;
      if (w->visible) s |= WS_VISIBLE;
      if (!w->enabled) s |= WS_DISABLED;
      if (w->iconic) s |= WS_MINIMIZE;
      if (w->zoomed) s |= WS_MAXIMIZE;
      return static_cast<LONG>(s);
    }
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: break;
  }
  // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offset 8 is the last one
  // accepted. The sign test comes first because the cast would turn a negative index into a huge
  // one.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR v;
  // Copied bytewise because the offset need not be aligned for a LONG_PTR.
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

// Returns the previous value, so 0 may be either an old value or a failure. Plain fields return
// from inside the lock; changes that affect the widget leave the switch so that the lock is
// released first.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  bool flagsChanged = false;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    switch (index) {
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
      case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        // Visibility and the enabled state change only through their own calls.
        w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
        flagsChanged = true;
        break;
      case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        flagsChanged = true;
        break;
      case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
      case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        flagsChanged = true;
        break;
      default:
        if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
          SetLastError(ERROR_INVALID_INDEX);
          return 0;
        }
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
  }
  // Called from another thread, the change is stored but the widget is not touched.
  if (flagsChanged && OnOwnThread(*w)) UpdateWidgetFlags(*w);
  return old;
}

// Cuts the value to 32 bits, so pointers need the LongPtr form on 64-bit systems.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// Calls the given procedure directly, without looking at the handle. A replaced procedure is
// reached this way, with the value SetWindowLongPtrW returned.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w || w->remote) return 0;
  LRESULT widgetResult = 0;
  // The host widget gets the first chance, on its own thread only. What it declines falls through
  // to the switch.
  if (OnOwnThread(*w) && DefWidgetMessage(*w, msg, wParam, lParam, &widgetResult)) return widgetResult;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName) {
        std::lock_guard<std::mutex> lock(TableMutex());
        w->text = cs->lpszName;
      }
      if (OnOwnThread(*w)) SetWidgetTitle(*w);
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      {
        std::lock_guard<std::mutex> lock(TableMutex());
        // The text is copied, so the sender's buffer need not outlive the message. The inner block
        // frees the lock before the widget's title is set.
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      }
      if (OnOwnThread(*w)) SetWidgetTitle(*w);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      std::lock_guard<std::mutex> lock(TableMutex());
      // wParam counts the terminator: "Hello" into a buffer of 5 gives "Hell" and returns 4.
      const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::wmemcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> lock(TableMutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system and must be masked off before comparing.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE rather than destroying directly, so the program can ask the user
        // or refuse.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_WINDOWPOSCHANGED: {
      // As on Windows, the default handling turns the change into WM_MOVE and WM_SIZE.
      auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp) return 0;
      // A procedure that handles this message without passing it on therefore gets neither WM_MOVE
      // nor WM_SIZE from here.
      if (!(wp->flags & SWP_NOMOVE)) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
      if (!(wp->flags & SWP_NOSIZE)) {
        // Minimized is tested first, so a window that is both minimized and maximized reports
        // SIZE_MINIMIZED.
        WPARAM type = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        CallProc(hwnd, WM_SIZE, type, MAKELPARAM(wp->cx, wp->cy));
      }
      return 0;
    }
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_NCACTIVATE: return TRUE;
    case WM_ERASEBKGND: return 0;
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  auto w = Find(hwnd);
  if (!w || w->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Sent as a message, so a procedure can see or replace the text before DefWindowProcW stores it.
  // Null becomes empty text.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // Done before the lookup, so a failed call leaves an empty string and not old contents.
  buffer[0] = 0;
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (OnOwnThread(*w)) {
    // On its own thread the window answers for itself, which lets its procedure supply other text.
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(buffer)));
  }
  // Another thread's or process's window: its kept text, without waiting for it.
  std::wstring text;
  if (w->remote) {
    std::string reply;
    // Runs without the lock, because it waits for another process. The fresh title is then kept
    // for GetWindowTextLengthW.
    if (RemoteCall(*w->remote, "title", &reply)) {
      text = QString::fromStdString(reply).toStdWString();
      std::lock_guard<std::mutex> lock(TableMutex());
      w->text = text;
    }
  } else {
    std::lock_guard<std::mutex> lock(TableMutex());
    text = w->text;
  }
  const size_t n = std::min(text.size(), static_cast<size_t>(maxCount) - 1);
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int GetWindowTextLengthW(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return 0;
  if (OnOwnThread(*w)) return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  // A remote window's length comes from the title last kept here; its process is not asked.
  std::lock_guard<std::mutex> lock(TableMutex());
  return static_cast<int>(w->text.size());
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The spelling used at registration, not the folded key.
  const std::wstring& name = w->cls->name;
  const size_t n = std::min(name.size(), static_cast<size_t>(maxCount) - 1);
  std::wmemcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->remote) {
    if (processId) *processId = static_cast<DWORD>(w->remote->pid);
    return 0;  // another process's thread ids mean nothing here
  }
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->threadId;
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

// A null or empty argument matches anything. Class names ignore case, but titles must match
// exactly. Windows of this process are tried first, oldest first, then those of other processes,
// which get a local handle through RemoteHandle.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  const std::wstring cls = className ? className : L"";
  const std::wstring title = windowName ? windowName : L"";
  for (auto& w : AllWindows()) {
    if (w->dead || w->remote || !IsTopLevel(*w)) continue;
    std::wstring text;
    {
      std::lock_guard<std::mutex> lock(TableMutex());
      text = w->text;
    }
    if ((cls.empty() || SameText(cls, w->cls->name)) && (title.empty() || text == title)) return w->hwnd;
  }
  for (auto& [ref, names] : ListRemoteWindows()) {
    if ((cls.empty() || SameText(cls, names.first)) && (title.empty() || names.second == title))
      return RemoteHandle(ref, names.first, names.second);
  }
  return nullptr;
}

BOOL IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD, LPCVOID, DWORD) {
  return Find(hwnd) ? S_OK : E_HANDLE;
}

// Gives null for any thread but the window's own, and for windows that have no widget, such as
// message-only ones.
QWidget* WinGetWidget(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote || !OnOwnThread(*w)) return nullptr;
  return WidgetOf(*w);
}

// Must run before the Qt application object is created, because Qt reads these variables and the
// shared-context attribute at that point.
void WinInitGuiEnvironment() {
  // Qt must not scale on its own: the toolkit scales its layouts itself.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  // The web-view library (Qt WebEngine, loaded later) shares GL contexts with the windows.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
