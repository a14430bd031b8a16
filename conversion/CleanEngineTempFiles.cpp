/*
 * Makes one pass over the direct entries of a folder and removes matching files, reporting nothing
 * to the caller.
 */
#include "conversion/CleanEngineTempFiles.h"

#include "foundation/Charset.h"

#include <filesystem>

void CleanEngineTempFiles(const std::wstring& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(fs::path(WideToUtf8Str(folder)), ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    if (name.rfind("magick-", 0) != 0) continue;
    // symlink_status: a link is never followed, and only plain files go.
    if (!fs::is_regular_file(entry.symlink_status(ec))) continue;
    // A failed removal is not tested, so the pass goes on.
    fs::remove(entry.path(), ec);
  }
}
