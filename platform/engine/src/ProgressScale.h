#pragma once
// ImageMagick reports progress as a 64-bit offset and extent; observers take 32-bit values.

#include <cstdint>

namespace tkm {

struct ScaledProgress {
  int32_t done;
  int32_t total;
};

// Halves both until the extent fits; a nonzero extent never becomes 0, a negative offset is 0
// and done never exceeds INT32_MAX.
ScaledProgress ScaleProgress(long long offset, unsigned long long extent);

}  // namespace tkm
