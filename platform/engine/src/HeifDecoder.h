#pragma once
// HEIF/HEIC/AVIF through libheif, straight into an ImageMagick image: the primary image with
// the container's transformations (rotation, mirror, crop) applied once.

#include "YCbCrImport.h"

#include <Magick++.h>

#include <memory>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tkm {

struct HeifMetadata {
  std::string icc;   // raw ICC profile
  std::string exif;  // TIFF header onwards
  std::string xmp;
  // Chroma resolution the picture was coded with, as a JPEG sampling factor ("2x2,1x1,1x1" for
  // 4:2:0), so a JPEG written from it need not carry more chroma than the source had; "" when
  // unknown or full.
  std::string chromaSampling;
};

struct HeifProbe {
  uint32_t width { 0 };
  uint32_t height { 0 };
  bool alpha { false };
  int bits { 8 };
};

using HeifProgressFn = std::function<void(int done, int total)>;

// A decoded picture: either already an ImageMagick image, or (8-bit pictures without alpha in a
// matrix YCbCrImport converts) the decoder's own Y'CbCr or gray planes, which the direct
// writers take as they are and which become an image only when something needs pixels.
class HeifPicture {
 public:
  HeifPicture();
  ~HeifPicture();
  HeifPicture(const HeifPicture&) = delete;
  HeifPicture& operator=(const HeifPicture&) = delete;

  bool HasPlanes() const { return m_planes.y != nullptr; }
  const YCbCrPlanes& Planes() const { return m_planes; }
  uint32_t Width() const;
  uint32_t Height() const;
  // The picture as an ImageMagick image (converting the planes, then dropping them).
  bool TakeImage(Magick::Image& out, std::string& error);

  HeifMetadata meta;

 private:
  friend bool DecodeHeif(std::string&, HeifPicture&, bool, const HeifProgressFn&, std::string&);
  struct Owned;
  std::unique_ptr<Owned> m_owned;
  YCbCrPlanes m_planes;
  Magick::Image m_image;
  bool m_haveImage { false };
};

bool LooksLikeHeif(std::string_view bytes);
bool ProbeHeif(const std::string& bytes, HeifProbe& probe, std::string& error);
// `file` is released (emptied) once it has been decoded, so the coded and the decoded picture
// are not held at the same time. keepPlanes allows the picture to stay in planes.
bool DecodeHeif(std::string& file, HeifPicture& out, bool keepPlanes, const HeifProgressFn& progress,
                std::string& error);

}  // namespace tkm
