/*
 * Probes one file with an engine made for that call and turns the answer into result fields and a
 * code. The code starts as unreadable, so a missing engine and a failed probe end alike.
 */
#include "conversion/CImgAnalyzeTask.h"

#include "conversion/ImgConvert.h"
#include "foundation/Charset.h"
#include "foundation/FolderTree.h"

#include <cwchar>

int32_t CImgAnalyzeTask::Analyze(CImgTaskResult* result) {
  if (!result || result->path.empty()) return kAnalysisUnreadable;
  std::string path = WideToUtf8Str(result->path);

  int32_t code = kAnalysisUnreadable;
  // A throwing probe releases the engine on its way out; the caller decides what it means.
  if (ImgConvertPtr engine = MakeImgConvert()) {
    ImgInfo info {};
    engine->ProbeImage(&info, path.c_str(), 0, 0);
    if (!info.failed) {
      result->sizeText = FormatByteSize(info.fileSize).c_str();
      result->width = info.width;
      result->height = info.height;
      wchar_t dims[48];
      // 1920 by 1080 gives "1920*1080"; two 32-bit values need at most 21 characters.
      std::swprintf(dims, 48, L"%u*%u", info.width, info.height);
      result->dimensionText = dims;
      code = kAnalysisRead;
    }
  }
  result->status = code != kAnalysisRead ? kImgUnreadable : kImgAnalysed;
  return code;
}
