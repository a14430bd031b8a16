// The library's four exports. No exception leaves them: callers are C, or C++ without a catch.

#include "CImgConvert.h"
#include "EngineContext.h"

TKM_ENGINE_API bool OnInitMagick(const char* programDir, const char* workDir, const char* errorLogPath) {
  try {
    tkm::EngineFolders folders;
    folders.programDir = programDir ? programDir : "";
    folders.workDir = workDir ? workDir : "";
    folders.errorLogPath = errorLogPath ? errorLogPath : "";
    return tkm::InitEngine(folders);
  } catch (...) {
    return false;  // no engine state was changed that a later call could trip over
  }
}

TKM_ENGINE_API void OnOverMagick() {
  tkm::EndBatch();
}

TKM_ENGINE_API IImgConvert* CrceateImgConvert() {
  try {
    return new tkm::CImgConvert();
  } catch (const std::exception& e) {
    tkm::AppendErrorLog("CrceateImgConvert", "", e.what());
  } catch (...) {
    tkm::AppendErrorLog("CrceateImgConvert", "", "未知错误");
  }
  return nullptr;
}

TKM_ENGINE_API void ReleaseImgConvert(IImgConvert* engine) {
  // The cast must name the class that CrceateImgConvert allocates. Deleting a null pointer does
  // nothing.
  delete static_cast<tkm::CImgConvert*>(engine);
}
