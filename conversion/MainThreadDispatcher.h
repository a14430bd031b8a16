#pragma once
// Hands calls from worker threads to the UI thread. An owner (CMgrMainThreadTask) files each
// call as a task record and the dispatcher posts UM_MAIN_THREAD_TASK to its one target window,
// whose window procedure passes the message back to OnMessage, which runs the call. Calls
// posted before the target exists wait and are sent once it is set and flushed.
//
// The message carries (owner id, task id), never a record address: the record is looked up in
// its owner's maps, so a message that arrives after its task was cancelled, finished or its
// owner destroyed runs nothing and touches no freed memory.

#include "conversion/CMgrMainThreadTask.h"
#include "win/windows.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#define UM_MAIN_THREAD_TASK (WM_USER + 30003)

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
