#pragma once
// Opening a source file: never blocking, regular files only, and the open-file plan for the
// descriptors listed items keep.

#include <string>

enum class SourceKind {
  kRegular,     // a regular file, open
  kNotRegular,  // a FIFO, socket, device or folder: refused (a FIFO would block its reader)
  kOpenFailed,  // open() failed; the error says why
};

// Opens path read-only without blocking; answers the descriptor (kRegular) or -1. error is
// the errno of a failed open.
int OpenRegularSource(const std::string& path, SourceKind& kind, int& error);

// The checks of OpenRegularSource without keeping the descriptor.
SourceKind CheckRegularSource(const std::string& path, int& error);

// Descriptors stay free for the engine, the pools and the UI: listed items together hold at
// most the soft open-file limit less this many.
constexpr long kDescriptorReserve = 256;

// One more held source within the plan: true when it may be kept (release it later).
bool TakeHeldSourceSlot();
void ReleaseHeldSourceSlot();
long HeldSourceCount();
