#pragma once
// PNG straight from 8-bit planes: each row gets the filter with the smallest sum of absolute
// differences (as libpng's adaptive filtering), and the whole is compressed by libdeflate.

#include "PlaneWriters.h"

namespace tkm {

// Rows and columns beyond which the one-shot compressor's buffers would not fit 32-bit sizes.
bool PngTakes(const YCbCrPlanes& planes, std::string& why);

bool WritePngFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                        std::string& out, std::string& error);

}  // namespace tkm
