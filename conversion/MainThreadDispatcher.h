#pragma once
// Hands calls from worker threads to the UI thread. An owner (CMgrMainThreadTask) files each
// call as a task record and the dispatcher posts UM_MAIN_THREAD_TASK to its one target window,
// whose window procedure passes the message back to OnMessage, which runs the call. Calls
// posted before the target exists wait and are sent once it is set and flushed.
//
// The message carries (owner id, task id), never a record address: the record is looked up in
// its owner's maps, so a message that arrives after its task was cancelled, finished or its
// owner destroyed runs nothing and touches no freed memory.

#include "win/windows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#define UM_MAIN_THREAD_TASK (WM_USER + 30003)

// An object a task can call: its first virtual operation receives the task's three values.
class IMainThreadCall {
 public:
  virtual int64_t OnMainThreadCall(int32_t a, int64_t b, int64_t c) = 0;

 protected:
  ~IMainThreadCall() = default;
};

using MainThreadFunction = std::function<int64_t(int32_t, int64_t, int64_t)>;

class CMgrMainThreadTask;

struct MainThreadTaskRecord {
  CMgrMainThreadTask* owner { nullptr };
  int32_t kind { 0 };  // 0 call `object`, 1 call `function`
  int32_t taskId { 0 };
  int32_t a { 0 };
  int64_t b { 0 };
  int64_t c { 0 };
  std::shared_ptr<IMainThreadCall> object;
  MainThreadFunction function;
  bool synchronous { false };

  static int64_t Invoke(const MainThreadTaskRecord& record);
};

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

class MainThreadDispatcher {
 public:
  // The process-wide dispatcher. The first call must come from the UI thread, which becomes
  // the main thread.
  static MainThreadDispatcher& Instance();

  void SetTarget(HWND hwnd);
  HWND GetTarget() const;
  DWORD GetMainThreadId() const { return m_mainThreadId; }

  void RegisterOwner(CMgrMainThreadTask* owner, bool add);
  CMgrMainThreadTask* FindOwner(int32_t ownerId) const;

  // Sends (or, with no target yet, holds) one task of an owner.
  void Post(int32_t ownerId, int32_t taskId, bool synchronous);
  // Sends every held task, owners and tasks in ascending id order. UI thread.
  void FlushPending();
  // The target window's handler of UM_MAIN_THREAD_TASK. Returns the call's result; 0 when the
  // message is not for the target or its task does not run.
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // At shutdown: synchronous posts from workers that still wait for a target give up.
  void SetShuttingDown(bool shuttingDown = true);
  size_t GetHeldCount() const;

 private:
  MainThreadDispatcher();
  void Drop(int32_t ownerId, int32_t taskId);
  void DropOwner(int32_t ownerId);
  bool RunNow(int32_t ownerId, int32_t taskId);

  friend class CMgrMainThreadTask;

  mutable std::mutex m_lock;  // guards target, held tasks and owners; never held while a task runs
  const DWORD m_mainThreadId;
  HWND m_target { nullptr };
  std::map<int32_t, std::set<int32_t>> m_held;  // owner id -> task ids waiting for a target
  std::map<int32_t, CMgrMainThreadTask*> m_owners;
  std::atomic<bool> m_shuttingDown { false };
};
