#include "conversion/CImgConvertTask.h"

#include "conversion/CCMNProgress.h"
#include "conversion/ImgConvert.h"
#include "conversion/SourceFile.h"
#include "foundation/Charset.h"
#include "win/codepage.h"

#include <cstdio>
#include <vector>

namespace {

struct StageRow {
  int32_t stage;
  int32_t base;
  int32_t span;
  const char* tag;
};

// Registered in this order; the engine routes each report to the stage in progress.
constexpr StageRow kStages[] = {
    {0, 0, 20, "Load/"}, {2, 20, 20, "Resiz"}, {3, 40, 25, "Dithe"}, {4, 65, 20, "Dithe"}, {1, 85, 15, "Save/"},
};

// MPC writes its pixels to "<stem>.cache" beside "<stem>.mpc"; other formats have no companion.
std::wstring MpcCompanionOf(const std::wstring& output) {
  size_t dot = output.rfind(L'.');
  size_t slash = output.rfind(L'/');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  std::wstring ext = output.substr(dot + 1);
  for (wchar_t& c : ext) c = WinCharToLower(c);
  if (ext != L"mpc") return {};
  return output.substr(0, dot) + L".cache";
}

}  // namespace

void CImgConvertTask::RemoveFile(const std::wstring& path) {
  if (path.empty()) return;
  std::remove(WideToUtf8Str(path).c_str());  // a missing file is no error
}

void CImgConvertTask::CompleteProgress() {
  if (progress) progress->store(100);
}

bool CImgConvertTask::Cancel() {
  cancel->store(true);
  CompleteProgress();
  return true;
}

bool CImgConvertTask::Convert(CImgTaskResult* result) {
  if (!result) return false;
  started.store(true);

  std::string source = WideToUtf8Str(result->path);
  std::string output = WideToUtf8Str(result->outputPath);
  std::string format = WideToUtf8Str(param.format.c_str());

  ImgConvertPtr engine = MakeImgConvert();
  std::vector<std::unique_ptr<CCMNProgress>> observers;
  bool ok = false;
  bool saved = false;  // the engine wrote the output (and, for MPC, its ".cache" companion)
  bool notRegular = false;
  if (engine) {
    for (const StageRow& row : kStages) {
      auto observer = std::make_unique<CCMNProgress>(progress, cancel, row.stage);
      observer->SetRange(row.base, row.span);
      observer->SetTagFilter(row.tag);
      engine->SetProgressMonitor(row.stage, observer.get());
      observers.push_back(std::move(observer));
    }
  }

  // Each step that succeeded is followed by a cancel check; a cancel ends with the outcome of
  // that last step, and the output is removed below.
  auto run = [&]() -> bool {
    if (!engine || cancel->load() || source.empty()) return false;
    // A source swapped for a FIFO or a device since it was listed would block the worker.
    int openError = 0;
    if (CheckRegularSource(source, openError) == SourceKind::kNotRegular) {
      notRegular = true;
      return false;
    }
    if (!engine->LoadImage(source.c_str())) return false;
    if (cancel->load()) return true;
    if (param.prepareAfterLoad) engine->PrepareLoadedImage();
    const ImgInfo* loaded = engine->GetImageInfo();
    uint32_t srcWidth = loaded ? loaded->width : 0;
    uint32_t srcHeight = loaded ? loaded->height : 0;

    if (!engine->SetOutputFormat(format.c_str())) return false;
    if (cancel->load()) return true;

    int32_t resolution = param.EffectiveResolution();
    if (param.width != -1 && param.height != -1) {
      if (!engine->ResizeImage(static_cast<uint32_t>(param.width), static_cast<uint32_t>(param.height))) return false;
      if (cancel->load()) return true;
    } else if (resolution != 100) {
      uint32_t percent = static_cast<uint32_t>(resolution);
      if (!engine->ResizeImage(percent * srcWidth / 100u, percent * srcHeight / 100u)) return false;
      if (cancel->load()) return true;
    }

    if (!engine->SetQuality(param.EffectiveQuality(), format.c_str(), param.qualityOption)) return false;
    if (cancel->load()) return true;

    int32_t dpi = param.EffectiveDpi();
    if (dpi != -1) {
      if (!engine->SetDensity(static_cast<double>(dpi), 1)) return false;
      if (cancel->load()) return true;
    }
    saved = engine->SaveImage(output.c_str());
    return saved;
  };

  try {
    ok = run();
    if (notRegular) result->errorText = kNotRegularFileText;
    else if (!ok && engine) result->errorText = Utf8ToWideStr(engine->GetLastErrorText());
  } catch (const std::exception& error) {
    ok = false;
    result->errorText = ExceptionTextUtf8ToWide(error);
  } catch (...) {
    // Whatever the engine throws, it is released below and the item gets its failure.
    ok = false;
    result->errorText = kUnknownErrorText;
  }

  if (engine) {
    engine->RemoveProgressMonitors();
    engine.reset();
  }
  bool cancelled = cancel->load();
  if (cancelled || !ok) {
    RemoveFile(result->outputPath);
    // Only a save of ours wrote the companion; a failed save never touched an existing one.
    if (saved) RemoveFile(MpcCompanionOf(result->outputPath));
  }
  result->cancelled = cancelled ? 1 : 0;
  result->status = ok ? kImgConverted : kImgConvertFailed;
  CompleteProgress();
  return true;
}
