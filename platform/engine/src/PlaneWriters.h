#pragma once
// Writers fed straight from a decoder's 8-bit planes, so a HEIC photo reaches PNG, WebP, TIFF
// and BMP without ImageMagick's 16-bit pixel cache. Each writes what ImageMagick's writer
// would for the image ImportYCbCr builds: the same pixels and the same metadata.

#include "YCbCrImport.h"

#include <functional>
#include <string>

namespace tkm {

struct PlaneMetadata {
  std::string icc;
  std::string exif;  // from the TIFF header on, orientation already normal
  std::string xmp;
  double dpi { 0 };  // 0: no density
};

// progress(done, total) returns false to stop; the writer then fails with the cancel text.
using RowProgressFn = std::function<bool(int, int)>;

enum class PlaneWriter { None, Jpeg, Png, Webp, Tiff, Bmp };

// The writer that takes these planes (with or without a colour profile) for an ImageMagick
// coder; None when ImageMagick writes them, with `why` saying what the direct writer cannot
// take ("" for formats without one).
PlaneWriter PlaneWriterFor(const std::string& coder, const YCbCrPlanes& planes, int quality, bool hasProfile,
                           std::string& why);

bool WriteFromPlanes(PlaneWriter writer, const YCbCrPlanes& planes, int quality, const PlaneMetadata& meta,
                     const RowProgressFn& progress, std::string& out, std::string& error);

// The text every plane writer fails with when progress asks it to stop.
extern const char* const kPlaneWriteCancelled;

}  // namespace tkm
