#pragma once
// Lossy WebP straight from 8-bit planes: 4:2:0 BT.601 planes are what the encoder codes, and go
// in as they are (full-range ones rescaled to studio range); other planes are turned into RGB
// rows a strip at a time and converted by libwebp exactly as it converts a whole RGB picture.

#include "PlaneWriters.h"

namespace tkm {

// False (with why) for what this writer leaves to ImageMagick: quality 100 (ImageMagick then
// writes lossless WebP) and pictures beyond WebP's size limit (its writer says why).
bool WebpTakes(const YCbCrPlanes& planes, int quality, std::string& why);

// Full-range samples in studio range: luma 0..255 onto 16..235, chroma about 128 onto 16..240,
// each rounded to the nearest value.
void StudioRangeRow(const uint8_t* in, uint8_t* out, int count, bool chroma);

bool WriteWebpFromPlanes(const YCbCrPlanes& planes, int quality, const PlaneMetadata& meta,
                         const RowProgressFn& progress, std::string& out, std::string& error);

}  // namespace tkm
