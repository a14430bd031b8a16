#pragma once
// BMP straight from 8-bit planes: 24-bit rows, bottom-up, after the header ImageMagick writes
// (version 5 for colour: sRGB, or the ICC profile embedded after the pixels; version 4 for
// gray, which carries no profile).

#include "PlaneWriters.h"

namespace tkm {

// False (with why) when the file (with room for a profile) would pass BMP's 32-bit sizes, and
// for gray planes with a profile, whose header ImageMagick chooses otherwise.
bool BmpTakes(const YCbCrPlanes& planes, bool hasProfile, std::string& why);

bool WriteBmpFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                        std::string& out, std::string& error);

}  // namespace tkm
