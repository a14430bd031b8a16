#include "conversion/CTaskPool.h"
#include "foundation/ThreadStart.h"

#include <cassert>
#include <system_error>

// ---- counters ----

TaskPoolState TaskPoolCounters::StateLocked() const {
  TaskPoolState state;
  if (m_busy <= 0) state.Add(TaskPoolState::kIdle);
  if (m_alive <= 0) state.Add(TaskPoolState::kEmpty);
  return state;
}

TaskPoolState TaskPoolCounters::Enter() {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_alive;
  ++m_busy;
  return TaskPoolState();
}

bool TaskPoolCounters::EnterBelowMax() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_busy >= m_max) return false;
  ++m_alive;
  ++m_busy;
  return true;
}

TaskPoolState TaskPoolCounters::Leave() {
  std::lock_guard<std::mutex> guard(m_lock);
  --m_busy;
  --m_alive;
  return StateLocked();
}

TaskPoolState TaskPoolCounters::BusyDown() {
  std::lock_guard<std::mutex> guard(m_lock);
  --m_busy;
  return StateLocked();
}

TaskPoolState TaskPoolCounters::BusyUp() {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_busy;
  return StateLocked();
}

void TaskPoolCounters::AddBusy(int32_t n) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_busy += n;
}

void TaskPoolCounters::SubBusy(int32_t n) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_busy -= n;
}

bool TaskPoolCounters::IsAnyBusy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_busy > 0;
}

int32_t TaskPoolCounters::GetIdleCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_alive - m_busy;
}

int32_t TaskPoolCounters::GetAlive() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_alive;
}

int32_t TaskPoolCounters::GetBusy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_busy;
}

bool TaskPoolCounters::IsOverMax() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_busy > m_max;
}

bool TaskPoolCounters::IsAtMax() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_busy >= m_max;
}

void TaskPoolCounters::SetMax(int32_t max) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_max = max;
}

int32_t TaskPoolCounters::GetMax() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_max;
}

// ---- pool ----

CTaskPool::CTaskPool(int32_t max) { m_counters.SetMax(max <= 0 ? 1 : max); }

CTaskPool::~CTaskPool() { StopAll(true); }

void CTaskPool::SetNotifyWindow(HWND hwnd) {
  std::lock_guard<std::mutex> guard(m_notifyLock);
  m_notifyWindow = hwnd;
}

void CTaskPool::SetNotifyObject(std::shared_ptr<void> object) {
  std::lock_guard<std::mutex> guard(m_notifyLock);
  m_notifyObject = std::move(object);
}

bool CTaskPool::AddTask(const std::wstring& key, std::shared_ptr<ITask> task) {
  if (!task) return false;
  JoinFinishedWorkers();
  {
    std::lock_guard<std::mutex> guard(m_tasksLock);
    if (m_tasks.IndexOf(key) != kQLVectorNotFound) return false;
    m_tasks.Add(key, task);
  }
  if (StartWorker()) return true;

  // No thread could be made. Unless a running worker claimed the task meanwhile, take it out
  // again so the caller knows it will never run.
  {
    std::lock_guard<ITask> taskGuard(*task);
    if (!task->HasState(TASK_QUEUED)) return true;
    task->RemoveState(TASK_QUEUED);
  }
  RemoveTaskObject(task.get());
  return false;
}

bool CTaskPool::StartWorker() {
  // The start decision and the count of the new worker are one step, so workers started in
  // quick succession never overshoot max and HasWorkers is true as soon as this returns.
  if (!m_counters.EnterBelowMax()) return true;
  try {
    auto worker = std::make_unique<Worker>();
    Worker* self = worker.get();
    std::lock_guard<std::mutex> guard(m_threadsLock);
    worker->thread = std::thread([this, self] { WorkerLoop(self); });
    m_workers.push_back(std::move(worker));
    return true;
  } catch (const std::exception&) {
    // Thread creation (or its allocation) failed: the worker was counted but never ran.
    m_counters.Leave();
    return false;
  }
}

void CTaskPool::StartWorkersToMax() {
  while (!m_counters.IsAtMax()) {
    if (!StartWorker()) return;
  }
}

void CTaskPool::StartWorkersForQueue() {
  while (!m_counters.IsAtMax() && FindTaskWithState(TASK_QUEUED)) {
    if (!StartWorker()) return;
  }
}

void CTaskPool::WorkerLoop(Worker* self) {
  RunThreadStartHook();
  self->id.store(GetCurrentThreadId());
  for (;;) {
    if (!m_counters.IsOverMax()) {
      if (std::shared_ptr<ITask> task = FindTaskWithState(TASK_QUEUED)) {
        RunTask(task);
        continue;
      }
    }
    if (TryLeave()) break;
  }
  JoinFinishedWorkers();
  self->finished.store(true);
}

bool CTaskPool::TryLeave() {
  TaskPoolState state;
  {
    // Holding the tasks lock while counting down means a task added concurrently is either
    // seen here (and the worker stays) or added after busy went down (and AddTask starts a
    // new worker). Nothing is stranded. Running workers leave only here, under this lock, so
    // no other leave comes between the test and the count.
    std::lock_guard<std::mutex> tasksGuard(m_tasksLock);
    if (!m_counters.IsOverMax() && FindTaskWithStateLocked(TASK_QUEUED)) return false;
    state = m_counters.Leave();
  }
  if (state.HasAll(TaskPoolState::kIdle)) Notify(UM_POOL_IDLE);
  if (state.HasAll(TaskPoolState::kEmpty)) Notify(UM_POOL_EMPTY);
  return true;
}

void CTaskPool::RunTask(const std::shared_ptr<ITask>& task) {
  {
    std::lock_guard<ITask> guard(*task);
    if (!task->HasState(TASK_QUEUED)) return;  // another worker took it, or it was stopped
    task->RemoveState(TASK_QUEUED);
    task->AddState(TASK_RUNNING);
  }
  try {
    task->RunOnWorker();
  } catch (...) {
    // Tasks report their own failures; an exception escaping one must not end the worker,
    // or the pool would count a worker that no longer exists.
  }
  RemoveTaskObject(task.get());
}

bool CTaskPool::RequestStop(const std::shared_ptr<ITask>& task) {
  std::lock_guard<ITask> guard(*task);
  task->AddState(TASK_STOP_REQUESTED);
  if (task->HasState(TASK_RUNNING)) return true;
  task->RemoveState(TASK_QUEUED);
  RemoveTaskObject(task.get());  // task lock -> tasks lock: the permitted order
  return false;
}

void CTaskPool::CompleteStop(const std::shared_ptr<ITask>& task, bool withCode, int32_t code) {
  {
    std::lock_guard<ITask> guard(*task);
    if (!task->HasState(TASK_STOP_REQUESTED)) return;
    task->RemoveState(TASK_STOP_REQUESTED);
    task->AddState(TASK_STOPPED);
  }
  if (withCode)
    task->StopWithCode(code);
  else
    task->CallStop();
}

bool CTaskPool::StopOne(const std::wstring& key, bool withCode, int32_t code) {
  std::shared_ptr<ITask> task;
  if (!LookUp(key, task)) return false;
  if (!task) return false;
  RequestStop(task);
  CompleteStop(task, withCode, code);
  return true;
}

bool CTaskPool::StopTask(const std::wstring& key) { return StopOne(key, false, 0); }

bool CTaskPool::StopTaskWithCode(const std::wstring& key, int32_t code) { return StopOne(key, true, code); }

bool CTaskPool::StopAllImpl(bool join, bool withCode, int32_t code) {
  // Every task present now is stopped. A scan by position would skip a waiting task when a
  // running one leaves the container ahead of it; and all are asked to stop before any Stop
  // runs, so a running task's Stop cannot free its worker to claim a waiting one first.
  std::vector<std::shared_ptr<ITask>> tasks;
  {
    std::lock_guard<std::mutex> guard(m_tasksLock);
    for (uint64_t i = 0; i < m_tasks.GetSize(); ++i) tasks.push_back(m_tasks.At(i));
  }
  for (const std::shared_ptr<ITask>& task : tasks) {
    if (task) RequestStop(task);
  }
  for (const std::shared_ptr<ITask>& task : tasks) {
    if (task) CompleteStop(task, withCode, code);
  }
  if (join) {
    JoinAllWorkers();
    std::lock_guard<std::mutex> guard(m_tasksLock);
    m_tasks.Clear();
  }
  return true;
}

bool CTaskPool::StopAll(bool join) { return StopAllImpl(join, false, 0); }

bool CTaskPool::StopAllWithCode(bool join, int32_t code) { return StopAllImpl(join, true, code); }

bool CTaskPool::RequestPause(const std::shared_ptr<ITask>& task) {
  std::lock_guard<ITask> guard(*task);
  if (!task->HasState(TASK_RUNNING)) {
    task->RemoveState(TASK_QUEUED);  // stays in the container, unqueued
    return false;
  }
  if (task->HasState(TASK_RESUME_REQUESTED)) {
    task->RemoveState(TASK_RESUME_REQUESTED);
    return false;
  }
  if (task->GetState() & (TASK_STOP_REQUESTED | TASK_STOPPED | TASK_PAUSED)) return false;
  task->AddState(TASK_PAUSE_REQUESTED);
  return true;
}

bool CTaskPool::RequestResume(const std::shared_ptr<ITask>& task) {
  {
    std::lock_guard<ITask> guard(*task);
    if (!task->HasState(TASK_STOP_REQUESTED)) {
      if (!task->HasState(TASK_RUNNING))
        task->AddState(TASK_QUEUED);
      else if (task->HasState(TASK_PAUSE_REQUESTED))
        task->RemoveState(TASK_PAUSE_REQUESTED);
    }
  }
  return !m_counters.IsAtMax();
}

bool CTaskPool::PauseTask(const std::wstring& key) {
  std::shared_ptr<ITask> task;
  if (!LookUp(key, task)) return false;
  if (task) RequestPause(task);
  return true;
}

bool CTaskPool::ResumeTask(const std::wstring& key) {
  std::shared_ptr<ITask> task;
  if (!LookUp(key, task)) return false;
  // A task queued again needs a worker when none is left to find it.
  if (task && RequestResume(task)) StartWorker();
  return true;
}

bool CTaskPool::PauseAll() {
  for (uint64_t i = 0; std::shared_ptr<ITask> task = GetTaskAt(i); ++i) RequestPause(task);
  return true;
}

bool CTaskPool::ResumeAll() {
  for (uint64_t i = 0; std::shared_ptr<ITask> task = GetTaskAt(i); ++i) RequestResume(task);
  StartWorkersForQueue();
  return true;
}

bool CTaskPool::HasWorkers() const { return m_counters.IsAnyBusy() || m_counters.GetIdleCount() > 0; }

bool CTaskPool::LookUp(const std::wstring& key, std::shared_ptr<ITask>& task) const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  uint64_t position = m_tasks.IndexOf(key);
  if (position == kQLVectorNotFound) return false;
  task = m_tasks.At(position);
  return true;
}

bool CTaskPool::HasTask(const std::wstring& key) const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  return m_tasks.IndexOf(key) != kQLVectorNotFound;
}

std::shared_ptr<ITask> CTaskPool::GetTask(const std::wstring& key) const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  return m_tasks.Get(key);
}

std::shared_ptr<ITask> CTaskPool::GetTaskAt(uint64_t position) const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  if (position >= m_tasks.GetSize()) return nullptr;
  return m_tasks.At(position);
}

uint64_t CTaskPool::GetTaskCount() const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  return m_tasks.GetSize();
}

int64_t CTaskPool::GetActiveTaskCount() const {
  int64_t count = static_cast<int64_t>(GetTaskCount());
  return count - m_counters.GetIdleCount();
}

uint32_t CTaskPool::GetTaskState(const std::wstring& key) const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  const std::shared_ptr<ITask>& task = m_tasks.Get(key);
  return task ? task->GetState() : 0xFFFFFFFFu;
}

std::vector<std::wstring> CTaskPool::GetTaskKeys() const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  return m_tasks.GetKeys();
}

void CTaskPool::RemoveTask(const std::wstring& key) {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  m_tasks.Remove(key);
}

void CTaskPool::RemoveTaskObject(const ITask* task) {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  for (uint64_t i = 0; i < m_tasks.GetSize(); ++i) {
    if (m_tasks.At(i).get() == task) {
      m_tasks.RemoveAt(i);
      return;
    }
  }
}

std::shared_ptr<ITask> CTaskPool::FindTaskWithState(uint32_t mask) const {
  std::lock_guard<std::mutex> guard(m_tasksLock);
  return FindTaskWithStateLocked(mask);
}

std::shared_ptr<ITask> CTaskPool::FindTaskWithStateLocked(uint32_t mask) const {
  // Reads the state words without the tasks' own locks; every claim is tested again under
  // the task's lock.
  for (uint64_t i = 0; i < m_tasks.GetSize(); ++i) {
    const std::shared_ptr<ITask>& task = m_tasks.At(i);
    if (task && task->HasState(mask)) return task;
  }
  return nullptr;
}

void CTaskPool::Notify(UINT message) {
  HWND hwnd = nullptr;
  std::shared_ptr<void> object;
  {
    std::lock_guard<std::mutex> guard(m_notifyLock);
    hwnd = m_notifyWindow;
    object = m_notifyObject;
  }
  if (hwnd && IsWindow(hwnd))
    PostMessageW(hwnd, message, reinterpret_cast<WPARAM>(object.get()), reinterpret_cast<LPARAM>(this));
}

bool CTaskPool::OnNotifyThread() const {
  std::lock_guard<std::mutex> guard(m_notifyLock);
  return m_notifyWindow && IsWindow(m_notifyWindow) &&
         GetWindowThreadProcessId(m_notifyWindow, nullptr) == GetCurrentThreadId();
}

void CTaskPool::JoinFinishedWorkers() {
  std::vector<std::unique_ptr<Worker>> done;
  {
    std::lock_guard<std::mutex> guard(m_threadsLock);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      if ((*it)->finished.load()) {
        done.push_back(std::move(*it));
        it = m_workers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& worker : done) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

void CTaskPool::JoinAllWorkers() {
  // A worker may be blocked sending its result to the notify window's thread: joining it from
  // that thread would never return. Owners there stop without join and wait for UM_POOL_IDLE.
  assert(!(OnNotifyThread() && HasWorkers()));
  std::unique_ptr<Worker> self;
  for (;;) {
    std::unique_ptr<Worker> worker;
    {
      std::lock_guard<std::mutex> guard(m_threadsLock);
      if (m_workers.empty()) break;
      worker = std::move(m_workers.front());
      m_workers.erase(m_workers.begin());
    }
    std::wstring line = L"线程取消： id " + std::to_wstring(worker->id.load()) + L"\n";
    OutputDebugStringW(line.c_str());
    if (!worker->thread.joinable()) continue;
    if (worker->thread.get_id() == std::this_thread::get_id()) {
      self = std::move(worker);  // a thread cannot join itself, and its loop still uses the object
      continue;
    }
    worker->thread.join();
  }
  if (self) {
    // Listed again, so a later join (another worker's, or the pool's end) collects it.
    std::lock_guard<std::mutex> guard(m_threadsLock);
    m_workers.push_back(std::move(self));
  }
}
