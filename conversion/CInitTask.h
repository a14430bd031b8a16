#pragma once
// The pool task that analyses one file and reports it to the owner window.

#include "conversion/CImgAnalyzeTask.h"
#include "conversion/ITask.h"

#include <atomic>
#include <string>

class CInitTask : public CImgAnalyzeTask, public ITask {
 public:
  // Analyses `path` (unless disabled) and sends UM_ITEM_ANALYSED with the code as lParam.
  bool Run() override;
  bool Stop() override;

  std::wstring path;
  std::atomic<bool> enabled { true };
};
