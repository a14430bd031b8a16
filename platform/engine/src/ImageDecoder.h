#pragma once
// Decoding: a file by its literal name into an ImageMagick image (or a HEIC picture still in
// the decoder's planes), whatever reads it: libheif, libraw, libzip for live photos,
// libemf2svg, or ImageMagick recognising the content and then the extension.

#include "HeifDecoder.h"

#include <Magick++.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tkm {

struct DecodedImage {
  Magick::Image image;
  std::unique_ptr<HeifPicture> heif;  // a HEIC decode, planes or image
  std::string format;
  bool upright { false };   // the decoder already applied the source's orientation
  bool sizeOnly { false };  // probe answered from the container; `width`/`height` hold the size
  uint32_t width { 0 };
  uint32_t height { 0 };
  bool alpha { false };
  uint64_t fileSize { 0 };
};

// How a decode reports: ImageMagick's progress hook for its readers, a row count for libheif,
// and whether the user cancelled (ImageMagick's other attempts are then not tried).
struct DecodeHooks {
  MagickCore::MagickProgressMonitor magickProgress { nullptr };
  void* magickClient { nullptr };
  std::function<void(int done, int total)> heifProgress;
  std::function<bool()> cancelled;
};

// pingOnly: the size and kind are enough (some decoders still decode fully, so that probe and
// load agree). False with the program's error text ("Err:...") on failure.
bool DecodeFile(const std::string& path, bool pingOnly, const DecodeHooks& hooks, DecodedImage& result,
                std::string& error);

// A HEIC picture as an image carrying what its container says (ICC, Exif, XMP, chroma).
bool ImageFromHeif(HeifPicture& picture, Magick::Image& out, std::string& error);

// 1..8 from the image or its Exif block; 0 when unknown.
int OrientationOf(const Magick::Image& image);
// Turns the pixels as the orientation says, then records the image as upright.
void MakeUpright(Magick::Image& image);
// An Exif block whose orientation tag says 1 (the pixels are upright now).
std::string NormalExif(const std::string& exif);

}  // namespace tkm
