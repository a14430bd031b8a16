/*
 * Lets several objects watch one window through a single installed procedure. Two tables keyed by
 * window hold the replaced procedure and the handlers; Hook adds an object's handler, Unhook
 * removes it, and SharedWndProc looks both tables up for each message.
 */
#include "uiext/CqHookWndProc.h"

#include <map>

using namespace wndprocchain;

namespace {

struct CqTables {
  std::map<HWND, WNDPROC> previous;
  std::map<HWND, HandlerMap<CqHookWndProc>> handlers;
};

CqTables& Cq() {
  static CqTables tables;
  return tables;
}

}  // namespace

CqHookWndProc::CqHookWndProc(HWND hwnd) { Hook(hwnd); }

// The handler in the table captures this object's raw pointer, so it must be gone before the
// object is.
CqHookWndProc::~CqHookWndProc() { Unhook(); }

int CqHookWndProc::Hook(HWND hwnd) {
  if (!IsWindow(hwnd) || m_hwnd) return -1;
  CqTables& t = Cq();
  Subclass(t.previous, hwnd, &CqHookWndProc::SharedWndProc);
  t.handlers[hwnd][this] = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return HookWndProc(h, m, w, l); };
  m_hwnd = hwnd;
  return 0;
}

int CqHookWndProc::Unhook() {
  CqTables& t = Cq();
  auto it = t.handlers.find(m_hwnd);
  if (!m_hwnd || it == t.handlers.end()) return 0;
  it->second.erase(this);
  // The previous procedure goes back only when no other object still has a handler on the window.
  if (it->second.empty()) {
    Unsubclass(t.previous, m_hwnd);
    t.handlers.erase(it);
  }
  // Forgetting the window lets this object hook again.
  m_hwnd = nullptr;
  return 0;
}

LRESULT CALLBACK CqHookWndProc::SharedWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CqTables& t = Cq();
  auto it = t.handlers.find(hwnd);
  if (it == t.handlers.end()) return 0;
  // Taken first: the last handler may unhook and forget it while running.
  WNDPROC previous = PreviousOf(t.previous, hwnd);
  LRESULT result = 0;
  if (!RunHandlers(t.handlers, hwnd, msg, wp, lp, result)) return result;
  return CallPrevious(previous, hwnd, msg, wp, lp);
}
