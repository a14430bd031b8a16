/*
 * Compresses 4:2:0 planes into an in-memory JPEG through libjpeg's raw-data interface, so no
 * colour conversion or chroma resampling takes place. WriteJpegFromPlanes checks the layout,
 * configures the compressor, writes the metadata markers, then feeds strips of 16 luma rows that
 * FillStrip pads to whole blocks. An error inside libjpeg returns through the jump point kept in
 * ErrorManager, where the compressor and its buffer are released. The output string is assigned
 * only after compression has finished.
 */
#include "JpegPlaneWriter.h"

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tkm {
namespace {

// The base must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and
// OnJpegError casts it back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return, and its default ends the process. The text is
// formatted before the jump, while the failing state is still current.
void OnJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  longjmp(err->jump, 1);
}

// A marker's 16-bit length field counts its own two bytes, which leaves 65535 - 2 = 65533 for the
// payload.
constexpr size_t kMarkerMax = 65533;
const char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";

// Has to run between jpeg_start_compress and the first strip, where libjpeg accepts extra markers.
// A block that does not fit is left out and the picture is still written.
void WriteMarkers(jpeg_compress_struct& c, const JpegMetadata& meta) {
  if (!meta.exif.empty() && meta.exif.size() + 6 <= kMarkerMax) {
    std::string app1 = std::string("Exif\0\0", 6) + meta.exif;
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()), static_cast<unsigned>(app1.size()));
  }
  // sizeof counts the header's terminating NUL, which belongs to the XMP signature.
  if (!meta.xmp.empty() && meta.xmp.size() + sizeof kXmpHeader <= kMarkerMax) {
    std::string app1 = std::string(kXmpHeader, sizeof kXmpHeader) + meta.xmp;
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()), static_cast<unsigned>(app1.size()));
  }
  if (!meta.icc.empty()) {
    // ICC profiles travel in numbered APP2 chunks.
    constexpr size_t kChunk = kMarkerMax - 14;
    // The 14 bytes are a 12-byte signature, the chunk number and the chunk count. A 100000-byte
    // profile therefore needs two chunks of at most 65519 bytes.
    const size_t count = (meta.icc.size() + kChunk - 1) / kChunk;
    // The count is stored in one byte, so a profile needing more chunks is dropped whole.
    if (count > 255) return;
    for (size_t i = 0; i < count; ++i) {
      std::string app2("ICC_PROFILE", 12);
      // Chunk numbers start at 1, not 0.
      app2 += static_cast<char>(i + 1);
      app2 += static_cast<char>(count);
      app2.append(meta.icc, i * kChunk, kChunk);
      jpeg_write_marker(&c, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(app2.data()), static_cast<unsigned>(app2.size()));
    }
  }
}

// Copies rows [first, first + count) of a plane into a strip padded to whole blocks, repeating
// the last column and row, because libjpeg reads whole blocks.
void FillStrip(const uint8_t* plane, int stride, int width, int height, int first, int count, int paddedWidth,
               std::vector<uint8_t>& strip, std::vector<JSAMPROW>& rows) {
  for (int r = 0; r < count; ++r) {
    // Rows past the bottom repeat the last one: with height 20, the strip starting at 16 takes row
    // 19 for r = 3 to 15.
    const int source = std::min(first + r, height - 1);
    uint8_t* dest = strip.data() + static_cast<size_t>(r) * paddedWidth;
    std::memcpy(dest, plane + static_cast<ptrdiff_t>(source) * stride, static_cast<size_t>(width));
    std::memset(dest + width, dest[width - 1], static_cast<size_t>(paddedWidth - width));
    rows[static_cast<size_t>(r)] = dest;
  }
}

}  // namespace

bool WriteJpegFromPlanes(const YCbCrPlanes& p, int quality, const JpegMetadata& meta,
                         const std::function<bool(int, int)>& progress, std::string& out, std::string& error) {
  if (!p.y || !p.cb || !p.cr || p.chromaShiftX != 1 || p.chromaShiftY != 1 || p.width <= 0 || p.height <= 0) {
    error = "JPEG: 不支持的像素布局";
    return false;
  }
  jpeg_compress_struct c {};
  ErrorManager err {};
  c.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnJpegError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Everything libjpeg may jump over is set up before the jump point.
  const int chromaWidth = (p.width + 1) / 2;
  const int chromaHeight = (p.height + 1) / 2;
  // Rounded up to a multiple of 16: width 100 gives 112 luma and 56 chroma columns, of which 50
  // chroma columns are real.
  const int paddedY = (p.width + 15) / 16 * 16;
  const int paddedC = paddedY / 2;
  std::vector<uint8_t> yStrip(static_cast<size_t>(paddedY) * 16);
  std::vector<uint8_t> cbStrip(static_cast<size_t>(paddedC) * 8);
  std::vector<uint8_t> crStrip(static_cast<size_t>(paddedC) * 8);
  std::vector<JSAMPROW> yRows(16), cbRows(8), crRows(8);
  bool stopped = false;
  if (setjmp(err.jump)) {
    error = std::string("JPEG: ") + err.message;
    jpeg_destroy_compress(&c);
    free(buffer);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, JCS_YCbCr);
  jpeg_set_quality(&c, std::clamp(quality, 1, 100), TRUE);
  // Must be set after jpeg_set_defaults, which resets it.
  c.raw_data_in = TRUE;
  // Luma sampled 2x2 against 1x1 chroma makes a coding unit 16x16 luma and 8x8 of each chroma,
  // hence strips of 16 and 8 rows.
  c.comp_info[0].h_samp_factor = 2;
  c.comp_info[0].v_samp_factor = 2;
  for (int i = 1; i < 3; ++i) {
    c.comp_info[i].h_samp_factor = 1;
    c.comp_info[i].v_samp_factor = 1;
  }
  if (meta.dpi > 0) {
    c.density_unit = 1;
    // Unit 1 means dots per inch; the value is rounded and capped to fit its 16-bit field.
    c.X_density = c.Y_density = static_cast<UINT16>(std::min(meta.dpi + 0.5, 65535.0));
  }
  jpeg_start_compress(&c, TRUE);
  WriteMarkers(c, meta);
  JSAMPARRAY planes[3] = {yRows.data(), cbRows.data(), crRows.data()};
  for (int row = 0; row < p.height && !stopped; row += 16) {
    FillStrip(p.y, p.yStride, p.width, p.height, row, 16, paddedY, yStrip, yRows);
    FillStrip(p.cb, p.cStride, chromaWidth, chromaHeight, row / 2, 8, paddedC, cbStrip, cbRows);
    FillStrip(p.cr, p.cStride, chromaWidth, chromaHeight, row / 2, 8, paddedC, crStrip, crRows);
    jpeg_write_raw_data(&c, planes, 16);
    // A stop requested after the last strip still counts as cancelled.
    if (progress && !progress(std::min(row + 16, p.height), p.height)) stopped = true;
  }
  if (stopped) {
    jpeg_abort_compress(&c);
    jpeg_destroy_compress(&c);
    free(buffer);
    error = "Err:操作已取消";
    return false;
  }
  jpeg_finish_compress(&c);
  // The buffer pointer and size are final only after jpeg_finish_compress has flushed the stream.
  out.assign(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&c);
  free(buffer);
  return true;
}

}  // namespace tkm
