#pragma once
// The per-file result a task hands to the UI thread, and the one function that hands it over.

#include "win/windows.h"

#include <cstdint>
#include <memory>
#include <string>

#define UM_ITEM_ANALYSED (WM_USER + 201)
#define UM_ITEM_CONVERTED (WM_USER + 203)

// What a result's `status` says.
enum ImgTaskStatus : int32_t {
  kImgAnalysed = 0,       // analysis: the engine read the file
  kImgUnreadable = 1,     // analysis: it could not
  kImgConverted = 2,      // conversion: the output was written
  kImgConvertFailed = 3,  // conversion: it was not (also where a result starts)
};

class CImgTaskResult {
 public:
  virtual ~CImgTaskResult() = default;

  std::wstring path;
  std::wstring outputPath;
  int32_t cancelled = 0;
  int32_t status = kImgConvertFailed;  // an ImgTaskStatus
  int64_t width = 0;
  int64_t height = 0;
  std::wstring sizeText;
  std::wstring dimensionText;
  std::wstring errorText;
};

// Sends the record synchronously to `owner` (wParam = the record) and waits until the
// receiver, which takes it with TakeTaskResult, has handled it. When the message cannot be
// delivered (no owner, or the window is gone) the record is freed here, so it is never lost
// or freed twice.
void DeliverTaskResult(HWND owner, UINT message, std::unique_ptr<CImgTaskResult> result, LPARAM lParam);

// The receiving side: the record a result message carries, now owned by the handler.
inline std::unique_ptr<CImgTaskResult> TakeTaskResult(WPARAM wParam) {
  return std::unique_ptr<CImgTaskResult>(reinterpret_cast<CImgTaskResult*>(wParam));
}
