#include "conversion/ImgParam.h"

#include "conversion/ImgFormat.h"
#include "foundation/Charset.h"

#include "win/error.h"
#include "win/shellfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
  if (!outputDir.IsEmpty() && outputDir[outputDir.GetLength() - 1] == L'/') return outputDir + kProductFolderName;
  return outputDir + L"/" + kProductFolderName;
}

int32_t ImgParam::EffectiveQuality() const { return std::clamp(quality, 1, 100); }

int32_t ImgParam::EffectiveResolution() const { return std::clamp(resolution, 1, 200); }

int32_t ImgParam::EffectiveDpi() const { return IndexOfDpi(dpi) < 0 ? -1 : dpi; }

int32_t ImgParam::EffectiveThreadCount() const {
  auto limit = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency() * 2));
  return std::clamp(threadCount, 1, limit);
}

namespace {

SOUI::SStringW FromUtf8(const std::string& text) { return SOUI::SStringW(Utf8ToWideStr(text)); }
std::string ToUtf8(const SOUI::SStringW& text) { return WideToUtf8Str(text.ToStdString()); }

// The desktop through its item-id list, as the shell resolves it; empty when that fails.
SOUI::SStringW DesktopFolder() {
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list))) return SOUI::SStringW();
  wchar_t path[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListW(list, path);
  ILFree(list);
  return ok ? SOUI::SStringW(path) : SOUI::SStringW();
}

// Home from the environment, else from the password database.
SOUI::SStringW HomeFolder() {
  const char* home = getenv("HOME");
  std::string path = home && *home ? home : "";
  if (path.empty()) {
    if (const passwd* entry = getpwuid(getuid())) path = entry->pw_dir ? entry->pw_dir : "";
  }
  if (path.empty()) path = "/";
  return FromUtf8(path);
}

bool IsFolder(const SOUI::SStringW& path) {
  struct stat info {};
  return !path.IsEmpty() && stat(ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

SOUI::SStringW DefaultOutputDir() {
  SOUI::SStringW desktop = DesktopFolder();
  // An empty folder plus the product sub-folder would name a folder at the file-system root;
  // a desktop that does not exist (common without a desktop session) is no better.
  if (IsFolder(desktop)) return desktop;
  return HomeFolder();
}
