#pragma once
// A message-only window that records the messages it receives, and a pump that serves the
// calling (UI) thread's queue until a condition holds.

#include "win/windows.h"

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace qpxtest {

class MessageRecorder {
 public:
  struct Entry {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  MessageRecorder() {
    static const bool registered = [] {
      WNDCLASSEXW wc {};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = &MessageRecorder::Proc;
      wc.lpszClassName = L"QpxMessageRecorder";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    m_hwnd = CreateWindowExW(0, L"QpxMessageRecorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Registry()[m_hwnd] = this;
  }
  ~MessageRecorder() {
    Registry().erase(m_hwnd);
    DestroyWindow(m_hwnd);
  }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  HWND Hwnd() const { return m_hwnd; }
  const std::vector<Entry>& Received() const { return m_received; }
  int Count(UINT message) const {
    int n = 0;
    for (const Entry& e : m_received) n += e.message == message;
    return n;
  }
  void Clear() { m_received.clear(); }

  // Called for every message before it is recorded; its result is the message's result.
  std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;

 private:
  static std::map<HWND, MessageRecorder*>& Registry() {
    static std::map<HWND, MessageRecorder*> registry;
    return registry;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto it = Registry().find(hwnd);
    if (it == Registry().end() || msg < WM_USER) return DefWindowProcW(hwnd, msg, wp, lp);
    MessageRecorder* self = it->second;
    LRESULT result = self->onMessage ? self->onMessage(msg, wp, lp) : 0;
    self->m_received.push_back({msg, wp, lp});
    return result;
  }

  HWND m_hwnd { nullptr };
  std::vector<Entry> m_received;
};

// Serves the calling thread's messages until `done` holds or the time is up; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    WinPumpMessages();
    Sleep(1);
  }
  return true;
}

}  // namespace qpxtest
