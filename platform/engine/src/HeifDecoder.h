#pragma once
// HEIF/HEIC/AVIF through libheif, straight into an ImageMagick image: the primary image with
// the container's transformations (rotation, mirror, crop) applied once.

#include <Magick++.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tkm {

struct HeifMetadata {
  std::string icc;   // raw ICC profile
  std::string exif;  // TIFF header onwards
  std::string xmp;
};

struct HeifProbe {
  uint32_t width { 0 };
  uint32_t height { 0 };
  bool alpha { false };
  int bits { 8 };
};

using HeifProgressFn = std::function<void(int done, int total)>;

bool LooksLikeHeif(std::string_view bytes);
bool ProbeHeif(const std::string& bytes, HeifProbe& probe, std::string& error);
bool DecodeHeif(const std::string& bytes, Magick::Image& out, HeifMetadata& meta,
                const HeifProgressFn& progress, std::string& error);

}  // namespace tkm
