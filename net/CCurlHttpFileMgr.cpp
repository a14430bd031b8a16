#include "net/CCurlHttpFileMgr.h"

#include "win/time.h"

#include <future>
#include <new>
#include <stdexcept>

namespace {

constexpr DWORD kDispatchIdleMs = 200;

}  // namespace

CCurlHttpFileMgr::CCurlHttpFileMgr() {
  CritSecInit(&m_waitingLock);
  CritSecInit(&m_poolLock);
  CritSecInit(&m_workersLock);
  CritSecInit(&m_listenerLock);
}

CCurlHttpFileMgr::~CCurlHttpFileMgr() {
  StopAll();
  m_dispatcher.reset();
  CritSecDelete(&m_listenerLock);
  CritSecDelete(&m_workersLock);
  CritSecDelete(&m_poolLock);
  CritSecDelete(&m_waitingLock);
}

int32_t CCurlHttpFileMgr::OnFileProgress(CCurlHttpFile* file, int64_t downloaded, int64_t total) {
  CCurlHttpFileMgrInterface* listener = m_listener.load();
  if (!listener) return 0;
  ScopedCritSec lock(&m_listenerLock);
  return listener->OnDownloadProgress(this, file, downloaded, total);
}

void CCurlHttpFileMgr::ResetSettings() {
  m_listener.store(nullptr);
  m_stop.store(false);
  m_retryCount.store(0);
  m_connectTimeout.store(0);
  m_timeout.store(0);
  m_maxRunning.store(kDefaultMaxRunning);
}

CCurlHttpFile* CCurlHttpFileMgr::AddTask(const std::string& url, const std::wstring& folder,
                                         uint64_t userData, bool resume) {
  std::shared_ptr<CCurlHttpFile> file = AcquireFile(url);
  if (!folder.empty() && !file->SetTarget(url, folder)) return nullptr;
  file->SetUserData(userData);
  file->SetResume(resume);
  CCurlHttpFile* raw = file.get();
  Enqueue(std::move(file));
  return raw;
}

CCurlHttpFile* CCurlHttpFileMgr::AddTaskWithPath(const std::string& url, const std::wstring& localPath,
                                                 uint64_t userData, bool resume) {
  std::shared_ptr<CCurlHttpFile> file = AcquireFile(url);
  file->SetUserData(userData);
  file->SetLocalPath(localPath);
  file->SetResume(resume);
  CCurlHttpFile* raw = file.get();
  Enqueue(std::move(file));
  return raw;
}

void CCurlHttpFileMgr::Enqueue(std::shared_ptr<CCurlHttpFile>&& file) {
  ScopedCritSec lock(&m_waitingLock);
  m_waiting.push_back(std::move(file));
}

bool CCurlHttpFileMgr::Start() {
  if (m_dispatcher && !m_stop.load()) return true;  // still dispatching
  // The old dispatcher raises the stop flag once more as it goes; clear it afterwards.
  m_dispatcher.reset();
  m_stop.store(false);
  m_dispatcher = std::make_unique<threadtask<bool>>(
      std::packaged_task<bool()>([this] { return DispatchLoop(); }));
  m_dispatcher->set_stop_flag(&m_stop);
  if (!m_dispatcher->start()) {
    m_dispatcher.reset();
    return false;
  }
  return true;
}

void CCurlHttpFileMgr::StopDispatcher() {
  m_stop.store(true);
  if (m_dispatcher) m_dispatcher->stop();
}

bool CCurlHttpFileMgr::StopAll() {
  StopDispatcher();
  // Every dispatched object is in the pool once the dispatcher has ended.
  StopAllFiles();
  JoinWorkers();
  ClearPool();
  ClearWaiting();
  ClearWorkers();
  return true;
}

std::shared_ptr<CCurlHttpFile> CCurlHttpFileMgr::AcquireFile(const std::string& url) {
  std::shared_ptr<CCurlHttpFile> file = TakeIdleFile();
  if (!file) {
    try {
      file = std::make_shared<CCurlHttpFile>();
    } catch (const std::bad_alloc&) {
      throw std::runtime_error("can't new CCurlHttpFile");
    }
  }
  SetupFile(this, file.get(), url);
  // Set here too, so the name probe of AddTask is bounded like the download.
  if (uint32_t ms = m_connectTimeout.load()) file->SetConnectTimeout(ms);
  if (uint32_t ms = m_timeout.load()) file->SetTimeout(ms);
  return file;
}

void CCurlHttpFileMgr::SetupFile(CCurlHttpFileInterface* receiver, CCurlHttpFile* file,
                                 const std::string& url) {
  // A reused object starts as a new one: nothing of its last task may steer this one.
  file->SetUrl(url);
  file->SetOverrideUrl("");
  file->SetLocalPath(L"");
  file->SetResume(false);
  file->SetUserData(0);
  file->SetConnectTimeout(0);
  file->SetTimeout(0);
  file->SetProxy("");
  file->SetCaPath("");
  file->SetDebug(false);
  file->ClearStop();
  file->SetProgressReceiver(receiver);
}

std::shared_ptr<CCurlHttpFile> CCurlHttpFileMgr::PopWaiting() {
  ScopedCritSec lock(&m_waitingLock);
  if (m_waiting.empty()) return nullptr;
  std::shared_ptr<CCurlHttpFile> file = std::move(m_waiting.front());
  m_waiting.pop_front();
  file->SetSync(true);
  return file;
}

void CCurlHttpFileMgr::AddToPool(std::shared_ptr<CCurlHttpFile>&& file) {
  ScopedCritSec lock(&m_poolLock);
  m_pool.push_back(std::move(file));
}

std::shared_ptr<CCurlHttpFile> CCurlHttpFileMgr::TakeIdleFile() {
  ScopedCritSec lock(&m_poolLock);
  for (auto it = m_pool.begin(); it != m_pool.end(); ++it) {
    if ((*it)->IsBusy()) continue;
    std::shared_ptr<CCurlHttpFile> file = std::move(*it);
    m_pool.erase(it);
    return file;
  }
  return nullptr;
}

void CCurlHttpFileMgr::StopAllFiles() {
  ScopedCritSec lock(&m_poolLock);
  for (auto& file : m_pool) file->Stop();
}

void CCurlHttpFileMgr::ClearSyncFlags() {
  ScopedCritSec lock(&m_poolLock);
  for (auto& file : m_pool) file->SetSync(false);
}

void CCurlHttpFileMgr::ClearPool() {
  ScopedCritSec lock(&m_poolLock);
  m_pool.clear();
}

void CCurlHttpFileMgr::ClearWaiting() {
  ScopedCritSec lock(&m_waitingLock);
  m_waiting.clear();
}

size_t CCurlHttpFileMgr::GetPoolCount() {
  ScopedCritSec lock(&m_poolLock);
  return m_pool.size();
}

size_t CCurlHttpFileMgr::GetWaitingCount() {
  ScopedCritSec lock(&m_waitingLock);
  return m_waiting.size();
}

size_t CCurlHttpFileMgr::GetWorkerCount() {
  ScopedCritSec lock(&m_workersLock);
  return m_workers.size();
}

void CCurlHttpFileMgr::AddWorker(Worker&& worker) {
  ScopedCritSec lock(&m_workersLock);
  PurgeFinishedWorkersLocked();
  m_workers.push_back(std::move(worker));
}

void CCurlHttpFileMgr::PurgeFinishedWorkers() {
  ScopedCritSec lock(&m_workersLock);
  PurgeFinishedWorkersLocked();
}

void CCurlHttpFileMgr::PurgeFinishedWorkersLocked() {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (it->finished->load())
      it = m_workers.erase(it);  // destroying the task joins its (ended) thread
    else
      ++it;
  }
}

void CCurlHttpFileMgr::JoinWorkers() {
  ScopedCritSec lock(&m_workersLock);
  for (auto& worker : m_workers) worker.task->join();
}

void CCurlHttpFileMgr::ClearWorkers() {
  ScopedCritSec lock(&m_workersLock);
  m_workers.clear();
}

bool CCurlHttpFileMgr::DispatchLoop() {
  while (!m_stop.load()) {
    std::shared_ptr<CCurlHttpFile> file;
    if (m_running.load() < m_maxRunning.load()) file = PopWaiting();
    if (file) {
      Dispatch(std::move(file));
      continue;
    }
    Sleep(kDispatchIdleMs);
  }
  return true;
}

void CCurlHttpFileMgr::Dispatch(std::shared_ptr<CCurlHttpFile> file) {
  if (uint32_t ms = m_connectTimeout.load()) file->SetConnectTimeout(ms);
  if (uint32_t ms = m_timeout.load()) file->SetTimeout(ms);

  Worker worker;
  worker.finished = std::make_shared<std::atomic<bool>>(false);
  auto finished = worker.finished;
  m_running.fetch_add(1);
  worker.task = std::make_unique<threadtask<bool>>(std::packaged_task<bool()>([this, file, finished] {
    bool ok = RunDownload(this, file);
    finished->store(true);
    return ok;
  }));
  if (!worker.task->start()) {
    // No thread: the task ends here as a failure, as if its download had failed.
    m_running.fetch_sub(1);
    if (CCurlHttpFileMgrInterface* listener = m_listener.load()) {
      ScopedCritSec lock(&m_listenerLock);
      listener->OnDownloadFinished(this, file.get(), false);
    }
    file->SetSync(false);
    AddToPool(std::move(file));
    return;
  }
  AddToPool(std::move(file));
  AddWorker(std::move(worker));
}

bool CCurlHttpFileMgr::RunDownload(CCurlHttpFileMgr* mgr, const std::shared_ptr<CCurlHttpFile>& file) {
  // The sync flag raised at dispatch stays up through every attempt (Perform, not
  // PerformSync), so the pool never hands the object to another task between two attempts.
  bool ok = file->Perform();
  for (uint64_t attempt = 0; !ok && attempt < mgr->m_retryCount.load() && !mgr->m_stop.load(); ++attempt) {
    auto* listener2 = dynamic_cast<CCurlHttpFileMgrInterface2*>(mgr->m_listener.load());
    if (listener2) {
      ScopedCritSec lock(&mgr->m_listenerLock);
      if (listener2->OnDownloadRetry(mgr, file.get(), static_cast<uint32_t>(attempt)) != 0) break;
    }
    if (file->IsStopping()) break;
    ok = file->Perform();
  }
  if (CCurlHttpFileMgrInterface* listener = mgr->m_listener.load()) {
    ScopedCritSec lock(&mgr->m_listenerLock);
    listener->OnDownloadFinished(mgr, file.get(), ok);
  }
  file->SetSync(false);
  mgr->m_running.fetch_sub(1);
  return ok;
}
