#pragma once
// The 8-bit Y'CbCr planes libheif 1.15 hands over, made without its slow generic conversions.
//
// libheif 1.15 turns every decoded HEVC picture into RGB 4:4:4 (YCbCr -> RGB), composes grids and
// applies the container's transformations on that, and only then converts to what the caller
// asked for (RGB -> YCbCr again). Both steps are per-sample float code that costs about as much
// as the HEVC decoding itself. The engine's pixels are defined by that double trip, so this file
// does the same two steps with the same formulas, in the same float operations and rounding, and
// gives bit-identical planes:
// - a decoder for libheif (over libde265, as libheif's own) that hands libheif the RGB 4:4:4
//   planes libheif's own conversion would make, so libheif converts nothing itself;
// - the second step, RGB 4:4:4 to BT.601 full-range Y'CbCr, into planes the engine owns.

#include <cstdint>
#include <string>
#include <vector>

struct heif_context;

namespace tkm {

// Registers the decoder on the context for its HEVC images. Only for pictures whose coded items
// carry no nclx box of their own (libheif would convert by that profile; the decoder knows only
// the bitstream's). Pictures the decoder cannot convert exactly (not 8-bit, gray, identity or
// YCgCo matrices, matrices derived from primaries) go to libheif as decoded, as its own decoder
// hands them over.
bool RegisterPlaneDecoder(heif_context* context, std::string& error);

// Whether the installed libheif converts as this file does (checked once, on a small picture
// decoded both ways): another libheif may convert otherwise, and then the engine asks it for
// the planes itself.
bool PlaneDecoderAgreesWithLibheif();

// Pictures the decoder has handed over as RGB in this process (so a test can tell it ran).
uint64_t PlaneDecoderConversions();

// libheif 1.15's first step on 8-bit planes: Y'CbCr (chroma halved in both directions, in
// columns only, or not at all) to RGB 4:4:4, by an nclx matrix_coefficients value and range,
// chroma taken from the sample at half the position, rounded down. False for matrices libheif
// converts by another formula (identity, YCgCo, derived from the primaries) or when memory runs
// out.
bool RgbFromYCbCr(const uint8_t* y, int yStride, const uint8_t* cb, int cbStride, const uint8_t* cr, int crStride,
                  int width, int height, int shiftX, int shiftY, int matrix, bool fullRange, uint8_t* r, int rStride,
                  uint8_t* g, int gStride, uint8_t* b, int bStride);

// RGB 4:4:4 planes to Y'CbCr with chroma halved in both directions (shiftX = shiftY = 1), in
// columns only (1, 0), or not at all (0, 0): BT.601 full range, chroma the mean of its block,
// exactly as libheif 1.15 converts when no colour profile is asked for.
struct OwnedYCbCr {
  std::vector<uint8_t> y, cb, cr;
  int yStride { 0 };
  int cStride { 0 };
};

bool YCbCrFromRgb444(const uint8_t* r, int rStride, const uint8_t* g, int gStride, const uint8_t* b, int bStride,
                     int width, int height, int shiftX, int shiftY, OwnedYCbCr& out, std::string& error);

}  // namespace tkm
