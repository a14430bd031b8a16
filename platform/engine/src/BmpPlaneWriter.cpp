/*
 * Builds a whole 24-bit BMP in memory from 8-bit planes. BmpTakes is the gate: it refuses pictures
 * whose sizes would not fit 32-bit fields, and WriteBmpFromPlanes narrows its sums to 32 bits on
 * that footing. The writer emits headers, then pixel rows in reverse order, then the profile, so
 * the offsets computed at the start must match what is appended later.
 */
#include "BmpPlaneWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tkm {
namespace {

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kV5Header = 124;  // BITMAPV5HEADER, ImageMagick's for colour
constexpr uint32_t kV4Header = 108;  // BITMAPV4HEADER, ImageMagick's for gray
constexpr uint32_t kSrgb = 0x73524742;              // 'sRGB'
constexpr uint32_t kProfileEmbedded = 0x4D424544;   // 'MBED'
constexpr uint32_t kIntentImages = 4;               // LCS_GM_IMAGES

// Rows are padded to a multiple of four bytes: width 5 gives (15 + 3) / 4 * 4 = 16, width 4 stays
// at 12.
uint64_t RowBytes(const YCbCrPlanes& p) { return (static_cast<uint64_t>(p.width) * 3 + 3) / 4 * 4; }

// Writes byte by byte, low byte first, so the result does not depend on the host's byte order.
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

bool BmpTakes(const YCbCrPlanes& planes, bool hasProfile, std::string& why) {
  // The version 4 header written for gray has no fields for a profile's place and size, so nothing
  // would point to the appended bytes.
  if (hasProfile && !planes.cb) {
    why = "BMP: 带 ICC 配置的灰度图像由 ImageMagick 写入";
    return false;
  }
  // Keeps the 32-bit file size from wrapping for profiles of up to 16 MiB.
  constexpr uint64_t kProfileRoom = 16u << 20;
  const uint64_t size = kFileHeader + kV5Header + RowBytes(planes) * static_cast<uint64_t>(planes.height);
  if (size + kProfileRoom > UINT32_MAX) {
    why = "BMP: 文件将超过 4 GiB，由 ImageMagick 处理";
    return false;
  }
  return true;
}

bool WriteBmpFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                        std::string& out, std::string& error) {
  const Rgb8Rows rows(planes, To8Bits::Nearest);
  const bool gray = rows.Channels() == 1;
  const uint32_t kInfoHeader = gray ? kV4Header : kV5Header;
  const uint64_t rowBytes = RowBytes(planes);
  const auto imageBytes = static_cast<uint32_t>(rowBytes * static_cast<uint64_t>(planes.height));
  const uint32_t pixelsAt = kFileHeader + kInfoHeader;
  const auto iccSize = static_cast<uint32_t>(meta.icc.size());
  const uint32_t fileSize = pixelsAt + imageBytes + iccSize;
  int32_t perMetre = 0;
  // Rounds to whole dots per inch, then truncates: 72 dpi gives 2834 per metre. A density of 0
  // leaves the field 0.
  if (meta.dpi > 0) perMetre = static_cast<int32_t>(100.0 * static_cast<double>(static_cast<uint64_t>(meta.dpi + 0.5)) / 2.54);

  out.clear();
  out.reserve(fileSize);
  out += "BM";
  Put32(out, fileSize);
  Put32(out, 0);
  Put32(out, pixelsAt);
  Put32(out, kInfoHeader);
  Put32(out, static_cast<uint32_t>(planes.width));
  Put32(out, static_cast<uint32_t>(planes.height));  // positive: bottom-up rows
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, imageBytes);
  Put32(out, static_cast<uint32_t>(perMetre));
  Put32(out, static_cast<uint32_t>(perMetre));
  Put32(out, 0);
  Put32(out, 0);
  // Channel masks (unused by BI_RGB, written as ImageMagick does), colour space, end points
  // and gammas (unused for sRGB and embedded profiles), intent, profile place and size.
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(out, mask);
  Put32(out, iccSize ? kProfileEmbedded : kSrgb);
  if (gray) {
    // ImageMagick's end points for a gray image: three times (0, 0, 1.0 in 2.30 fixed point).
    for (int i = 0; i < 3; ++i) {
      Put32(out, 0);
      Put32(out, 0);
      Put32(out, 0x40000000);
    }
    out.append(12, '\0');  // gammas
  } else {
    // 40 bytes of basic fields, 16 of masks, 4 of colour space and these 48 make 108; the four
    // fields below bring it to 124.
    out.append(36 + 12, '\0');
    Put32(out, kIntentImages);
    Put32(out, iccSize ? kInfoHeader + imageBytes : 0);  // from the start of the info header
    Put32(out, iccSize);
    Put32(out, 0);
  }

  const size_t at = out.size();
  // The new bytes are zero, which also fills the row padding.
  out.resize(at + imageBytes);
  std::vector<uint8_t> row(static_cast<size_t>(planes.width) * rows.Channels());
  for (int y = 0; y < planes.height; ++y) {
    rows.Row(y, row.data());
    // Row 0 lands last: with height 3, y = 0 goes to slot 2.
    auto* dest = reinterpret_cast<uint8_t*>(out.data() + at + rowBytes * static_cast<uint64_t>(planes.height - 1 - y));
    if (rows.Channels() == 3) {
      for (int x = 0; x < planes.width; ++x) {
        // BMP stores blue first, so red and blue trade places.
        dest[3 * x] = row[3 * x + 2];
        dest[3 * x + 1] = row[3 * x + 1];
        dest[3 * x + 2] = row[3 * x];
      }
    } else {
      for (int x = 0; x < planes.width; ++x) dest[3 * x] = dest[3 * x + 1] = dest[3 * x + 2] = row[x];
    }
    // Asks every 16 rows and after the last one; a cancel leaves out partly filled.
    if ((y % 16 == 15 || y + 1 == planes.height) && progress && !progress(y + 1, planes.height)) {
      error = kPlaneWriteCancelled;
      return false;
    }
  }
  out += meta.icc;
  return true;
}

}  // namespace tkm
