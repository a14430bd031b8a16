#pragma once
// HEIC files made at test time: libheif encodes the pictures, and for what its encoder cannot
// produce (grids, overlays, rotation, mirroring, damaged item graphs) the file is assembled box
// by box around the encoded tiles.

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
  bool premultiplied { false };  // coded with colour multiplied by alpha, as the file says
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

struct HeifFile;
// A HEIC of tiles (row by row, each its own picture) laid out as a grid (or one plain image)
// with the given transformations: as bytes, or as the item graph that BuildHeif writes.
std::string AssembleHeic(const std::vector<Picture>& tiles, const HeicLayout& layout);
HeifFile LayOutHeic(const std::vector<Picture>& tiles, const HeicLayout& layout);

// The item graph of a hand-made file, written out by BuildHeif as it stands (nothing is
// checked, so a test can describe a damaged file).
struct HeifProperty {
  std::string box;  // the whole property box
  bool essential { false };
};

struct HeifItem {
  uint32_t id { 0 };
  std::string type;  // four characters: "hvc1", "grid", "iovl", "iden", "Exif", ...
  std::string data;  // the item's bytes, in mdat; no extent when empty
  std::vector<HeifProperty> properties;
  bool hidden { false };
};

struct HeifReference {
  std::string type;  // "dimg", "cdsc", "auxl", ...
  uint32_t from { 0 };
  std::vector<uint32_t> to;
};

struct HeifFile {
  std::string majorBrand { "heic" };
  std::vector<std::string> brands { "mif1", "heic" };
  uint32_t primary { 1 };
  std::vector<HeifItem> items;
  std::vector<HeifReference> references;
};

std::string BuildHeif(const HeifFile& file);

// A picture coded by libheif's HEVC encoder: its hvcC box and its coded data.
struct EncodedTile {
  std::string hvcC;
  std::string data;
  int width { 0 };
  int height { 0 };
};
EncodedTile EncodeTile(const Picture& picture);
// The coded primary image of a single-image HEIC (its hvcC and data, nothing else).
EncodedTile CodedPrimary(const std::string& file, int width, int height);
// An hvc1 item holding the tile, with its hvcC and ispe.
HeifItem TileItem(uint32_t id, const EncodedTile& tile, bool hidden);

std::string IspeBox(int width, int height);
std::string PropertyBox(const char* type, const std::string& payload);  // a plain box
// The descriptors of derived images: a grid of rows x columns tiles, and an overlay canvas with
// one (x, y) offset per referenced image (16-bit fields).
std::string GridData(int rows, int columns, int width, int height);
std::string OverlayData(int width, int height, const std::vector<std::pair<int, int>>& offsets);

// `levels` derived items ('iden', or 'grid' of one tile) stacked on `tile` (item 1, width x
// height); the top is the primary. Listed bottom first, or top first.
HeifFile DerivationChain(HeifItem tile, int width, int height, const std::string& type, int levels, bool topFirst);

// A 128 x 64 overlay (item 3, primary) of two hidden 64 x 64 tiles side by side: red (item 1)
// on the left, green (item 2) on the right.
HeifFile OverlayOfTwoTiles();

}  // namespace enginetest
