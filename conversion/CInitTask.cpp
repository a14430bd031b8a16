#include "conversion/CInitTask.h"

bool CInitTask::Run() {
  auto result = std::make_unique<CImgTaskResult>();
  result->path = path;
  result->status = kImgUnreadable;
  LPARAM code = kAnalysisNotRun;
  try {
    if (enabled.load()) code = Analyze(result.get());
  } catch (...) {
    code = kAnalysisUnreadable;  // the result says failure: a probe that throws is an unreadable file
  }
  DeliverTaskResult(owner, UM_ITEM_ANALYSED, std::move(result), code);
  return true;
}

bool CInitTask::Stop() {
  enabled.store(false);
  return true;
}
