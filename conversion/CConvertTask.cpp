#include "conversion/CConvertTask.h"

#include "conversion/OutputNaming.h"
#include "foundation/Charset.h"

void CConvertTask::BuildOutputPath(std::wstring* failure) {
  outputPath = ReserveOutputPath(param, sourcePath.c_str(), true, failure).c_str();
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
    if (!cancel->load() && !sourcePath.empty()) {
      // No name reserved, no conversion: the reason is the item's error, and no file of
      // another task is touched.
      BuildOutputPath(&result->errorText);
      result->outputPath = outputPath;
    }
    if (!result->path.empty() && !result->outputPath.empty()) {
      Convert(result.get());
    } else {
      result->cancelled = cancel->load() ? 1 : 0;
      CompleteProgress();
    }
  } catch (const std::exception& error) {
    result->errorText = ExceptionTextUtf8ToWide(error);
    result->status = kImgConvertFailed;
    RemoveFile(result->outputPath);
    CompleteProgress();
  } catch (...) {
    result->errorText = kUnknownErrorText;
    result->status = kImgConvertFailed;
    RemoveFile(result->outputPath);
    CompleteProgress();
  }
  Report(std::move(result));
  return true;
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
