#pragma once
// Ties the worker pools to the task list: one pool analyses added files, one converts the
// listed items; both are keyed by source path and report to one owner window.

#include "conversion/CIImage.h"
#include "conversion/CTaskPool.h"
#include "conversion/ImgParam.h"

#include <memory>
#include <mutex>
#include <string>

class CImgTaskQueue {
 public:
  CImgTaskQueue();
  // Stops every task and joins every worker of both pools (convert pool first). Call it only
  // when the pools are idle: a worker may be waiting to hand its result to the UI thread.
  ~CImgTaskQueue();
  CImgTaskQueue(const CImgTaskQueue&) = delete;
  CImgTaskQueue& operator=(const CImgTaskQueue&) = delete;

  void SetOwnerWindow(HWND owner);
  // The record each new convert task copies; not owned. Changed only on the adding thread.
  void SetParam(ImgParam* param);
  // Both pools; 0 or less gives 1.
  void SetThreadCount(int32_t count);

  // False when the item's path is queued already, or when the task could not be started.
  // settings: this task's own settings (a batch redirected away from a source folder); null
  // takes the queue's.
  bool AddConvertTask(const std::shared_ptr<CIImage>& item, const ImgParam* settings = nullptr);
  bool RemoveConvertTask(const std::wstring& path);
  bool AddAnalyseTask(const std::wstring& path);
  bool RemoveAnalyseTask(const std::wstring& path);
  // Stops both pools without join and returns at once; UM_POOL_IDLE tells when they are done.
  bool StopAll();

  bool IsBusy() const;
  bool IsAnalyseBusy() const { return m_analysePool.HasWorkers(); }
  bool IsConvertBusy() const { return m_convertPool.HasWorkers(); }

  // The unique output path reserved for a source under the current settings; creates no folder.
  std::wstring GetOutputPath(const std::wstring& sourcePath);

  CTaskPool& AnalysePool() { return m_analysePool; }
  CTaskPool& ConvertPool() { return m_convertPool; }

 private:
  mutable std::mutex m_lock;  // guards m_param
  HWND m_owner { nullptr };
  CTaskPool m_analysePool { 1 };
  CTaskPool m_convertPool { 1 };
  ImgParam* m_param { nullptr };
};
