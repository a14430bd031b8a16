/*
 * Ties native window handles to C++ objects and routes window messages to them. CreateNative parks
 * the object in t_creating, and the first message to reach WindowProc enters it in the Objects map
 * under its handle, where later messages find it. What ProcessWindowMessage leaves unhandled goes
 * to DefWindowProcW. WM_NCDESTROY cuts the tie, and OnFinalMessage runs once the outermost message
 * call has ended, since it may delete the object.
 */
#include "soui/SNativeWnd.h"

#include <unordered_map>

#include "soui/SApplication.h"

namespace SOUI {
namespace {

// Windows made here -> their objects (UI thread).
std::unordered_map<HWND, SNativeWnd*>& Objects() {
  static std::unordered_map<HWND, SNativeWnd*> objects;
  return objects;
}

// The object being created: WM_NCCREATE arrives inside CreateWindowExW.
thread_local SNativeWnd* t_creating = nullptr;

const wchar_t* HostClassName() {
  SApplication* app = SApplication::getSingletonPtr();
  return app ? app->GetHostClassName().c_str() : L"SOUIHOST";
}

}  // namespace

SNativeWnd::~SNativeWnd() {
  if (m_hWnd) Objects().erase(m_hWnd);
}

SNativeWnd* SNativeWnd::FromHwnd(HWND hwnd) {
  auto it = Objects().find(hwnd);
  return it == Objects().end() ? nullptr : it->second;
}

HWND SNativeWnd::CreateNative(const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                              HWND parent, LPVOID param) {
  const wchar_t* cls = HostClassName();
  WNDCLASSEXW existing{};
  if (!GetClassInfoExW(nullptr, cls, &existing)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &SNativeWnd::WindowProc;
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
  }
  // Messages arrive before CreateWindowExW returns, so the object must be parked first.
  // WindowProc, not this method, fills m_hWnd.
  t_creating = this;
  HWND hwnd = CreateWindowExW(exStyle, cls, title, style, x, y, cx, cy, parent, nullptr, nullptr, param);
  t_creating = nullptr;
  return hwnd;
}

BOOL SNativeWnd::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }

LRESULT CALLBACK SNativeWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SNativeWnd* self = FromHwnd(hwnd);
  if (!self && t_creating) {
    self = t_creating;
    self->m_hWnd = hwnd;
    Objects()[hwnd] = self;
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  KeepAlive alive(self);  // WM_NCDESTROY may arrive inside a handler of this very object
  // A handler can send messages back to this window, so the outer call's flag is put back after a
  // nested one.
  BOOL saved = self->m_bMsgHandled;
  BOOL handled = self->ProcessWindowMessage(hwnd, msg, wParam, lParam, result, 0);
  self->m_bMsgHandled = saved;
  if (!handled) result = DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    Objects().erase(hwnd);
    self->m_hWnd = nullptr;
    self->m_finalHwnd = hwnd;
    self->m_finalPending = true;
  }
  return result;
}

// With DestroyWindow called inside a handler, m_busy is 2 during WM_NCDESTROY: the inner exit
// leaves 1 and returns, the outer one reaches 0 and delivers the final message.
SNativeWnd::KeepAlive::~KeepAlive() {
  if (--m_wnd->m_busy > 0 || !m_wnd->m_finalPending) return;
  // Cleared first, because the object may be gone after the call.
  m_wnd->m_finalPending = false;
  m_wnd->OnFinalMessage(m_wnd->m_finalHwnd);  // may delete the object: nothing follows
}

BOOL SNativeWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

CRect SNativeWnd::GetClientRect() const {
  CRect rc;
  ::GetClientRect(m_hWnd, &rc);
  return rc;
}

CRect SNativeWnd::GetWindowRect() const {
  CRect rc;
  ::GetWindowRect(m_hWnd, &rc);
  return rc;
}

BOOL SNativeWnd::CenterWindow(HWND parent) {
  if (!m_hWnd) return FALSE;
  if (!parent) parent = GetWindow(m_hWnd, GW_OWNER);
  CRect area;
  // A missing, hidden or minimized parent gives no useful place, so the monitor's work area stands
  // in.
  if (parent && ::IsWindow(parent) && ::IsWindowVisible(parent) && !IsIconic(parent)) {
    ::GetWindowRect(parent, &area);
  } else {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    area = info.rcWork;
  }
  CRect rc = GetWindowRect();
  // A work area from 0 to 1920 and a window 800 wide give x = 0 + 1120 / 2 = 560.
  int x = area.left + (area.Width() - rc.Width()) / 2;
  int y = area.top + (area.Height() - rc.Height()) / 2;
  return ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace SOUI
