#include "conversion/CInitTask.h"

bool CInitTask::Run() {
  auto* result = new CImgTaskResult();
  result->path = path;
  result->status = kImgUnreadable;
  LPARAM code = kAnalysisNotRun;
  try {
    if (enabled.load()) code = Analyze(result);
  } catch (...) {
    code = kAnalysisUnreadable;  // the result says failure: a probe that throws is an unreadable file
  }
  DeliverTaskResult(owner, UM_ITEM_ANALYSED, result, code);
  return true;
}

bool CInitTask::Stop() {
  enabled.store(false);
  return true;
}
