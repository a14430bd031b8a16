/*
 * Scales a 64-bit progress pair down to 32 bits, keeping its ratio.
 */
#include "ProgressScale.h"

#include <algorithm>
#include <climits>

namespace tkm {

ScaledProgress ScaleProgress(long long offset, unsigned long long extent) {
  unsigned long long done = offset < 0 ? 0 : static_cast<unsigned long long>(offset);
  unsigned long long total = extent;
  // An extent of 6000000000 is halved twice to 1500000000, and an offset of 3000000000 becomes
  // 750000000.
  while (total > INT32_MAX) {
    total >>= 1;
    done >>= 1;
  }
  if (total == 0 && extent != 0) total = 1;
  done = std::min<unsigned long long>(done, INT32_MAX);
  return {static_cast<int32_t>(done), static_cast<int32_t>(total)};
}

}  // namespace tkm
