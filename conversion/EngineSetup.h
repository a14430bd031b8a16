#pragma once
// The engine's process-wide set-up as the program starts and ends its work; the rest of the
// engine is reached through the tasks (conversion/ImgConvert.h).

#include <string>

// Before the first conversion: the program folder (the engine's coders beside it), the
// working folder and the error log, all UTF-8. False when the engine could not start; its
// conversions then fail and show as failed rows.
bool StartEngine(const std::string& programFolder, const std::string& workFolder, const std::string& errorLog);

// After a batch: the engine drops what it cached; it stays usable.
void EndEngineBatch();
