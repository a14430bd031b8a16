#pragma once
// HEIC files made at test time: libheif encodes the pictures, and for what its encoder cannot
// produce (grids, rotation, mirroring) the file is assembled box by box around the encoded
// tiles.

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

struct Rgba {
  uint8_t r, g, b, a;
};

// A flat picture of one colour, or four quadrants (top-left, top-right, bottom-left,
// bottom-right).
struct Picture {
  int width { 0 };
  int height { 0 };
  Rgba quadrant[4] {};
  bool alpha { false };
};

Picture Quadrants(int width, int height, bool alpha = false);
Picture Flat(int width, int height, Rgba colour);

// A single-image HEIC exactly as libheif writes it.
std::string EncodeHeic(const Picture& picture);

struct HeicLayout {
  int rotation { 0 };  // irot: quarter turns anticlockwise (0..3)
  int mirror { -1 };   // imir axis: -1 none, else 0 or 1
  int columns { 1 };   // grid of columns x rows tiles; 1 x 1 is a plain image
  int rows { 1 };
};

// A HEIC of tiles (row by row, each its own picture) laid out as a grid (or one plain image)
// with the given transformations.
std::string AssembleHeic(const std::vector<Picture>& tiles, const HeicLayout& layout);

}  // namespace enginetest
