/*
 * Files callbacks under ids and keeps their records until they are run or dropped. Posting builds
 * a record, File puts it into the live map and then hands the dispatcher only the ids and the
 * synchronous flag; TakeLive later trades the task id for the record. An id that has left the live
 * map yields nothing to run. Calls into the dispatcher are made with the lock released.
 */
#include "conversion/CMgrMainThreadTask.h"

#include "conversion/MainThreadDispatcher.h"

#include <atomic>

namespace {

// Owner ids and task ids come from one counter: the first id is 1 and none repeats in a run.
std::atomic<int32_t> g_nextId { 0 };

// The atomic increment gives threads that post at the same moment different ids.
int32_t NewId() { return ++g_nextId; }

}  // namespace

CMgrMainThreadTask::CMgrMainThreadTask() : m_id(NewId()) { MainThreadDispatcher::Instance().RegisterOwner(this, true); }

CMgrMainThreadTask::~CMgrMainThreadTask() {
  MainThreadDispatcher::Instance().RegisterOwner(this, false);
  std::map<int32_t, std::unique_ptr<MainThreadTaskRecord>> live;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Swapping empties the live map first, so a task run below no longer finds itself or the other
    // leftovers pending.
    live.swap(m_live);
    m_cancelled.clear();
  }
  // Run outside the lock, so a remaining task may still use this owner's queries.
  for (auto& [id, record] : live) MainThreadTaskRecord::Invoke(*record);
}

int32_t CMgrMainThreadTask::File(std::unique_ptr<MainThreadTaskRecord> record) {
  // Read now, because the record pointer is null once it has been moved into the map.
  bool synchronous = record->synchronous;
  int32_t taskId = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    taskId = NewId();
    record->taskId = taskId;
    record->owner = this;
    m_live[taskId] = std::move(record);
  }
  // Posted after the record is in the map, so the id can be found as soon as it is handled. The
  // lock must be free by then, since TakeLive locks the same non-recursive mutex.
  MainThreadDispatcher::Instance().Post(m_id, taskId, synchronous);
  return taskId;
}

namespace {

std::unique_ptr<MainThreadTaskRecord> NewRecord(MainThreadCallKind kind, int32_t a, int64_t b, int64_t c, bool synchronous) {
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
  auto record = NewRecord(MainThreadCallKind::Object, a, b, c, synchronous);
  record->object = std::move(object);
  return File(std::move(record));
}

int32_t CMgrMainThreadTask::PostFunction(MainThreadFunction function, int32_t a, int64_t b, int64_t c,
                                         bool synchronous) {
  auto record = NewRecord(MainThreadCallKind::Function, a, b, c, synchronous);
  record->function = std::move(function);
  return File(std::move(record));
}

void CMgrMainThreadTask::CancelTask(int32_t taskId) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_live.find(taskId);
    if (it == m_live.end()) return;
    // The record is parked, not freed: it stays until FinishTask, CancelAll or the destructor
    // removes it.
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
    // At most one of the maps holds the id, and erasing an absent key does nothing, so an unknown
    // id also ends in true.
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
  // Moving the record out under the lock lets one caller at most have it: a second call gets null,
  // and a later CancelTask finds nothing to cancel.
  std::unique_ptr<MainThreadTaskRecord> record = std::move(it->second);
  m_live.erase(it);
  return record;
}

bool CMgrMainThreadTask::IsSynchronous(int32_t taskId) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_live.find(taskId);
  // Also false for an id that is no longer live, so ask before TakeLive removes the record.
  return it != m_live.end() && it->second->synchronous;
}
