#pragma once
// The pool task that converts one listed file: converts into a temporary file beside the
// output, places it under a free name, and hands exactly one result to the owner window.

#include "conversion/CImgConvertTask.h"
#include "conversion/ITask.h"
#include "conversion/PendingOutput.h"

#include <atomic>
#include <string>

class CConvertTask : public CImgConvertTask, public ITask {
 public:
  // Worker thread: makes the temporary output, converts, places it, sends UM_ITEM_CONVERTED
  // (its outputPath the final name).
  bool Run() override;
  // Stopping thread: cancels; a task that never started sends its cancelled result itself.
  bool Stop() override;

  // Makes the temporary output for sourcePath (m_output), creating its folder when missing;
  // false when none could be made, the reason then in failure (when given).
  bool BuildOutputPath(std::wstring* failure = nullptr);

  std::wstring sourcePath;

 private:
  // Exactly one result leaves a task, whatever the interleaving of Run and Stop.
  void Report(std::unique_ptr<CImgTaskResult> result);
  // Moves the finished temporary output under its final name; a failure fails the result.
  void Place(CImgTaskResult* result);
  std::atomic<bool> m_reported { false };
  PendingOutput m_output;
};
