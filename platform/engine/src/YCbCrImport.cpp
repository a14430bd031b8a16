/*
 * Turns 8-bit Y'CbCr planes into colour with integer lookup tables instead of matrix arithmetic
 * per pixel. BuildTables derives the tables from the matrix weights and the range; a pixel is then
 * a luma entry plus chroma entries, clamped to 16 bits. ImportYCbCr writes such pixels into an
 * ImageMagick image, while Rgb8Rows delivers rows already brought to 8 bits. Both rest on the same
 * tables and clamp, so a change to the arithmetic of one must be matched in the other.
 */
#include "YCbCrImport.h"

#include "PixelImport.h"

#include <algorithm>
#include <cmath>

namespace tkm {
namespace {

using MagickCore::Quantum;

constexpr double kQuantumMax = 65535.0;

// R = Y + 2(1 - kr)Cr and B = Y + 2(1 - kb)Cb; green follows from Y = kr R + kg G + kb B, so kg
// must not be 0. Entries are signed and not clamped: in studio range luma 16 gives 0, 235 gives
// 65535 and 0 gives -4788.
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

// On false, kr and kb are left as they were.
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
    // With a shift of 1, rows 6 and 7 both read chroma row 3; columns work the same way, without
    // interpolation.
    const ptrdiff_t row = static_cast<ptrdiff_t>(y >> p.chromaShiftY) * p.cStride;
    const uint8_t* cb = p.cb + row;
    const uint8_t* cr = p.cr + row;
    for (int x = 0; x < p.width; ++x, ++q) {
      const int cx = x >> p.chromaShiftX;
      const int32_t l = t.y[luma[x]];
      q->red = Clamp(l + t.rCr[cr[cx]]);
      // Clamping comes after the whole sum, since a partial sum may leave the range and come back.
      q->green = Clamp(l + t.gCb[cb[cx]] + t.gCr[cr[cx]]);
      q->blue = Clamp(l + t.bCb[cb[cx]]);
      q->opacity = OpaqueOpacity;
    }
  };
  return BuildImageByRows(p.width, p.height, setup, fillRow, out, error);
}

// Keeps a reference to planes, so the struct and its buffers must outlive this object. The
// constructor bounds the possible sums, so Row can look results up without clamping.
Rgb8Rows::Rgb8Rows(const YCbCrPlanes& planes, To8Bits to8)
    : m_planes(planes), m_gray(planes.cb == nullptr || planes.cr == nullptr) {
  BuildTables(planes, m_tables);
  const YCbCrTables& t = m_tables;
  const auto [lumaLeast, lumaMost] = std::minmax_element(std::begin(t.y), std::end(t.y));
  int32_t least = *lumaLeast, most = *lumaMost;
  if (!m_gray) {
    int32_t termLeast = 0, termMost = 0;
    for (int cb = 0; cb < 256; ++cb) {
      termLeast = std::min({termLeast, t.rCr[cb], t.bCb[cb]});
      termMost = std::max({termMost, t.rCr[cb], t.bCb[cb]});
    }
    const auto [gCbLeast, gCbMost] = std::minmax_element(std::begin(t.gCb), std::end(t.gCb));
    const auto [gCrLeast, gCrMost] = std::minmax_element(std::begin(t.gCr), std::end(t.gCr));
    // Green adds two chroma terms, so their extremes are added too; the bound may be wider than
    // needed but not too narrow.
    termLeast = std::min(termLeast, *gCbLeast + *gCrLeast);
    termMost = std::max(termMost, *gCbMost + *gCrMost);
    least += termLeast;
    most += termMost;
  }
  // ImageMagick's Quantum (Q16, no HDRI) to 8 bits, as the writer in question does it.
  const uint32_t bias = to8 == To8Bits::Nearest ? 128 : 0;
  m_least = least;
  // One byte per possible sum: full-range BT.601 colour runs from -58292 to 123371, which makes
  // 181664 entries.
  m_to8.resize(static_cast<size_t>(most - least) + 1);
  // 257 is 65535 / 255. For 200, Nearest gives 328 / 257 = 1 and Truncate gives 0.
  for (int32_t v = least; v <= most; ++v) m_to8[static_cast<size_t>(v - least)] = static_cast<uint8_t>((Clamp(v) + bias) / 257);
}

void Rgb8Rows::Row(int y, uint8_t* out) const {
  const YCbCrPlanes& p = m_planes;
  const YCbCrTables& t = m_tables;
  const uint8_t* luma = p.y + static_cast<ptrdiff_t>(y) * p.yStride;
  if (m_gray) {
    const uint8_t* to8 = m_to8.data();
    const int32_t least = m_least;
    for (int x = 0; x < p.width; ++x) out[x] = to8[t.y[luma[x]] - least];
    return;
  }
  const ptrdiff_t row = static_cast<ptrdiff_t>(y >> p.chromaShiftY) * p.cStride;
  const uint8_t* cb = p.cb + row;
  const uint8_t* cr = p.cr + row;
  const uint8_t* to8 = m_to8.data();
  const int32_t least = m_least;
  const auto put = [to8, least](uint8_t* to, int32_t l, int32_t r, int32_t g, int32_t b) {
    // Shifts the least sum to index 0, so negative sums stay inside the table.
    l -= least;
    to[0] = to8[l + r];
    to[1] = to8[l + g];
    to[2] = to8[l + b];
  };
  if (p.chromaShiftX == 0) {
    for (int x = 0; x < p.width; ++x, out += 3) {
      put(out, t.y[luma[x]], t.rCr[cr[x]], t.gCb[cb[x]] + t.gCr[cr[x]], t.bCb[cb[x]]);
    }
    return;
  }
  // Halved chroma: each chroma sample's terms once for its two pixels (integer sums, so the
  // same values in any order).
  const int pairs = p.width / 2;
  for (int cx = 0; cx < pairs; ++cx, out += 6) {
    const int32_t r = t.rCr[cr[cx]], g = t.gCb[cb[cx]] + t.gCr[cr[cx]], b = t.bCb[cb[cx]];
    put(out, t.y[luma[2 * cx]], r, g, b);
    put(out + 3, t.y[luma[2 * cx + 1]], r, g, b);
  }
  if (p.width % 2) {
    // An odd last column has a chroma sample to itself: width 5 has 2 pairs, and pixel 4 reads
    // chroma 2.
    put(out, t.y[luma[2 * pairs]], t.rCr[cr[pairs]], t.gCb[cb[pairs]] + t.gCr[cr[pairs]], t.bCb[cb[pairs]]);
  }
}

}  // namespace tkm
