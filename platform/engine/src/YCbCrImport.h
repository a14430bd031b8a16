#pragma once
// Builds an ImageMagick image straight from a decoder's 8-bit Y'CbCr planes (4:2:0, 4:2:2,
// 4:4:4 or gray), converting colour on the way in: no RGB copy of the picture is ever held.

#include <Magick++.h>

#include <cstdint>
#include <string>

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

}  // namespace tkm
