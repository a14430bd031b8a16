#include "conversion/CImgAnalyzeTask.h"

#include "conversion/ImgConvert.h"
#include "foundation/Charset.h"
#include "foundation/FolderTree.h"

#include <cwchar>

int32_t CImgAnalyzeTask::Analyze(CImgTaskResult* result) {
  if (!result || result->path.empty()) return 2;
  std::string path = WideToUtf8Str(result->path);

  int32_t code = 2;
  IImgConvert* engine = CrceateImgConvert();
  if (engine) {
    ImgInfo info {};
    try {
      engine->ProbeImage(&info, path.c_str(), 0, 0);
    } catch (...) {
      ReleaseImgConvert(engine);  // the caller decides what a throwing probe means
      throw;
    }
    if (!info.failed) {
      result->sizeText = FormatByteSize(info.fileSize).c_str();
      result->width = info.width;
      result->height = info.height;
      wchar_t dims[48];
      std::swprintf(dims, 48, L"%u*%u", info.width, info.height);
      result->dimensionText = dims;
      code = 0;
    }
    ReleaseImgConvert(engine);
  }
  result->status = code != 0 ? 1 : 0;
  return code;
}
