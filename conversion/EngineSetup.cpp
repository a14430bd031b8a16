/*
 * Forwards start-up and batch-end calls to the engine's exports.
 */
#include "conversion/EngineSetup.h"

#include "conversion/ImgConvert.h"

// The engine receives pointers into the caller's strings, valid only while those live unchanged.
bool StartEngine(const std::string& programFolder, const std::string& workFolder, const std::string& errorLog) {
  return OnInitMagick(programFolder.c_str(), workFolder.c_str(), errorLog.c_str());
}

void EndEngineBatch() { OnOverMagick(); }
