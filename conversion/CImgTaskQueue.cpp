/*
 * Turns list items and paths into tasks for two pools, using the source path as the key that keeps
 * a file from being queued twice in one pool. Each task gets the owner window known when it is
 * added, and a convert task also gets its own copy of the settings.
 */
#include "conversion/CImgTaskQueue.h"

#include "conversion/CConvertTask.h"
#include "conversion/CInitTask.h"
#include "conversion/OutputNaming.h"

CImgTaskQueue::CImgTaskQueue() = default;

CImgTaskQueue::~CImgTaskQueue() {
  m_convertPool.StopAll(true);
  m_analysePool.StopAll(true);
}

void CImgTaskQueue::SetOwnerWindow(HWND owner) {
  m_owner = owner;
  m_analysePool.SetNotifyWindow(owner);
  m_convertPool.SetNotifyWindow(owner);
}

void CImgTaskQueue::SetParam(ImgParam* param) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_param = param;
}

void CImgTaskQueue::SetThreadCount(int32_t count) {
  int32_t max = count <= 0 ? 1 : count;
  // Lowering the limit interrupts nothing: going from 4 to 2 with four busy workers, two leave as
  // they finish their tasks. Raising it starts no thread by itself.
  m_analysePool.Counters().SetMax(max);
  m_convertPool.Counters().SetMax(max);
}

bool CImgTaskQueue::AddConvertTask(const std::shared_ptr<CIImage>& item, const ImgParam* settings) {
  if (!item) return false;
  std::wstring key = item->path.c_str();
  if (m_convertPool.HasTask(key)) return false;
  // Reset only after the presence test, so adding a queued path again does not set a running
  // conversion back to 0.
  item->progress->store(0);

  auto task = std::make_shared<CConvertTask>();
  task->owner = m_owner;
  task->sourcePath = key;
  // The task shares the cell, not the item, so the item can be destroyed while the task runs.
  task->progress = item->progress;
  if (settings) {
    task->param = *settings;
  } else {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_param) task->param = *m_param;
  }
  // The pool tests presence again, so a key added in between is not added twice.
  return m_convertPool.AddTask(key, task);
}

bool CImgTaskQueue::RemoveConvertTask(const std::wstring& path) { return m_convertPool.StopTask(path); }

bool CImgTaskQueue::AddAnalyseTask(const std::wstring& path) {
  if (m_analysePool.HasTask(path)) return false;
  auto task = std::make_shared<CInitTask>();
  task->owner = m_owner;
  task->path = path;
  return m_analysePool.AddTask(path, task);
}

bool CImgTaskQueue::RemoveAnalyseTask(const std::wstring& path) { return m_analysePool.StopTask(path); }

bool CImgTaskQueue::StopAll() {
  m_analysePool.StopAll(false);
  m_convertPool.StopAll(false);
  return true;
}

bool CImgTaskQueue::IsBusy() const { return m_analysePool.HasWorkers() || m_convertPool.HasWorkers(); }

std::wstring CImgTaskQueue::GetOutputPath(const std::wstring& sourcePath) {
  ImgParam param;
  {
    // Copied under the lock so that the name is reserved without holding it.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_param) return {};
    param = *m_param;
  }
  // Creates no folder; empty when no name could be reserved.
  return ReserveOutputPath(param, sourcePath.c_str(), false).c_str();
}
