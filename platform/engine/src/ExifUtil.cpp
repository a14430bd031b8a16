/*
 * Finds the orientation tag of an Exif block and either reads it or overwrites it with 1.
 * FindOrientationValue does the parsing for both: it checks the TIFF header, settles the byte
 * order and scans the first IFD. The offset it returns counts from the TIFF start, so its callers
 * add TiffStart again.
 */
#include "ExifUtil.h"

#include <cstdint>

namespace tkm {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// The length is passed explicitly because the prefix holds NUL bytes, at which a plain literal
// would end.
size_t TiffStart(const std::string& exif) {
  if (exif.compare(0, 6, std::string("Exif\0\0", 6)) == 0) return 6;
  return 0;
}

struct TiffView {
  const std::string& data;
  size_t base;
  bool little;

  bool Has(size_t offset, size_t length) const {
    return base + offset <= data.size() && length <= data.size() - (base + offset);
  }
  // Reads without a bounds check; FindOrientationValue proves the range first.
  uint16_t U16(size_t offset) const {
    const auto b0 = static_cast<unsigned char>(data[base + offset]);
    const auto b1 = static_cast<unsigned char>(data[base + offset + 1]);
    return little ? static_cast<uint16_t>(b0 | (b1 << 8)) : static_cast<uint16_t>((b0 << 8) | b1);
  }
  uint32_t U32(size_t offset) const {
    const uint32_t a = U16(offset);
    const uint32_t b = U16(offset + 2);
    return little ? (a | (b << 16)) : ((a << 16) | b);
  }
};

// Offset (from the TIFF start) of the orientation value in IFD0; 0 when absent, -1 when the
// block is malformed.
long FindOrientationValue(const std::string& exif, bool& little) {
  const size_t base = TiffStart(exif);
  if (exif.size() < base + 8) return -1;
  if (exif.compare(base, 2, "II") == 0) little = true;
  else if (exif.compare(base, 2, "MM") == 0) little = false;
  else return -1;
  const TiffView tiff { exif, base, little };
  if (tiff.U16(2) != 42) return -1;
  const uint32_t ifd = tiff.U32(4);
  if (!tiff.Has(ifd, 2)) return -1;
  const uint16_t count = tiff.U16(ifd);
  if (!tiff.Has(ifd + 2, static_cast<size_t>(count) * 12)) return -1;
  for (uint16_t i = 0; i < count; ++i) {
    // With the IFD at 8, entry 2 starts at 8 + 2 + 24 = 34 and its value at 42.
    const size_t entry = ifd + 2 + static_cast<size_t>(i) * 12;
    if (tiff.U16(entry) != kOrientationTag) continue;
    // A single SHORT fits inside the entry itself, so entry + 8 holds the value and not an offset
    // to it.
    if (tiff.U16(entry + 2) != kTypeShort || tiff.U32(entry + 4) != 1) return -1;
    return static_cast<long>(entry + 8);
  }
  return 0;
}

}  // namespace

int ReadExifOrientation(const std::string& exif) {
  bool little = false;
  const long at = FindOrientationValue(exif, little);
  if (at <= 0) return 0;
  const TiffView tiff { exif, TiffStart(exif), little };
  const uint16_t value = tiff.U16(static_cast<size_t>(at));
  return value >= 1 && value <= 8 ? value : 0;
}

bool SetExifOrientationNormal(std::string& exif) {
  bool little = false;
  const long at = FindOrientationValue(exif, little);
  if (at < 0) return false;
  if (at == 0) return true;
  const size_t pos = TiffStart(exif) + static_cast<size_t>(at);
  // Writes 1 in the block's own byte order: 01 00 for II, 00 01 for MM.
  exif[pos] = little ? 1 : 0;
  exif[pos + 1] = little ? 0 : 1;
  return true;
}

std::string ExifWithHeader(const std::string& exif) {
  if (TiffStart(exif) == 6) return exif;
  return std::string("Exif\0\0", 6) + exif;
}

}  // namespace tkm
