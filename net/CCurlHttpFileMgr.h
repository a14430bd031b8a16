#pragma once
// Runs many file downloads in the background.
//
// Callers add tasks; one dispatcher thread takes the waiting tasks in order and starts one
// worker thread per download, at most GetMaxRunning() at once. A worker performs its download,
// retries up to the retry count, and reports the outcome to the listener. Download objects
// are pooled and reused for later tasks, but never while their worker may still use them: an
// object stays marked in use (its sync flag) from dispatch until its worker has reported.
// The manager is the progress receiver of every object it hands out.
//
// Lock order: A (waiting), B (pool) and C (workers) each guard one list and are never held
// together by the manager; D (listener) is held while the listener runs and may be followed
// by A or B when the listener adds a task.

#include "net/CCurlHttpFile.h"
#include "net/CCurlHttpFileInterface.h"
#include "net/CCurlHttpFileMgrInterface.h"

#include "foundation/ThreadTask.h"
#include "win/sync.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CCurlHttpFileMgr : public CCurlHttpFileInterface {
 public:
  static constexpr uint32_t kDefaultMaxRunning = 4;

  CCurlHttpFileMgr();
  ~CCurlHttpFileMgr() override;
  CCurlHttpFileMgr(const CCurlHttpFileMgr&) = delete;
  CCurlHttpFileMgr& operator=(const CCurlHttpFileMgr&) = delete;

  // Forwards a download's progress to the listener.
  int32_t OnFileProgress(CCurlHttpFile* file, int64_t downloaded, int64_t total) override;

  // Listener null, stop flag, retry count and time-outs 0, the running limit its default.
  void ResetSettings();
  void SetListener(CCurlHttpFileMgrInterface* listener) { m_listener.store(listener); }
  uint64_t GetRetryCount() const { return m_retryCount.load(); }
  void SetRetryCount(uint64_t count) { m_retryCount.store(count); }
  // Given to each dispatched download when not 0.
  uint32_t GetConnectTimeout() const { return m_connectTimeout.load(); }
  void SetConnectTimeout(uint32_t ms) { m_connectTimeout.store(ms); }
  uint32_t GetTimeout() const { return m_timeout.load(); }
  void SetTimeout(uint32_t ms) { m_timeout.store(ms); }
  // Downloads running at once; the rest wait in order. 0 counts as 1.
  uint32_t GetMaxRunning() const { return m_maxRunning.load(); }
  void SetMaxRunning(uint32_t count) { m_maxRunning.store(count == 0 ? 1 : count); }

  // A task into a folder: the file name comes from the server (probed on this thread). Null
  // when no name is found or the folder cannot be made. An empty folder downloads into memory.
  // The object stays owned by the manager.
  CCurlHttpFile* AddTask(const std::string& url, const std::wstring& folder, uint64_t userData,
                         bool resume = false);
  // A task into a given local path.
  CCurlHttpFile* AddTaskWithPath(const std::string& url, const std::wstring& localPath,
                                 uint64_t userData, bool resume = false);

  // Starts the dispatcher unless it runs.
  bool Start();
  // Ends the dispatcher and joins it; running downloads go on.
  void StopDispatcher();
  // Stops everything: the dispatcher, every download, the retries; joins every worker and
  // empties the queue, the pool and the worker list.
  bool StopAll();

  // A pooled object that is not in use, or a new one, set up for the address as a new task.
  // Throws std::runtime_error("can't new CCurlHttpFile") when no object can be made.
  std::shared_ptr<CCurlHttpFile> AcquireFile(const std::string& url);
  void SetupFile(CCurlHttpFileInterface* receiver, CCurlHttpFile* file, const std::string& url);

  // The first waiting task, marked in use; null when none waits.
  std::shared_ptr<CCurlHttpFile> PopWaiting();
  void AddToPool(std::shared_ptr<CCurlHttpFile>&& file);
  // Removes and returns the first pooled object that is neither in use nor busy.
  std::shared_ptr<CCurlHttpFile> TakeIdleFile();
  void StopAllFiles();
  void ClearSyncFlags();
  void ClearPool();
  void ClearWaiting();
  size_t GetPoolCount();
  size_t GetWaitingCount();
  size_t GetWorkerCount();
  // Downloads whose worker has not finished yet.
  uint32_t GetRunningCount() const { return m_running.load(); }

  void PurgeFinishedWorkers();
  // Joins every worker thread (not the calling one: that shows "thread id is same").
  void JoinWorkers();
  void ClearWorkers();

 private:
  struct Worker {
    std::unique_ptr<threadtask<bool>> task;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  bool DispatchLoop();
  void Dispatch(std::shared_ptr<CCurlHttpFile> file);
  static bool RunDownload(CCurlHttpFileMgr* mgr, const std::shared_ptr<CCurlHttpFile>& file);
  void AddWorker(Worker&& worker);
  void PurgeFinishedWorkersLocked();
  void Enqueue(std::shared_ptr<CCurlHttpFile>&& file);

  std::list<std::shared_ptr<CCurlHttpFile>> m_waiting;
  CRITICAL_SECTION m_waitingLock;  // lock A: m_waiting
  std::list<std::shared_ptr<CCurlHttpFile>> m_pool;
  CRITICAL_SECTION m_poolLock;  // lock B: m_pool
  std::atomic<CCurlHttpFileMgrInterface*> m_listener{nullptr};
  std::unique_ptr<threadtask<bool>> m_dispatcher;
  // Written by StopDispatcher and Start, read by the dispatcher and the workers.
  std::atomic<bool> m_stop{false};
  std::list<Worker> m_workers;
  CRITICAL_SECTION m_workersLock;  // lock C: m_workers
  CRITICAL_SECTION m_listenerLock;  // lock D: every call into the listener
  std::atomic<uint64_t> m_retryCount{0};
  std::atomic<uint32_t> m_connectTimeout{0};
  std::atomic<uint32_t> m_timeout{0};
  std::atomic<uint32_t> m_maxRunning{kDefaultMaxRunning};
  // Raised at dispatch, lowered when the worker has reported.
  std::atomic<uint32_t> m_running{0};
};
