#include "PlaneWriters.h"

#include "BmpPlaneWriter.h"
#include "ExifUtil.h"
#include "JpegPlaneWriter.h"
#include "PngPlaneWriter.h"
#include "TiffPlaneWriter.h"
#include "WebpPlaneWriter.h"

namespace tkm {

const char* const kPlaneWriteCancelled = "Err:操作已取消";

namespace {

// What libjpeg codes as it is: 4:2:0 in BT.601 full range, as JFIF wants.
bool IsJfif(const YCbCrPlanes& p) {
  return p.cb && p.cr && p.chromaShiftX == 1 && p.chromaShiftY == 1 && p.fullRange && p.kr == 0.299 && p.kb == 0.114;
}

// The metadata as ImageMagick holds it on the image the direct writers stand in for: it refuses
// some profiles (a zeroed ICC profile, an ICC profile of another colour space, broken XMP) when
// they reach the image, so the same saves fail with its text; and its PNG and WebP writers
// bring the Exif block in line with the image first (resolution, unit, orientation). Both are
// done by ImageMagick itself, on a one-pixel image with the same settings.
PlaneMetadata AsMagickHoldsIt(const PlaneMetadata& meta, bool gray) {
  Magick::Image image(Magick::Geometry(1, 1), Magick::Color("white"));
  if (gray) image.colorSpace(Magick::GRAYColorspace);
  image.orientation(Magick::TopLeftOrientation);
  if (meta.dpi > 0) {
    image.resolutionUnits(Magick::PixelsPerInchResolution);
    image.density(Magick::Geometry(static_cast<size_t>(meta.dpi + 0.5), static_cast<size_t>(meta.dpi + 0.5)));
  }
  if (!meta.icc.empty()) image.profile("ICC", Magick::Blob(meta.icc.data(), meta.icc.size()));
  if (!meta.exif.empty()) {
    const std::string block = ExifWithHeader(meta.exif);
    image.profile("EXIF", Magick::Blob(block.data(), block.size()));
  }
  if (!meta.xmp.empty()) image.profile("XMP", Magick::Blob(meta.xmp.data(), meta.xmp.size()));
  PlaneMetadata held = meta;
  if (meta.exif.empty()) return held;
  image.modifyImage();
  MagickCore::SyncImageProfiles(image.image());
  const Magick::Blob synced = image.profile("EXIF");
  held.exif.assign(static_cast<const char*>(synced.data()), synced.length());
  if (held.exif.compare(0, 6, std::string("Exif\0\0", 6)) == 0) held.exif.erase(0, 6);
  return held;
}

}  // namespace

PlaneWriter PlaneWriterFor(const std::string& coder, const YCbCrPlanes& planes, int quality, bool hasProfile,
                           std::string& why) {
  why.clear();
  if (coder == "JPEG") {
    if (IsJfif(planes)) return PlaneWriter::Jpeg;
    why = "JPEG: 非 BT.601 全范围 4:2:0 的图像由 ImageMagick 写入";
    return PlaneWriter::None;
  }
  if (coder == "PNG") return PngTakes(planes, why) ? PlaneWriter::Png : PlaneWriter::None;
  if (coder == "WEBP") return WebpTakes(planes, quality, why) ? PlaneWriter::Webp : PlaneWriter::None;
  if (coder == "TIFF") return PlaneWriter::Tiff;
  if (coder == "BMP") return BmpTakes(planes, hasProfile, why) ? PlaneWriter::Bmp : PlaneWriter::None;
  return PlaneWriter::None;
}

bool WriteFromPlanes(PlaneWriter writer, const YCbCrPlanes& planes, int quality, const PlaneMetadata& meta,
                     const RowProgressFn& progress, std::string& out, std::string& error) {
  // JPEG has always written the profiles as the file holds them.
  const PlaneMetadata m = writer == PlaneWriter::Jpeg ? meta : AsMagickHoldsIt(meta, planes.cb == nullptr);
  switch (writer) {
    // Without a quality of its own each takes its ImageMagick default.
    case PlaneWriter::Jpeg: return WriteJpegFromPlanes(planes, quality > 0 ? quality : 92, m, progress, out, error);
    case PlaneWriter::Png: return WritePngFromPlanes(planes, m, progress, out, error);
    case PlaneWriter::Webp: return WriteWebpFromPlanes(planes, quality > 0 ? quality : 75, m, progress, out, error);
    case PlaneWriter::Tiff: return WriteTiffFromPlanes(planes, m, progress, out, error);
    case PlaneWriter::Bmp: return WriteBmpFromPlanes(planes, m, progress, out, error);
    case PlaneWriter::None: break;
  }
  error = "没有直接写入器";
  return false;
}

}  // namespace tkm
