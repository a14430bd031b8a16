#pragma once
// Asks the engine what a file is: readable or not, its size and its pixel dimensions.

#include "conversion/CImgTaskResult.h"

#include <cstdint>

class CImgAnalyzeTask {
 public:
  virtual ~CImgAnalyzeTask() = default;

  // 0: the engine read the file and the result's status, width, height, sizeText and
  // dimensionText are filled; 2: empty path (result untouched) or unreadable (status 1, the
  // rest untouched). Blocks for the probe; any number may run at once.
  virtual int32_t Analyze(CImgTaskResult* result);

  HWND owner = nullptr;  // where a wrapping pool task reports
};
