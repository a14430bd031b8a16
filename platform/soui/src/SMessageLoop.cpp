#include "soui/SMessageLoop.h"

#include <algorithm>

namespace SOUI {
namespace {

// Running loops of this thread, innermost last.
thread_local std::vector<SMessageLoop*> t_running;

bool DispatchToInnermost(MSG* msg, void*) {
  if (t_running.empty()) return false;
  return t_running.back()->PreTranslateMessage(msg) != FALSE;
}

}  // namespace

SMessageLoop::~SMessageLoop() { t_running.erase(std::remove(t_running.begin(), t_running.end(), this), t_running.end()); }

BOOL SMessageLoop::AddMessageFilter(IMessageFilter* filter) {
  if (!filter) return FALSE;
  m_filters.push_back(filter);
  return TRUE;
}

BOOL SMessageLoop::RemoveMessageFilter(IMessageFilter* filter) {
  auto it = std::find(m_filters.begin(), m_filters.end(), filter);
  if (it == m_filters.end()) return FALSE;
  m_filters.erase(it);
  return TRUE;
}

BOOL SMessageLoop::PreTranslateMessage(MSG* msg) {
  // Newest filter first; a copy, because a filter may remove itself.
  std::vector<IMessageFilter*> filters(m_filters.rbegin(), m_filters.rend());
  for (IMessageFilter* filter : filters) {
    if (std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end()) continue;
    if (filter->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

int SMessageLoop::Run() {
  if (m_running) return -1;
  if (m_quitEarly) {
    m_quitEarly = false;
    return m_quitCode;
  }
  // One thread filter serves every loop: it hands messages to the innermost one.
  if (t_running.empty()) WinAddMessageFilter(&DispatchToInnermost, nullptr);
  AddRef();  // the loop object must outlive its own run
  WinModalLoop loop;
  m_loop = m_mainLoop ? nullptr : &loop;
  m_running = true;
  t_running.push_back(this);
  int code = m_mainLoop ? WinRunMessageLoop() : loop.Run();
  t_running.erase(std::remove(t_running.begin(), t_running.end(), this), t_running.end());
  m_running = false;
  m_loop = nullptr;
  if (t_running.empty()) WinRemoveMessageFilter(&DispatchToInnermost, nullptr);
  Release();
  return code;
}

void SMessageLoop::Quit(int code) {
  if (m_mainLoop) {
    PostQuitMessage(code);
    return;
  }
  if (m_loop) {
    m_loop->Exit(code);
    return;
  }
  m_quitEarly = true;
  m_quitCode = code;
}

SMessageLoop* SMessageLoop::GetRunningLoop() { return t_running.empty() ? nullptr : t_running.back(); }

}  // namespace SOUI
