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

// ImageMagick's PNG and WebP writers bring the Exif block in line with the image first
// (resolution, its unit, orientation); the same is done here by ImageMagick itself on a
// one-pixel image with the image's settings.
std::string ExifAsMagickWritesIt(const std::string& exif, double dpi) {
  Magick::Image image(Magick::Geometry(1, 1), Magick::Color("white"));
  image.orientation(Magick::TopLeftOrientation);
  if (dpi > 0) {
    image.resolutionUnits(Magick::PixelsPerInchResolution);
    image.density(Magick::Geometry(static_cast<size_t>(dpi + 0.5), static_cast<size_t>(dpi + 0.5)));
  }
  const std::string block = ExifWithHeader(exif);
  image.profile("EXIF", Magick::Blob(block.data(), block.size()));
  image.modifyImage();
  MagickCore::SyncImageProfiles(image.image());
  const Magick::Blob synced = image.profile("EXIF");
  std::string out(static_cast<const char*>(synced.data()), synced.length());
  if (out.compare(0, 6, std::string("Exif\0\0", 6)) == 0) out.erase(0, 6);
  return out;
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
  PlaneMetadata synced;
  const bool sync = (writer == PlaneWriter::Png || writer == PlaneWriter::Webp) && !meta.exif.empty();
  if (sync) {
    synced = meta;
    synced.exif = ExifAsMagickWritesIt(meta.exif, meta.dpi);
  }
  const PlaneMetadata& m = sync ? synced : meta;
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
