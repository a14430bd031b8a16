#pragma once
// Process-wide state of the engine, set once by OnInitMagick.

#include <string>

namespace tkm {

struct EngineFolders {
  std::string programDir;
  std::string workDir;
  std::string errorLogPath;
};

// Initialises ImageMagick once (later calls only update the folders). False when ImageMagick
// could not be initialised.
bool InitEngine(const EngineFolders& folders);
// Makes sure ImageMagick is initialised even when OnInitMagick was never called.
void EnsureEngineInitialised();
void EndBatch();
EngineFolders CurrentFolders();

// Appends one line "UTC time<TAB>operation<TAB>path<TAB>text" to the error log, under a lock.
// Does nothing until an error-log path is known.
void AppendErrorLog(const std::string& operation, const std::string& path, const std::string& text) noexcept;

}  // namespace tkm
