/*
 * Swaps window procedures and keeps the replaced one of each window in the caller's map, so that
 * the shared procedure can pass messages on.
 */
#include "uiext/WndProcChain.h"

namespace wndprocchain {

WNDPROC Subclass(std::map<HWND, WNDPROC>& previous, HWND hwnd, WNDPROC shared) {
  auto it = previous.find(hwnd);
  // Reading the procedure again would record the shared one as its own predecessor, and
  // CallPrevious would then call it without end.
  if (it != previous.end()) return it->second;
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  previous[hwnd] = old;
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(shared));
  return old;
}

void Unsubclass(std::map<HWND, WNDPROC>& previous, HWND hwnd) {
  auto it = previous.find(hwnd);
  if (it == previous.end()) return;
  // A window already destroyed only loses its map entry.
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

}  // namespace wndprocchain
