#pragma once
// TIFF straight from 8-bit planes through libtiff: LZW with horizontal prediction in strips
// of about 1 MiB, the tags ImageMagick's writer sets for such an image.

#include "PlaneWriters.h"

namespace tkm {

bool WriteTiffFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                         std::string& out, std::string& error);

}  // namespace tkm
