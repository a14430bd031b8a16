#include "YCbCrImport.h"

#include "PixelImport.h"

#include <algorithm>
#include <cmath>

namespace tkm {
namespace {

using MagickCore::Quantum;

constexpr double kQuantumMax = 65535.0;

void BuildTables(const YCbCrPlanes& p, YCbCrTables& t) {
  const double kg = 1.0 - p.kr - p.kb;
  const double scale = kQuantumMax / 255.0;
  for (int v = 0; v < 256; ++v) {
    const double luma = p.fullRange ? v : (v - 16) * 255.0 / 219.0;
    const double chroma = p.fullRange ? v - 128.0 : (v - 128) * 255.0 / 224.0;
    t.y[v] = static_cast<int32_t>(std::lround(luma * scale));
    t.rCr[v] = static_cast<int32_t>(std::lround(2.0 * (1.0 - p.kr) * chroma * scale));
    t.bCb[v] = static_cast<int32_t>(std::lround(2.0 * (1.0 - p.kb) * chroma * scale));
    t.gCb[v] = static_cast<int32_t>(std::lround(-2.0 * p.kb * (1.0 - p.kb) / kg * chroma * scale));
    t.gCr[v] = static_cast<int32_t>(std::lround(-2.0 * p.kr * (1.0 - p.kr) / kg * chroma * scale));
  }
}

inline Quantum Clamp(int32_t v) {
  return static_cast<Quantum>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}


}  // namespace

bool MatrixFor(int matrix, double& kr, double& kb) {
  switch (matrix) {
    case 1: kr = 0.2126; kb = 0.0722; return true;           // BT.709
    case 5: case 6: kr = 0.299; kb = 0.114; return true;     // BT.601
    case 9: case 10: kr = 0.2627; kb = 0.0593; return true;  // BT.2020
    case 2: kr = 0.299; kb = 0.114; return true;             // unspecified: as libheif, BT.601
    default: return false;
  }
}

bool ImportYCbCr(const YCbCrPlanes& p, Magick::Image& out, std::string& error) {
  using namespace MagickCore;
  if (!p.y) {
    error = "解码结果为空";
    return false;
  }
  YCbCrTables t;
  BuildTables(p, t);
  const bool gray = p.cb == nullptr || p.cr == nullptr;
  const auto setup = [&](Image* image) {
    image->depth = 8;
    if (gray) SetImageColorspace(image, GRAYColorspace);
  };
  const auto fillRow = [&](int y, PixelPacket* q) {
    const uint8_t* luma = p.y + static_cast<ptrdiff_t>(y) * p.yStride;
    if (gray) {
      for (int x = 0; x < p.width; ++x, ++q) {
        const Quantum v = Clamp(t.y[luma[x]]);
        q->red = q->green = q->blue = v;
        q->opacity = OpaqueOpacity;
      }
      return;
    }
    const ptrdiff_t row = static_cast<ptrdiff_t>(y >> p.chromaShiftY) * p.cStride;
    const uint8_t* cb = p.cb + row;
    const uint8_t* cr = p.cr + row;
    for (int x = 0; x < p.width; ++x, ++q) {
      const int cx = x >> p.chromaShiftX;
      const int32_t l = t.y[luma[x]];
      q->red = Clamp(l + t.rCr[cr[cx]]);
      q->green = Clamp(l + t.gCb[cb[cx]] + t.gCr[cr[cx]]);
      q->blue = Clamp(l + t.bCb[cb[cx]]);
      q->opacity = OpaqueOpacity;
    }
  };
  return BuildImageByRows(p.width, p.height, setup, fillRow, out, error);
}

Rgb8Rows::Rgb8Rows(const YCbCrPlanes& planes, To8Bits to8)
    : m_planes(planes), m_gray(planes.cb == nullptr || planes.cr == nullptr) {
  BuildTables(planes, m_tables);
  // ImageMagick's Quantum (Q16, no HDRI) to 8 bits, as the writer in question does it.
  const uint32_t bias = to8 == To8Bits::Nearest ? 128 : 0;
  for (uint32_t q = 0; q < 65536; ++q) m_to8[q] = static_cast<uint8_t>((q + bias) / 257);
}

void Rgb8Rows::Row(int y, uint8_t* out) const {
  const YCbCrPlanes& p = m_planes;
  const YCbCrTables& t = m_tables;
  const uint8_t* luma = p.y + static_cast<ptrdiff_t>(y) * p.yStride;
  if (m_gray) {
    for (int x = 0; x < p.width; ++x) out[x] = m_to8[Clamp(t.y[luma[x]])];
    return;
  }
  const ptrdiff_t row = static_cast<ptrdiff_t>(y >> p.chromaShiftY) * p.cStride;
  const uint8_t* cb = p.cb + row;
  const uint8_t* cr = p.cr + row;
  for (int x = 0; x < p.width; ++x, out += 3) {
    const int cx = x >> p.chromaShiftX;
    const int32_t l = t.y[luma[x]];
    out[0] = m_to8[Clamp(l + t.rCr[cr[cx]])];
    out[1] = m_to8[Clamp(l + t.gCb[cb[cx]] + t.gCr[cr[cx]])];
    out[2] = m_to8[Clamp(l + t.bCb[cb[cx]])];
  }
}

}  // namespace tkm
