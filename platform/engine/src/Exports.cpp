// The library's four exports.

#include "CImgConvert.h"
#include "EngineContext.h"

TKM_ENGINE_API bool OnInitMagick(const char* programDir, const char* workDir, const char* errorLogPath) {
  // A null argument becomes an empty string, because building a std::string from a null pointer is
  // undefined.
  tkm::EngineFolders folders;
  folders.programDir = programDir ? programDir : "";
  folders.workDir = workDir ? workDir : "";
  folders.errorLogPath = errorLogPath ? errorLogPath : "";
  return tkm::InitEngine(folders);
}

TKM_ENGINE_API void OnOverMagick() {
  tkm::EndBatch();
}

TKM_ENGINE_API IImgConvert* CrceateImgConvert() {
  try {
    return new tkm::CImgConvert();
  } catch (const std::exception& e) {
    tkm::AppendErrorLog("CrceateImgConvert", "", e.what());
    return nullptr;
  }
}

TKM_ENGINE_API void ReleaseImgConvert(IImgConvert* engine) {
  // The cast must name the class that CrceateImgConvert allocates. Deleting a null pointer does
  // nothing.
  delete static_cast<tkm::CImgConvert*>(engine);
}
