#pragma once
// Folder-tree creation shared by the UI thread and the convert workers, and the byte-size
// text of a file.

#include "soui/SString.h"

#include <cstdint>
#include <string>

// Creates every missing folder of the path ("/" components), under one process-wide lock
// that serialises all folder creation of the program; failed levels are skipped. True when
// the whole path exists afterwards; false for an empty path. The lock is taken and released
// inside; callers that take the output-naming lock do so afterwards, never around it.
bool CreateFolderTree(SOUI::SStringW path);
bool CreateFolderTreeSz(const std::wstring& path);

// "%lld.%02d%s" with the units B, KB, MB, GB: divided by 1024 while at least 1024 and below
// GB; the decimals come from the last remainder (truncated). 1024 GB and more stay in GB.
SOUI::SStringW FormatByteSize(uint64_t bytes);
