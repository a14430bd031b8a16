/*
 * Lets several hook objects share one subclassed window. Static tables keyed by window hold the
 * saved procedure and the objects' callables, which Hook adds and SharedWndProc runs around that
 * procedure. Unhook removes them.
 */
#include "uiext/WndProcHook.h"

#include <map>

using namespace wndprocchain;

namespace {

struct WphTables {
  std::map<HWND, WNDPROC> previous;
  std::map<HWND, HandlerMap<WndProcHook>> before;
  std::map<HWND, HandlerMap<WndProcHook>> after;
};

WphTables& Wph() {
  static WphTables tables;
  return tables;
}

}  // namespace

WndProcHook::~WndProcHook() { Unhook(); }

int WndProcHook::Hook(HWND hwnd, HookHandler before, HookHandler after) {
  if (!IsWindow(hwnd) || m_hwnd) return -1;
  WphTables& t = Wph();
  Subclass(t.previous, hwnd, &WndProcHook::SharedWndProc);
  // Stored even when empty, since Unhook counts entries here; RunHandlers skips empty callables.
  t.before[hwnd][this] = std::move(before);
  t.after[hwnd][this] = std::move(after);
  m_hwnd = hwnd;
  return 0;
}

void WndProcHook::Unhook() {
  WphTables& t = Wph();
  auto it = t.before.find(m_hwnd);
  if (!m_hwnd || it == t.before.end()) return;
  it->second.erase(this);
  auto after = t.after.find(m_hwnd);
  if (after != t.after.end()) after->second.erase(this);
  // The last object to leave restores the window's procedure.
  if (it->second.empty()) {
    Unsubclass(t.previous, m_hwnd);
    t.before.erase(it);
    t.after.erase(m_hwnd);
  }
  m_hwnd = nullptr;
}

LRESULT CALLBACK WndProcHook::SharedWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WphTables& t = Wph();
  auto it = t.before.find(hwnd);
  if (it == t.before.end()) return 0;
  // Read before dispatch, because a handler may unhook the last object and so drop the saved
  // entry.
  WNDPROC previous = PreviousOf(t.previous, hwnd);
  LRESULT result = 0;
  if (RunHandlers(t.before, hwnd, msg, wp, lp, result)) result = CallPrevious(previous, hwnd, msg, wp, lp);

  // After-callables cannot change the result; a 0 from one only stops the rest of them.
  LRESULT ignored = 0;
  // Runs even when a before-handler returned 0 and the previous procedure was skipped.
  RunHandlers(t.after, hwnd, msg, wp, lp, ignored);
  return result;
}
