#pragma once
// Builds an ImageMagick image straight from a decoder's interleaved pixel rows, without an
// intermediate packed copy.

#include <Magick++.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tkm {

struct InterleavedPixels {
  const uint8_t* data { nullptr };
  int width { 0 };
  int height { 0 };
  int stride { 0 };          // bytes per row
  int channels { 3 };        // 1 gray, 3 RGB or 4 RGBA
  int bytesPerSample { 1 };  // 1 or 2 (little-endian 16-bit containers)
  int bitsPerSample { 8 };   // significant bits when bytesPerSample is 2
  bool premultiplied { false };  // colour samples multiplied by alpha (RGBA only)
};

// Premultiplied colour is divided by alpha on the way in: ImageMagick's images hold straight
// alpha. False with a text when ImageMagick cannot hold the image (size limits, memory).
bool ImportPixels(const InterleavedPixels& pixels, Magick::Image& out, std::string& error);

// Builds a width x height image row by row: `setup` adjusts the new image (depth, colour
// space, matte), then `fillRow` writes each row's pixels. The shared frame of the importers.
bool BuildImageByRows(int width, int height, const std::function<void(MagickCore::Image*)>& setup,
                      const std::function<void(int, MagickCore::PixelPacket*)>& fillRow, Magick::Image& out,
                      std::string& error);

}  // namespace tkm
