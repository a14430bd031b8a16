/*
 * Develops a camera raw file held in memory into an 8-bit image with libraw, using the camera's
 * white balance. The stages run in a fixed order, open, unpack, process, then render to a bitmap,
 * and ImportPixels copies the result into the output image.
 */
#include "RawDecoder.h"

#include "PixelImport.h"

#include <libraw/libraw.h>

#include <memory>

namespace tkm {

// Compares exactly, so the extension must be lower-case and without its dot.
bool IsCameraRawExtension(const std::string& ext) {
  static const char* const kRaw[] = {"arw", "cr2", "cr3", "crw", "dng", "mrw", "nef", "orf", "pef"};
  for (const char* raw : kRaw) {
    if (ext == raw) return true;
  }
  return false;
}

bool DecodeCameraRaw(const std::string& bytes, Magick::Image& out, std::string& error) {
  auto raw = std::make_unique<LibRaw>();
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  // libraw's own handler prints "Unexpected end of file" to the program's standard error; the
  // reason belongs in the failure's text.
  bool truncated = false;
  raw->set_dataerror_handler(
      [](void* seen, const char*, const int offset) {
        // libraw passes a negative offset for an unexpected end of file and a position for corrupt
        // data.
        if (offset < 0) *static_cast<bool*>(seen) = true;
      },
      &truncated);
  int rc = raw->open_buffer(const_cast<char*>(bytes.data()), bytes.size());
  // Each stage runs only if the one before succeeded, so rc keeps the first failure.
  if (rc == LIBRAW_SUCCESS) rc = raw->unpack();
  if (rc == LIBRAW_SUCCESS) rc = raw->dcraw_process();
  if (rc != LIBRAW_SUCCESS) {
    error = std::string("RAW: ") + (truncated ? "文件不完整 (" : "") + libraw_strerror(rc) + (truncated ? ")" : "");
    return false;
  }
  libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
  if (!image || rc != LIBRAW_SUCCESS) {
    error = std::string("RAW: ") + libraw_strerror(rc);
    if (image) LibRaw::dcraw_clear_mem(image);
    return false;
  }
  // The bitmap must be released by libraw's own function, on the early return below as well.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(image, LibRaw::dcraw_clear_mem);
  if (image->type != LIBRAW_IMAGE_BITMAP || (image->colors != 1 && image->colors != 3) || image->bits != 8) {
    error = "RAW: 不支持的像素格式";
    return false;
  }
  InterleavedPixels px;
  px.data = image->data;
  px.width = image->width;
  px.height = image->height;
  px.channels = image->colors;
  // Rows are tightly packed, with no padding.
  px.stride = image->width * image->colors;
  return ImportPixels(px, out, error);
}

}  // namespace tkm
