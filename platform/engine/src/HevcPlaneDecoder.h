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

// Pictures the decoder has handed over as RGB in this process (so a test can tell it ran).
uint64_t PlaneDecoderConversions();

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
