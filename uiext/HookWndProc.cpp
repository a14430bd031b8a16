#include "uiext/HookWndProc.h"

#include <map>
#include <vector>

namespace {

// Handlers of one window, keyed by hook object so they run in pointer order.
template <typename Owner>
using HandlerMap = std::map<const Owner*, HookHandler>;

struct CqTables {
  std::map<HWND, WNDPROC> previous;
  std::map<HWND, HandlerMap<CqHookWndProc>> handlers;
};

struct WphTables {
  std::map<HWND, WNDPROC> previous;
  std::map<HWND, HandlerMap<WndProcHook>> before;
  std::map<HWND, HandlerMap<WndProcHook>> after;
};

CqTables& Cq() {
  static CqTables tables;
  return tables;
}

WphTables& Wph() {
  static WphTables tables;
  return tables;
}

WNDPROC Subclass(std::map<HWND, WNDPROC>& previous, HWND hwnd, WNDPROC shared) {
  auto it = previous.find(hwnd);
  if (it != previous.end()) return it->second;
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  previous[hwnd] = old;
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(shared));
  return old;
}

// Puts the saved procedure back and forgets it, so a later hook subclasses the window again.
void Unsubclass(std::map<HWND, WNDPROC>& previous, HWND hwnd) {
  auto it = previous.find(hwnd);
  if (it == previous.end()) return;
  if (IsWindow(hwnd)) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
  previous.erase(it);
}

WNDPROC PreviousOf(const std::map<HWND, WNDPROC>& previous, HWND hwnd) {
  auto it = previous.find(hwnd);
  return it == previous.end() ? nullptr : it->second;
}

LRESULT CallPrevious(WNDPROC previous, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!previous) return DefWindowProcW(hwnd, msg, wp, lp);
  return CallWindowProcW(previous, hwnd, msg, wp, lp);
}

// Runs the handlers of the hook objects present when the message arrived, in pointer order.
// Each one is looked up again just before it runs, so a handler that unhooks (or destroys)
// another hook object, or hooks a new one, during dispatch never reaches a stale handler.
// Returns true when the previous procedure's result is wanted, else sets `result`.
template <typename Owner>
bool RunHandlers(std::map<HWND, HandlerMap<Owner>>& tables, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                 LRESULT& result) {
  auto it = tables.find(hwnd);
  if (it == tables.end() || it->second.empty()) return true;
  std::vector<const Owner*> owners;
  for (const auto& entry : it->second) owners.push_back(entry.first);

  LRESULT last = 1;
  for (const Owner* owner : owners) {
    auto live = tables.find(hwnd);
    if (live == tables.end()) break;
    auto handler = live->second.find(owner);
    if (handler == live->second.end() || !handler->second) continue;
    HookHandler call = handler->second;  // the handler may unhook itself while running
    last = call(hwnd, msg, wp, lp);
    if (last == 0) {
      result = 0;
      return false;
    }
  }
  if (last == 1) return true;
  result = last;
  return false;
}

}  // namespace

CqHookWndProc::CqHookWndProc(HWND hwnd) { Hook(hwnd); }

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

WndProcHook::~WndProcHook() { Unhook(); }

int WndProcHook::Hook(HWND hwnd, HookHandler before, HookHandler after) {
  if (!IsWindow(hwnd) || m_hwnd) return -1;
  WphTables& t = Wph();
  Subclass(t.previous, hwnd, &WndProcHook::SharedWndProc);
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
  WNDPROC previous = PreviousOf(t.previous, hwnd);
  LRESULT result = 0;
  if (RunHandlers(t.before, hwnd, msg, wp, lp, result)) result = CallPrevious(previous, hwnd, msg, wp, lp);

  // After-callables cannot change the result; a 0 from one only stops the rest of them.
  LRESULT ignored = 0;
  RunHandlers(t.after, hwnd, msg, wp, lp, ignored);
  return result;
}
