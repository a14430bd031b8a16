#pragma once
// A conversion's output while it is being written: a hidden temporary file in the target
// folder, moved under its final name only when it is whole, never over an existing file. The
// temporary names are listed in a journal of this process, so that when the process is
// killed the next start removes what it left; no empty file ever stands under a final name.

#include "conversion/ImgParam.h"
#include "soui/SString.h"

#include <string>

struct PendingOutput {
  std::wstring wanted;  // the name it should get (ComposeOutputPath)
  std::wstring temp;    // where the engine writes: "<folder>/.qpx-out-XXXXXX.<ext>"
};

// Creates the folder when asked and missing, then the temporary file. False with the task's
// error text in failure (when given) when no temporary file could be made.
bool BeginOutput(const ImgParam& param, const SOUI::SStringW& sourcePath, bool createFolder, PendingOutput& output,
                 std::wstring* failure = nullptr);
// Moves the temporary file (and an MPC output's ".cache" companion) under the first free one
// of wanted, name(1).ext, name(2).ext, ...; a name taken meanwhile is skipped, never replaced.
// Answers the final path; empty with errno set when it could not be placed.
std::wstring PlaceOutput(const PendingOutput& output);
// Removes the temporary file and its companion (a failed or cancelled conversion).
void DropOutput(const PendingOutput& output);

// Where this process keeps its journal; until it is set nothing is journalled.
void SetOutputJournalFolder(const std::wstring& folder);
// Removes the temporary outputs listed in the journals of processes that have ended (a
// journal is locked while its process lives), then those journals.
void RemoveLeftoverOutputs(const std::wstring& folder);
