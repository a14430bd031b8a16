#include "conversion/ImgParam.h"

#include "conversion/ImgFormat.h"
#include "foundation/FileUtil.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemFolders.h"

#include <algorithm>
#include <string>
#include <thread>

ImgParam::ImgParam()
    : format(L"JPG"),
      // With no translation table loaded the translator gives the text back unchanged.
      dpiLabel(L"不调整"),
      outputDir(DefaultOutputDir()),
      threadCount(static_cast<int32_t>(std::thread::hardware_concurrency() / 2)) {}

SOUI::SStringW ImgParam::GetOutputDir(bool plain) const {
  if (!productSubfolder || plain) return outputDir;
  if (!outputDir.IsEmpty() && outputDir[outputDir.GetLength() - 1] == L'/') return outputDir + kProductDisplayName;
  return outputDir + L"/" + kProductDisplayName;
}

int32_t ImgParam::EffectiveQuality() const { return std::clamp(quality, 1, 100); }

int32_t ImgParam::EffectiveResolution() const { return std::clamp(resolution, 1, 200); }

int32_t ImgParam::EffectiveDpi() const { return IndexOfDpi(dpi) < 0 ? -1 : dpi; }

int32_t ImgParam::EffectiveThreadCount() const {
  auto limit = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency() * 2));
  return std::clamp(threadCount, 1, limit);
}

namespace {

// A special folder as the settings keep it: without the trailing "/" ("/" stays "/").
SOUI::SStringW AsSetting(std::wstring folder) { return PathRemoveTrailingSlash(folder).c_str(); }

}  // namespace

SOUI::SStringW DefaultOutputDir() {
  std::wstring desktop = CSysSpecialFolder::GetDesktopFolder();
  // An empty folder plus the product sub-folder would name a folder at the file-system root;
  // a desktop that does not exist (common without a desktop session) is no better.
  if (!desktop.empty() && IsDirectory(desktop)) return AsSetting(desktop);
  return AsSetting(CSysSpecialFolder::GetProfileFolder());
}
