#pragma once
// Converts one file: drives the engine through load, format, resize, quality, density and
// save while five stage observers fill the item's progress cell.

#include "conversion/CImgTaskResult.h"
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

  // The failure of a source that is a FIFO, socket or device (never read: it could block).
  static constexpr const wchar_t* kNotRegularFileText = L"Err:不是普通文件";

 protected:
  void CompleteProgress();
  // Deletes a file; a missing one is no error.
  static void RemoveFile(const std::wstring& path);

  // The result text of something thrown that is not a standard exception.
  static constexpr const wchar_t* kUnknownErrorText = L"unknown error";
};
