#pragma once
// FITS read by the engine itself: ImageMagick 6.9.11's reader (deb12u17) loads no FITS file at
// all, not even its own writer's, and the format is simple enough to be read here on every
// build. Primary images of 2 or 3 axes (grey, or red/green/blue planes), BITPIX 8, 16, 32, -32
// and -64; rows are stored bottom-up.

#include <Magick++.h>

#include <cstdint>
#include <string>

namespace tkm {

bool LooksLikeFits(const std::string& bytes);

struct FitsSize {
  uint32_t width { 0 };
  uint32_t height { 0 };
};

// The size from the header alone.
bool ProbeFits(const std::string& bytes, FitsSize& size, std::string& error);
// The primary image, samples scaled from DATAMIN..DATAMAX (else the type's range) to the
// image's range; 8-bit files stay 8-bit. Error texts without "Err:".
bool DecodeFits(const std::string& bytes, Magick::Image& out, std::string& error);

}  // namespace tkm
