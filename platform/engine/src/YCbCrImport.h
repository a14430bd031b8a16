#pragma once
// Builds an ImageMagick image straight from a decoder's 8-bit Y'CbCr planes (4:2:0, 4:2:2,
// 4:4:4 or gray), converting colour on the way in: no RGB copy of the picture is ever held.

#include <Magick++.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tkm {

struct YCbCrPlanes {
  const uint8_t* y { nullptr };
  const uint8_t* cb { nullptr };  // null for gray
  const uint8_t* cr { nullptr };
  int yStride { 0 };
  int cStride { 0 };
  int width { 0 };
  int height { 0 };
  int chromaShiftX { 1 };  // 1 when chroma has half the columns
  int chromaShiftY { 1 };  // 1 when chroma has half the rows
  double kr { 0.299 };     // matrix (BT.601 unless the file says otherwise)
  double kb { 0.114 };
  bool fullRange { true };
};

// The matrix of an nclx matrix_coefficients value; false for matrices this path cannot do.
bool MatrixFor(int matrixCoefficients, double& kr, double& kb);

bool ImportYCbCr(const YCbCrPlanes& planes, Magick::Image& out, std::string& error);

// Per-value contributions in Quantum units, so the pixel loops only add and clamp.
struct YCbCrTables {
  int32_t y[256];
  int32_t rCr[256];
  int32_t gCb[256];
  int32_t gCr[256];
  int32_t bCb[256];
};

// How ImageMagick's writers bring its 16-bit samples to 8 bits: most round to the nearest
// value; its PNG writer truncates.
enum class To8Bits { Nearest, Truncate };

// The picture's rows at 8 bits: exactly the samples ImageMagick writes at depth 8 for the image
// ImportYCbCr builds, so a direct writer's pixels equal the ImageMagick path's.
class Rgb8Rows {
 public:
  Rgb8Rows(const YCbCrPlanes& planes, To8Bits to8);
  int Channels() const { return m_gray ? 1 : 3; }
  // Row y as gray or R, G, B samples (width * Channels() bytes).
  void Row(int y, uint8_t* out) const;

 private:
  const YCbCrPlanes& m_planes;
  YCbCrTables m_tables;
  // Any sum of a luma and a chroma term, clamped to a Quantum and brought to 8 bits, indexed
  // from the least sum the tables can give.
  std::vector<uint8_t> m_to8;
  int32_t m_least { 0 };
  bool m_gray;
};

}  // namespace tkm
