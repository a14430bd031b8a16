#pragma once
// JPEG straight from a decoder's Y'CbCr 4:2:0 planes: a HEIC photo goes to JPEG without ever
// being expanded to RGB, the way its samples were coded (BT.601, full range, as JFIF wants).

#include "PlaneWriters.h"

#include <functional>
#include <string>

namespace tkm {

using JpegMetadata = PlaneMetadata;

// progress(rowsDone, rows) returns false to stop. False with a text on failure.
bool WriteJpegFromPlanes(const YCbCrPlanes& planes, int quality, const JpegMetadata& meta,
                         const std::function<bool(int, int)>& progress, std::string& out, std::string& error);

}  // namespace tkm
