#include "conversion/CImgAnalyzeTask.h"

#include "conversion/ImgConvert.h"
#include "conversion/SourceFile.h"
#include "foundation/Charset.h"
#include "foundation/FolderTree.h"

#include <cwchar>

int32_t CImgAnalyzeTask::Analyze(CImgTaskResult* result) {
  if (!result || result->path.empty()) return kAnalysisUnreadable;
  std::string path = WideToUtf8Str(result->path);

  // The engine reads whole files: a FIFO would block it for ever, a device never end.
  int error = 0;
  switch (CheckRegularSource(path, error)) {
    case SourceKind::kRegular: break;
    case SourceKind::kNotRegular: result->status = kImgUnreadable; return kAnalysisNotRegular;
    case SourceKind::kOpenFailed: result->status = kImgUnreadable; return kAnalysisCannotOpen;
  }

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
      std::swprintf(dims, 48, L"%u*%u", info.width, info.height);
      result->dimensionText = dims;
      code = kAnalysisRead;
    }
  }
  result->status = code != kAnalysisRead ? kImgUnreadable : kImgAnalysed;
  return code;
}
