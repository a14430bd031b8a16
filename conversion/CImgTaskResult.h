#pragma once
// The per-file result a task hands to the UI thread, and the one function that hands it over.

#include "win/windows.h"

#include <cstdint>
#include <string>

#define UM_ITEM_ANALYSED (WM_USER + 201)
#define UM_ITEM_CONVERTED (WM_USER + 203)

class CImgTaskResult {
 public:
  virtual ~CImgTaskResult() = default;

  std::wstring path;
  std::wstring outputPath;
  int32_t cancelled = 0;
  // Conversion: 2 success, 3 failure. Analysis: 0 success, 1 failure.
  int32_t status = 3;
  int64_t width = 0;
  int64_t height = 0;
  std::wstring sizeText;
  std::wstring dimensionText;
  std::wstring errorText;
};

// Sends the record synchronously to `owner` (wParam = the record) and waits until the
// receiver, which owns and deletes it, has handled it. When the message cannot be delivered
// (no owner, or the window is gone) the record is deleted here, so it is never lost or freed
// twice.
void DeliverTaskResult(HWND owner, UINT message, CImgTaskResult* result, LPARAM lParam);
