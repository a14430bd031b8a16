/*
 * Creates folder paths level by level under one lock and turns byte counts into short size texts.
 */
#include "foundation/FolderTree.h"

#include "win/file.h"
#include "win/shell.h"

#include <mutex>

namespace {

// Plain, not recursive: CreateFolderTree never re-enters itself.
std::mutex& FolderLock() {
  // Constructed on first use, which the language makes thread-safe, so callers need no start-up
  // order.
  static std::mutex lock;
  return lock;
}

}  // namespace

bool CreateFolderTree(SOUI::SStringW path) {
  std::lock_guard<std::mutex> guard(FolderLock());
  if (path.IsEmpty()) return false;
  std::wstring text = path.ToStdString();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'/') continue;
    std::wstring prefix = text.substr(0, i + 1);
    if (!PathFileExistsW(prefix.c_str())) CreateDirectoryW(prefix.c_str(), nullptr);
  }
  if (!PathFileExistsW(text.c_str())) CreateDirectoryW(text.c_str(), nullptr);
  return PathFileExistsW(text.c_str()) != FALSE;
}

bool CreateFolderTreeSz(const std::wstring& path) { return CreateFolderTree(SOUI::SStringW(path)); }

SOUI::SStringW FormatByteSize(uint64_t bytes) {
  static const wchar_t* const kUnits[] = {L"B", L"KB", L"MB", L"GB"};
  uint64_t value = bytes;
  uint64_t remainder = 0;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    remainder = value & 1023;
    value >>= 10;
    ++unit;
  }
  // Scales the remainder to hundredths: 1536 bytes leave value 1 and remainder 512, so 512 * 100 /
  // 1024 = 50 and the text is "1.50KB". Below 1024 the remainder stays 0, giving "500.00B".
  int fraction = static_cast<int>(remainder * 100 / 1024);
  SOUI::SStringW text;
  text.Format(L"%lld.%02d%s", static_cast<long long>(value), fraction, kUnits[unit]);
  return text;
}
