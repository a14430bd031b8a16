#include "conversion/MainThreadDispatcher.h"

#include <vector>

MainThreadDispatcher& MainThreadDispatcher::Instance() {
  static MainThreadDispatcher instance;
  return instance;
}

MainThreadDispatcher::MainThreadDispatcher() : m_mainThreadId(GetCurrentThreadId()) {}

void MainThreadDispatcher::SetTarget(HWND hwnd) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_target = hwnd;
}

HWND MainThreadDispatcher::GetTarget() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_target;
}

void MainThreadDispatcher::RegisterOwner(CMgrMainThreadTask* owner, bool add) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (add) {
    m_owners[owner->GetId()] = owner;
    return;
  }
  m_owners.erase(owner->GetId());
  m_held.erase(owner->GetId());
}

CMgrMainThreadTask* MainThreadDispatcher::FindOwner(int32_t ownerId) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_owners.find(ownerId);
  return it == m_owners.end() ? nullptr : it->second;
}

void MainThreadDispatcher::Drop(int32_t ownerId, int32_t taskId) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_held.find(ownerId);
  if (it == m_held.end()) return;
  it->second.erase(taskId);
  if (it->second.empty()) m_held.erase(it);
}

void MainThreadDispatcher::DropOwner(int32_t ownerId) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_held.erase(ownerId);
}

size_t MainThreadDispatcher::GetHeldCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t n = 0;
  for (const auto& [owner, tasks] : m_held) n += tasks.size();
  return n;
}

void MainThreadDispatcher::SetShuttingDown(bool shuttingDown) { m_shuttingDown.store(shuttingDown); }

bool MainThreadDispatcher::RunNow(int32_t ownerId, int32_t taskId) {
  CMgrMainThreadTask* owner = FindOwner(ownerId);
  if (!owner) return false;
  std::unique_ptr<MainThreadTaskRecord> record = owner->TakeLive(taskId);
  if (!record) return false;
  MainThreadTaskRecord::Invoke(*record);
  return true;
}

void MainThreadDispatcher::Post(int32_t ownerId, int32_t taskId, bool synchronous) {
  HWND target = nullptr;
  {
    // Reading the target and holding the task are one step: a task held just after the
    // target appeared (and its flush ran) would wait for ever.
    std::lock_guard<std::mutex> guard(m_lock);
    target = m_target;
    if (!target && !synchronous) {
      m_held[ownerId].insert(taskId);
      return;
    }
  }
  WPARAM wp = static_cast<WPARAM>(static_cast<int64_t>(ownerId));
  LPARAM lp = static_cast<LPARAM>(taskId);
  if (target) {
    // A post to a window that died leaves the task live; its owner's destructor runs it.
    if (synchronous)
      SendMessageW(target, UM_MAIN_THREAD_TASK, wp, lp);
    else
      PostMessageW(target, UM_MAIN_THREAD_TASK, wp, lp);
    return;
  }
  if (GetCurrentThreadId() == m_mainThreadId) {
    RunNow(ownerId, taskId);
    return;
  }
  // A worker waits for the target; it gives up at shutdown (the task stays live, and its
  // owner's destructor runs it on the UI thread).
  while (!(target = GetTarget())) {
    if (m_shuttingDown.load()) return;
    Sleep(100);
  }
  SendMessageW(target, UM_MAIN_THREAD_TASK, wp, lp);
}

void MainThreadDispatcher::FlushPending() {
  if (!GetTarget()) return;
  std::map<int32_t, std::set<int32_t>> held;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    held.swap(m_held);
  }
  for (const auto& [ownerId, tasks] : held) {
    CMgrMainThreadTask* owner = FindOwner(ownerId);
    if (!owner) continue;  // gone: it disposed of its tasks itself
    for (int32_t taskId : tasks) {
      if (!owner->IsTaskPending(taskId)) continue;
      Post(ownerId, taskId, owner->IsSynchronous(taskId));
    }
  }
}

LRESULT MainThreadDispatcher::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != UM_MAIN_THREAD_TASK || hwnd != GetTarget()) return 0;
  int32_t ownerId = static_cast<int32_t>(static_cast<int64_t>(wParam));
  int32_t taskId = static_cast<int32_t>(lParam);
  CMgrMainThreadTask* owner = FindOwner(ownerId);
  if (!owner) return 0;
  std::unique_ptr<MainThreadTaskRecord> record = owner->TakeLive(taskId);
  if (!record) return 0;  // cancelled or already run
  return static_cast<LRESULT>(MainThreadTaskRecord::Invoke(*record));
}
