#include "conversion/CConvertTask.h"

#include "conversion/OutputNaming.h"
#include "foundation/Charset.h"

#include <cerrno>
#include <cstring>

bool CConvertTask::BuildOutputPath(std::wstring* failure) {
  return BeginOutput(param, sourcePath.c_str(), true, m_output, failure);
}

void CConvertTask::Report(std::unique_ptr<CImgTaskResult> result) {
  if (m_reported.exchange(true)) return;  // the other one reported: this record goes
  DeliverTaskResult(owner, UM_ITEM_CONVERTED, std::move(result), 0);
}

bool CConvertTask::Run() {
  // Set first, so a Stop from now on leaves the report to this run.
  started.store(true);
  auto result = std::make_unique<CImgTaskResult>();
  result->path = sourcePath;
  result->status = kImgConvertFailed;
  try {
    // No temporary file, no conversion: the reason is the item's error.
    if (!cancel->load() && !sourcePath.empty() && BuildOutputPath(&result->errorText)) {
      result->outputPath = m_output.temp;
      Convert(result.get());
      if (result->status == kImgConverted && !result->cancelled) Place(result.get());
      else DropOutput(m_output);
    } else {
      result->cancelled = cancel->load() ? 1 : 0;
      CompleteProgress();
    }
  } catch (const std::exception& error) {
    result->errorText = ExceptionTextUtf8ToWide(error);
    result->status = kImgConvertFailed;
    DropOutput(m_output);
    CompleteProgress();
  } catch (...) {
    result->errorText = kUnknownErrorText;
    result->status = kImgConvertFailed;
    DropOutput(m_output);
    CompleteProgress();
  }
  Report(std::move(result));
  return true;
}

void CConvertTask::Place(CImgTaskResult* result) {
  const std::wstring placed = PlaceOutput(m_output);
  if (!placed.empty()) {
    result->outputPath = placed;
    return;
  }
  const int error = errno;
  DropOutput(m_output);
  result->status = kImgConvertFailed;
  result->errorText = L"Err:无法创建输出文件 (" + Utf8ToWideStr(std::strerror(error)) + L")\r\n" + m_output.wanted;
}

bool CConvertTask::Stop() {
  Cancel();
  if (started.load()) return true;  // the running conversion reports for itself
  auto result = std::make_unique<CImgTaskResult>();
  result->path = sourcePath;
  result->cancelled = 1;
  Report(std::move(result));
  return true;
}
