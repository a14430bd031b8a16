/*
 * Lets a test supply a window's behaviour as a callable. MakeWindow passes the handler as the
 * creation parameter, TestProc stores a copy under the window handle on WM_NCCREATE, and later
 * messages are looked up there until WM_NCDESTROY removes the entry. The map is shared by all
 * threads and guarded by one mutex.
 */
#pragma once
// Test windows whose procedure is a std::function (nullopt: default handling).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "win/windows.h"

namespace wintest {

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

// Access needs HandlerMutex held. Shared ownership keeps a handler alive after its entry is
// erased.
inline std::map<HWND, std::shared_ptr<Handler>>& Handlers() {
  static std::map<HWND, std::shared_ptr<Handler>> m;
  return m;
}

// The handler runs after the lock is released: it may send messages or create windows, which
// re-enters this procedure and would deadlock. h is fetched before the erase, so the handler still
// sees WM_NCDESTROY.
inline LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Handler> h;
  {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // The copy is needed because the pointer refers to MakeWindow's parameter, which is gone
      // once that returns.
      if (cs->lpCreateParams) Handlers()[hwnd] = std::make_shared<Handler>(*static_cast<Handler*>(cs->lpCreateParams));
    }
    auto it = Handlers().find(hwnd);
    if (it != Handlers().end()) h = it->second;
    if (msg == WM_NCDESTROY) Handlers().erase(hwnd);
  }
  if (h && *h) {
    if (auto r = (*h)(hwnd, msg, wParam, lParam)) return *r;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline const wchar_t* TestClassName() {
  // The static initialiser registers the class once, before a window can use its name.
  static const wchar_t* name = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TestProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.lpszClassName = L"QpxTestWindow";
    RegisterClassExW(&wc);
    return L"QpxTestWindow";
  }();
  return name;
}

// A message-only window by default; pass a null parent for a top-level window.
inline HWND MakeWindow(Handler handler, HWND parent = HWND_MESSAGE, DWORD style = 0, DWORD exStyle = 0,
                       const wchar_t* title = L"", int x = 0, int y = 0, int cx = 200, int cy = 100) {
  return CreateWindowExW(exStyle, TestClassName(), title, style, x, y, cx, cy, parent, nullptr, nullptr,
                         &handler);
}

}  // namespace wintest
