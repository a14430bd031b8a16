#pragma once
// Lossy WebP straight from 8-bit planes: 4:2:0 BT.601 studio-range planes are what the encoder
// codes, and go in as they are; other planes are turned into RGB rows a strip at a time and
// converted by libwebp exactly as it converts a whole RGB picture.

#include "PlaneWriters.h"

namespace tkm {

// False (with why) for what this writer leaves to ImageMagick: quality 100 (ImageMagick then
// writes lossless WebP) and pictures beyond WebP's size limit (its writer says why).
bool WebpTakes(const YCbCrPlanes& planes, int quality, std::string& why);

bool WriteWebpFromPlanes(const YCbCrPlanes& planes, int quality, const PlaneMetadata& meta,
                         const RowProgressFn& progress, std::string& out, std::string& error);

}  // namespace tkm
