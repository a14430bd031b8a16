#pragma once
// What the window-procedure hooks share: subclassing a window with one shared procedure, and
// running the hook objects' handlers of a window in object-pointer order. UI thread only.

#include "win/windows.h"

#include <functional>
#include <map>
#include <vector>

using HookHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

namespace wndprocchain {

// Handlers of one window, keyed by hook object so they run in pointer order.
template <typename Owner>
using HandlerMap = std::map<const Owner*, HookHandler>;

// Installs `shared` as the window's procedure unless done already; returns the procedure it
// replaced (the one saved by the first call).
WNDPROC Subclass(std::map<HWND, WNDPROC>& previous, HWND hwnd, WNDPROC shared);
// Puts the saved procedure back and forgets it, so a later hook subclasses the window again.
void Unsubclass(std::map<HWND, WNDPROC>& previous, HWND hwnd);
WNDPROC PreviousOf(const std::map<HWND, WNDPROC>& previous, HWND hwnd);
// The previous procedure, or the default one when there was none.
LRESULT CallPrevious(WNDPROC previous, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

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

}  // namespace wndprocchain
