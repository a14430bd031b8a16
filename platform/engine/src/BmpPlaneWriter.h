#pragma once
// BMP straight from 8-bit planes: 24-bit rows, bottom-up, after the version 5 header
// ImageMagick writes (sRGB, or the ICC profile embedded after the pixels).

#include "PlaneWriters.h"

namespace tkm {

// False (with why) when the file (with room for a profile) would pass BMP's 32-bit sizes.
bool BmpTakes(const YCbCrPlanes& planes, std::string& why);

bool WriteBmpFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                        std::string& out, std::string& error);

}  // namespace tkm
