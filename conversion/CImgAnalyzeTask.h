#pragma once
// Asks the engine what a file is: readable or not, its size and its pixel dimensions.

#include "conversion/CImgTaskResult.h"

#include <cstdint>

// What an analysis reports: Analyze's result and the lParam of UM_ITEM_ANALYSED.
enum ImgAnalysisCode : int32_t {
  kAnalysisRead = 0,        // the engine read the file
  kAnalysisNotRun = 1,      // the task was stopped before it analysed
  kAnalysisUnreadable = 2,  // empty path, unreadable or not an image
  kAnalysisNotRegular = 6,  // a FIFO, socket, device or folder: never read
  kAnalysisCannotOpen = 7,  // the file could not be opened (missing, no right, no descriptor)
};

class CImgAnalyzeTask {
 public:
  virtual ~CImgAnalyzeTask() = default;

  // kAnalysisRead: the result's status, width, height, sizeText and dimensionText are filled;
  // kAnalysisUnreadable: empty path (result untouched) or unreadable (status kImgUnreadable,
  // the rest untouched); kAnalysisNotRegular / kAnalysisCannotOpen: status kImgUnreadable and
  // the engine never ran. Blocks for the probe, never for the file; any number may run at once.
  virtual int32_t Analyze(CImgTaskResult* result);

  HWND owner = nullptr;  // where a wrapping pool task reports
};
