#pragma once
// The convert task: names the output, drives the engine through load, format, resize,
// quality, density and save while five stage observers fill the item's progress cell, and
// hands exactly one result to the owner window. Also the pool task that analyses one file and
// the clean-up of the engine's temporary files.

#include "conversion/CImgAnalyzeTask.h"
#include "conversion/CImgTaskResult.h"
#include "conversion/ITask.h"
#include "conversion/ImgParam.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CImgConvertTask {
 public:
  virtual ~CImgConvertTask() = default;

  // Runs the engine steps for result->path into result->outputPath and fills cancelled,
  // status and (on failure) errorText. False only for a null result.
  virtual bool Convert(CImgTaskResult* result);
  // Sets the cancel flag and completes the progress cell.
  virtual bool Cancel();

  HWND owner = nullptr;
  ImgParam param;
  std::shared_ptr<std::atomic<int32_t>> progress;
  std::atomic<bool> started { false };
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);

 protected:
  void CompleteProgress();
};

class CConvertTask : public CImgConvertTask, public ITask {
 public:
  // Worker thread: reserves the output name, converts, sends UM_ITEM_CONVERTED.
  bool Run() override;
  // Stopping thread: cancels; a task that never started sends its cancelled result itself.
  bool Stop() override;

  std::wstring sourcePath;
  std::wstring outputPath;

 private:
  // Exactly one result leaves a task, whatever the interleaving of Run and Stop.
  void Report(CImgTaskResult* result);
  std::atomic<bool> m_reported { false };
};

class CInitTask : public CImgAnalyzeTask, public ITask {
 public:
  // Analyses `path` (unless disabled) and sends UM_ITEM_ANALYSED with the code as lParam.
  bool Run() override;
  bool Stop() override;

  std::wstring path;
  std::atomic<bool> enabled { true };
};

// Deletes the plain files whose names begin with "magick-" directly in `folder`: never
// folders, never through symbolic links, nothing else.
void CleanEngineTempFiles(const std::wstring& folder);
