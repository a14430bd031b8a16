#pragma once
// The owner of a group of main-thread tasks: files them, and holds the live and the cancelled
// ones until they run or go.

#include "conversion/MainThreadTaskRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// The owner of a group of main-thread tasks. Create and destroy it on the UI thread; post
// through it from any thread while it lives.
class CMgrMainThreadTask {
 public:
  CMgrMainThreadTask();
  // Runs the tasks that are still live, in task-id order, on this (the UI) thread.
  virtual ~CMgrMainThreadTask();
  CMgrMainThreadTask(const CMgrMainThreadTask&) = delete;
  CMgrMainThreadTask& operator=(const CMgrMainThreadTask&) = delete;

  int32_t GetId() const { return m_id; }

  int32_t PostCall(std::shared_ptr<IMainThreadCall> object, int32_t a, int64_t b, int64_t c, bool synchronous);
  int32_t PostFunction(MainThreadFunction function, int32_t a, int64_t b, int64_t c, bool synchronous);

  // A live task moves to the cancelled ones; it will not run.
  void CancelTask(int32_t taskId);
  bool IsTaskPending(int32_t taskId) const;
  size_t GetPendingCount() const;
  bool FinishTask(int32_t taskId);
  // Frees every task without running any.
  bool CancelAll();

 private:
  friend class MainThreadDispatcher;
  int32_t File(std::unique_ptr<MainThreadTaskRecord> record);
  // Takes a live task out to run it; null when it is not live (cancelled, finished, unknown).
  std::unique_ptr<MainThreadTaskRecord> TakeLive(int32_t taskId);
  bool IsSynchronous(int32_t taskId) const;

  const int32_t m_id;
  mutable std::mutex m_lock;  // guards both maps; never held while a task runs
  std::map<int32_t, std::unique_ptr<MainThreadTaskRecord>> m_live;
  std::map<int32_t, std::unique_ptr<MainThreadTaskRecord>> m_cancelled;
};
