#pragma once
// One row of the error list: a heading naming a reason, or a file under it.

#include <cstdint>

#include "soui/SString.h"

struct ErrorRow {
  int32_t code { 0 };
  SOUI::SStringW text;  // the reason's text for a heading, the file's full path for a file
  int32_t heading { 0 };  // 1 heading, 0 file
  SOUI::SStringW detail;  // the engine's text for a file that failed to convert, shown on its fail icon
};

// Why a file is on the error list.
enum ErrorCode : int32_t {
  kErrUnsupported = 0,
  kErrAlreadyListed = 1,
  kErrAnalysisFailed = 2,
  kErrTooLarge = 3,
  kErrSvgTooBig = 4,
  kErrConvertFailed = 5,
  kErrNotRegularFile = 6,  // a FIFO, socket or device: never read
  kErrCannotOpen = 7,      // the file could not be opened
  // Entries of an added folder that were skipped, and a source gone before it was converted.
  kErrBrokenLink = 8,
  kErrPathTooLong = 9,
  kErrFolderUnreadable = 10,
  kErrSourceGone = 11,
};
