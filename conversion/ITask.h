#pragma once
// A unit of work run by a CTaskPool: Run does the work on a worker thread, Stop asks it to
// end from another thread. The pool drives the state bits.

#include "win/windows.h"

#include <atomic>
#include <cstdint>
#include <mutex>

enum : uint32_t {
  TASK_QUEUED = 0x01,            // waiting for a worker
  TASK_RUNNING = 0x02,           // a worker called Run; stays set after Run returns
  TASK_STOP_REQUESTED = 0x04,    // a stop was asked and not yet delivered
  TASK_STOPPED = 0x08,           // Stop (or StopWithCode) was delivered
  TASK_PAUSE_REQUESTED = 0x10,   // a pause was asked for a running task
  TASK_PAUSED = 0x20,            // never set: pausing is cooperative (see CTaskPool)
  TASK_RESUME_REQUESTED = 0x40,
  TASK_RESUMED = 0x80,
};

class ITask {
 public:
  virtual ~ITask() = default;
  // Runs on a worker thread; the result is ignored by the pool.
  virtual bool Run() = 0;
  // Runs on the stopping thread, possibly while Run is running, possibly more than once.
  virtual bool Stop() = 0;
  virtual bool StopWithCode(int32_t code) { return true; }

  // Guards transitions that test one state bit and change another.
  void Lock() { m_lock.lock(); }
  void Unlock() { m_lock.unlock(); }
  // So std::lock_guard<ITask> can hold it.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

  uint32_t GetState() const { return m_state.load(); }
  uint32_t SetState(uint32_t state) { return m_state.exchange(state); }
  void AddState(uint32_t bits) { m_state.fetch_or(bits); }
  void RemoveState(uint32_t bits) { m_state.fetch_and(~bits); }
  bool HasState(uint32_t mask) const { return (m_state.load() & mask) == mask; }

  // The id of the worker thread that ran the task, 0 until it runs.
  DWORD GetRunningThreadId() const { return m_runningThread.load(); }
  bool RunOnWorker() {
    m_runningThread.store(GetCurrentThreadId());
    return Run();
  }
  bool CallStop() { return Stop(); }

 private:
  [[maybe_unused]] bool m_reserved { false };
  std::mutex m_lock;
  std::atomic<uint32_t> m_state { TASK_QUEUED };
  std::atomic<DWORD> m_runningThread { 0 };
};
