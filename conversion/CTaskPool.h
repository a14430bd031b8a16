#pragma once
// A pool of worker threads running ITask objects kept under text keys, in insertion order.
// Workers start on demand up to a maximum of busy workers; the owner window learns by posted
// messages when no worker is busy any more (UM_POOL_IDLE) and when none is left (UM_POOL_EMPTY).
//
// Lock order: a task's own lock -> the tasks lock -> the counters lock; the threads lock and
// the notify lock are always taken alone. Never the reverse.

#include "conversion/CStateUtil.h"
#include "conversion/ITask.h"
#include "conversion/QLVector.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define UM_POOL_IDLE (WM_USER + 932)
#define UM_POOL_EMPTY (WM_USER + 933)

// What a counter operation finds: bit 1 when busy is then at most 0, bit 2 when alive is.
class TaskPoolState final : public CStateUtil {
 public:
  static constexpr uint32_t kIdle = 1;
  static constexpr uint32_t kEmpty = 2;
};

class TaskPoolCounters {
 public:
  TaskPoolState Enter();
  // Enter, unless busy is at max already: the start decision and the count in one step.
  bool EnterBelowMax();
  TaskPoolState Leave();
  TaskPoolState BusyDown();
  TaskPoolState BusyUp();
  void AddBusy(int32_t n);
  void SubBusy(int32_t n);
  bool IsAnyBusy() const;
  int32_t GetIdleCount() const;
  int32_t GetAlive() const;
  int32_t GetBusy() const;
  bool IsOverMax() const;
  bool IsAtMax() const;
  // No clamp here; the pool's users keep the value at 1 or more.
  void SetMax(int32_t max);
  int32_t GetMax() const;

 private:
  TaskPoolState StateLocked() const;

  mutable std::mutex m_lock;  // taken alone, or last after the tasks lock
  int32_t m_alive { 0 };      // workers whose loop has not ended
  int32_t m_busy { 0 };       // alive workers working (or about to look for work)
  int32_t m_max { 1 };
};

class CTaskPool {
 public:
  CTaskPool() = default;
  explicit CTaskPool(int32_t max);
  ~CTaskPool();
  CTaskPool(const CTaskPool&) = delete;
  CTaskPool& operator=(const CTaskPool&) = delete;

  TaskPoolCounters& Counters() { return m_counters; }

  void SetNotifyWindow(HWND hwnd);
  void SetNotifyObject(std::shared_ptr<void> object);

  // False when the key is present already (the pool is unchanged) or when no worker could be
  // started for the task (it is taken out again).
  bool AddTask(const std::wstring& key, std::shared_ptr<ITask> task);

  bool StopTask(const std::wstring& key);
  bool StopTaskWithCode(const std::wstring& key, int32_t code);
  // Without join the call returns at once; workers end when their running tasks return.
  // With join it waits for every worker; never join from the thread the tasks send to.
  bool StopAll(bool join);
  bool StopAllWithCode(bool join, int32_t code);

  // Cooperative: a paused task that has not started is not handed to a worker until resumed;
  // a running task is not suspended.
  bool PauseTask(const std::wstring& key);
  bool ResumeTask(const std::wstring& key);
  bool PauseAll();
  bool ResumeAll();

  // True while any worker is alive; right after AddTask started one, too.
  bool HasWorkers() const;

  bool HasTask(const std::wstring& key) const;
  // Throws the QLVector text when the key is absent.
  std::shared_ptr<ITask> GetTask(const std::wstring& key) const;
  std::shared_ptr<ITask> GetTaskAt(uint64_t position) const;
  uint64_t GetTaskCount() const;
  int64_t GetActiveTaskCount() const;
  // -1 (all bits) for an empty reference; throws when the key is absent.
  uint32_t GetTaskState(const std::wstring& key) const;
  std::vector<std::wstring> GetTaskKeys() const;
  void RemoveTask(const std::wstring& key);
  void RemoveTaskObject(const ITask* task);
  std::shared_ptr<ITask> FindTaskWithState(uint32_t mask) const;

  // Each starts a worker only while busy < max; false when a thread could not be created.
  bool StartWorker();
  void StartWorkersToMax();
  void StartWorkersForQueue();

 private:
  struct Worker {
    std::thread thread;
    std::atomic<DWORD> id { 0 };
    std::atomic<bool> finished { false };  // set as the thread's last statement
  };

  void WorkerLoop(Worker* self);
  // Decides to leave and leaves in one step: stays when a queued task exists and busy <= max.
  bool TryLeave();
  void RunTask(const std::shared_ptr<ITask>& task);
  bool RequestStop(const std::shared_ptr<ITask>& task);
  void CompleteStop(const std::shared_ptr<ITask>& task, bool withCode, int32_t code);
  bool StopOne(const std::wstring& key, bool withCode, int32_t code);
  bool StopAllImpl(bool join, bool withCode, int32_t code);
  bool RequestPause(const std::shared_ptr<ITask>& task);
  bool RequestResume(const std::shared_ptr<ITask>& task);
  std::shared_ptr<ITask> FindTaskWithStateLocked(uint32_t mask) const;
  // The task under a key (possibly an empty reference); false when the key is absent.
  bool LookUp(const std::wstring& key, std::shared_ptr<ITask>& task) const;
  void Notify(UINT message);
  void JoinFinishedWorkers();
  void JoinAllWorkers();
  bool OnNotifyThread() const;

  mutable std::mutex m_threadsLock;  // guards m_workers; taken alone
  std::vector<std::unique_ptr<Worker>> m_workers;

  TaskPoolCounters m_counters;

  mutable std::mutex m_tasksLock;  // guards m_tasks; after a task's lock, before the counters
  QLVector<std::wstring, std::shared_ptr<ITask>> m_tasks;

  mutable std::mutex m_notifyLock;  // guards the notify target; taken alone
  HWND m_notifyWindow { nullptr };
  std::shared_ptr<void> m_notifyObject;
};
