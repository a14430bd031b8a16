/*
 * Encodes 8-bit planes as a one-page LZW TIFF held in memory. Rgb8Rows turns the planes into gray
 * or RGB rows, libtiff compresses them, and its I/O callbacks place the bytes straight into the
 * caller's string. The callbacks and the error handler share one MemoryFile, whose stored message
 * becomes the error text. Tags go in before the first row, and the result is complete only once
 * the handle is closed. After a failure or a cancellation the string may hold part of a file.
 */
#include "TiffPlaneWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tkm {
namespace {

// A growing memory file for libtiff, which seeks back to patch offsets.
struct MemoryFile {
  std::string& bytes;
  uint64_t position { 0 };
  std::string error;
};

// Returns a short count near the end and 0 at or past it: with 10 bytes and position 8, a request
// for 4 yields 2.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (file->position >= file->bytes.size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(size), file->bytes.size() - file->position);
  std::memcpy(buffer, file->bytes.data() + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

// Overwrites in place inside the file and grows it only as needed; a gap left by seeking past the
// end is filled with zeros by resize.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t n = static_cast<size_t>(size);
  if (file->position + n > file->bytes.size()) file->bytes.resize(file->position + n);
  std::memcpy(file->bytes.data() + file->position, buffer, n);
  file->position += n;
  return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
  // The offset is unsigned, so a backward seek arrives wrapped and the 64-bit sum wraps back to
  // the right place. Seeking past the end does not by itself grow the file.
  file->position = base + offset;
  return file->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// 0 says that mapping is unavailable, so libtiff reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  auto* file = static_cast<MemoryFile*>(user);
  // The first message is kept, as later ones may only follow from it.
  if (file->error.empty()) file->error = std::string(module ? module : "") + ": " + text;
  return 1;  // handled: the process-wide handlers (ImageMagick's) stay out of it
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Rows per strip as ImageMagick picks them: about 1 MiB, in multiples of 16 rows.
uint32_t RowsPerStrip(size_t rowBytes, uint32_t height) {
  // A 3000-pixel RGB row has 9000 bytes: 1048576 / 9000 gives 116 rows, cut to 112. Rows longer
  // than 1 MiB still get one per strip, and height must be at least 1 for clamp's bounds to be in
  // order.
  uint64_t rows = (1u << 20) / std::max<size_t>(rowBytes, 1);
  if (rows > 16) rows -= rows % 16;
  return static_cast<uint32_t>(std::clamp<uint64_t>(rows, 1, height));
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

}  // namespace

bool WriteTiffFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                         std::string& out, std::string& error) {
  const Rgb8Rows rows(planes, To8Bits::Nearest);
  const uint16_t channels = static_cast<uint16_t>(rows.Channels());
  const auto width = static_cast<uint32_t>(planes.width);
  const auto height = static_cast<uint32_t>(planes.height);
  out.clear();
  // Room for the usual outcome, so the file is not copied as it grows; unused room is never
  // touched and so never resident.
  const size_t raw = static_cast<size_t>(width) * channels * height;
  // LZW codes take up to 12 bits, so poorly compressible data can grow by about half.
  out.reserve(raw + raw / 2 + 65536);
  MemoryFile file { out, 0, {} };
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, &file);
  // Declared after file and options, so on return it is closed first, while the callbacks can
  // still reach file.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("output", "w", &file, ReadProc, WriteProc, SeekProc,
                                                          CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
  const auto fail = [&](const char* what) {
    error = "TIFF: " + (file.error.empty() ? std::string(what) : file.error);
    return false;
  };
  if (!tiff) return fail("无法创建");
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // libtiff knows this tag only once the LZW codec is set, so it must follow COMPRESSION.
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(static_cast<size_t>(width) * channels, height));
  TIFFSetField(t, TIFFTAG_PAGENUMBER, 0, 1);
  if (meta.dpi > 0) {
    // Rounded to whole dots per inch: 299.7 becomes 300.
    const auto dpi = static_cast<float>(static_cast<uint64_t>(meta.dpi + 0.5));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
  }
  if (channels == 3) {
    // sRGB's white point and primaries, as ImageMagick states them.
    float white[2] = {0.3127f, 0.329f};
    float primaries[6] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
    TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
    TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
  }
  if (!meta.icc.empty())
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(meta.icc.size()), meta.icc.data());
  if (!meta.xmp.empty())
    TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(meta.xmp.size()), meta.xmp.data());

  std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
  for (uint32_t y = 0; y < height; ++y) {
    rows.Row(static_cast<int>(y), row.data());  // libtiff predicts in place, so fill it anew
    if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return fail("写入失败");
    // Reports every 16 rows and at the end: a height of 40 gives 16, 32 and 40.
    if ((y % 16 == 15 || y + 1 == height) && progress &&
        !progress(static_cast<int>(y + 1), static_cast<int>(height))) {
      error = kPlaneWriteCancelled;
      return false;
    }
  }
  if (!TIFFWriteDirectory(t)) return fail("写入失败");
  tiff.reset();
  // TIFFClose returns nothing, yet may still write, so a failure there shows only in file.error.
  if (!file.error.empty()) return fail("写入失败");
  return true;
}

}  // namespace tkm
