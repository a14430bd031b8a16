#include "conversion/MainThreadDispatcher.h"

#include <vector>

namespace {

// Owner ids and task ids come from one counter: the first id is 1 and none repeats in a run.
std::atomic<int32_t> g_nextId { 0 };

int32_t NewId() { return ++g_nextId; }

}  // namespace

int64_t MainThreadTaskRecord::Invoke(const MainThreadTaskRecord& record) {
  if (record.kind == 0 && record.object) return record.object->OnMainThreadCall(record.a, record.b, record.c);
  if (record.kind == 1 && record.function) return record.function(record.a, record.b, record.c);
  return 0;
}

// ---- owner ----

CMgrMainThreadTask::CMgrMainThreadTask() : m_id(NewId()) { MainThreadDispatcher::Instance().RegisterOwner(this, true); }

CMgrMainThreadTask::~CMgrMainThreadTask() {
  MainThreadDispatcher::Instance().RegisterOwner(this, false);
  std::map<int32_t, std::unique_ptr<MainThreadTaskRecord>> live;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    live.swap(m_live);
    m_cancelled.clear();
  }
  // Run outside the lock, so a remaining task may still use this owner's queries.
  for (auto& [id, record] : live) MainThreadTaskRecord::Invoke(*record);
}

int32_t CMgrMainThreadTask::File(std::unique_ptr<MainThreadTaskRecord> record) {
  bool synchronous = record->synchronous;
  int32_t taskId = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    taskId = NewId();
    record->taskId = taskId;
    record->owner = this;
    m_live[taskId] = std::move(record);
  }
  MainThreadDispatcher::Instance().Post(m_id, taskId, synchronous);
  return taskId;
}

namespace {

std::unique_ptr<MainThreadTaskRecord> NewRecord(int32_t kind, int32_t a, int64_t b, int64_t c, bool synchronous) {
  auto record = std::make_unique<MainThreadTaskRecord>();
  record->kind = kind;
  record->a = a;
  record->b = b;
  record->c = c;
  record->synchronous = synchronous;
  return record;
}

}  // namespace

int32_t CMgrMainThreadTask::PostCall(std::shared_ptr<IMainThreadCall> object, int32_t a, int64_t b, int64_t c,
                                     bool synchronous) {
  auto record = NewRecord(0, a, b, c, synchronous);
  record->object = std::move(object);
  return File(std::move(record));
}

int32_t CMgrMainThreadTask::PostFunction(MainThreadFunction function, int32_t a, int64_t b, int64_t c,
                                         bool synchronous) {
  auto record = NewRecord(1, a, b, c, synchronous);
  record->function = std::move(function);
  return File(std::move(record));
}

void CMgrMainThreadTask::CancelTask(int32_t taskId) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_live.find(taskId);
    if (it == m_live.end()) return;
    m_cancelled[taskId] = std::move(it->second);
    m_live.erase(it);
  }
  MainThreadDispatcher::Instance().Drop(m_id, taskId);
}

bool CMgrMainThreadTask::IsTaskPending(int32_t taskId) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_live.count(taskId) != 0;
}

size_t CMgrMainThreadTask::GetPendingCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_live.size();
}

bool CMgrMainThreadTask::FinishTask(int32_t taskId) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_live.erase(taskId);
    m_cancelled.erase(taskId);
  }
  MainThreadDispatcher::Instance().Drop(m_id, taskId);
  return true;
}

bool CMgrMainThreadTask::CancelAll() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_live.clear();
    m_cancelled.clear();
  }
  MainThreadDispatcher::Instance().DropOwner(m_id);
  return true;
}

std::unique_ptr<MainThreadTaskRecord> CMgrMainThreadTask::TakeLive(int32_t taskId) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_live.find(taskId);
  if (it == m_live.end()) return nullptr;
  std::unique_ptr<MainThreadTaskRecord> record = std::move(it->second);
  m_live.erase(it);
  return record;
}

bool CMgrMainThreadTask::IsSynchronous(int32_t taskId) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_live.find(taskId);
  return it != m_live.end() && it->second->synchronous;
}

// ---- dispatcher ----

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
