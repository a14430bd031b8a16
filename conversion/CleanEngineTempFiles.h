#pragma once
// Removal of the engine's temporary files from its working folder.

#include <string>

// Deletes the plain files whose names begin with "magick-" directly in `folder`: never
// folders, never through symbolic links, nothing else.
void CleanEngineTempFiles(const std::wstring& folder);
