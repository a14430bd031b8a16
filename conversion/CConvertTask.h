#pragma once
// The pool task that converts one listed file: names and reserves the output, converts, and
// hands exactly one result to the owner window.

#include "conversion/CImgConvertTask.h"
#include "conversion/ITask.h"

#include <atomic>
#include <string>

class CConvertTask : public CImgConvertTask, public ITask {
 public:
  // Worker thread: reserves the output name, converts, sends UM_ITEM_CONVERTED.
  bool Run() override;
  // Stopping thread: cancels; a task that never started sends its cancelled result itself.
  bool Stop() override;

  // Stores the reserved unique output path for sourcePath into outputPath, creating its
  // folder when missing; empty when no name could be reserved, the reason then in failure
  // (when given).
  void BuildOutputPath(std::wstring* failure = nullptr);

  std::wstring sourcePath;
  std::wstring outputPath;

 private:
  // Exactly one result leaves a task, whatever the interleaving of Run and Stop.
  void Report(std::unique_ptr<CImgTaskResult> result);
  std::atomic<bool> m_reported { false };
};
