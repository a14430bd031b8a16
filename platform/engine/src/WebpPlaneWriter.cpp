#include "WebpPlaneWriter.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tkm {
namespace {

// Rows converted at once; even, so no chroma row straddles two strips.
constexpr int kStripRows = 16;

struct Picture {
  WebPPicture pic;
  Picture() { WebPPictureInit(&pic); }
  ~Picture() { WebPPictureFree(&pic); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};

struct MuxDeleter {
  void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

void CopyRows(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width, int rows) {
  for (int r = 0; r < rows; ++r) {
    std::memcpy(to + static_cast<ptrdiff_t>(r) * toStride, from + static_cast<ptrdiff_t>(r) * fromStride,
                static_cast<size_t>(width));
  }
}

// WebP codes BT.601 studio-range Y'CbCr 4:2:0: planes with that matrix and layout go in as they
// are, full-range ones only rescaled (no trip through RGB and back).
bool IsWebpMatrix(const YCbCrPlanes& p) {
  return p.cb && p.cr && p.chromaShiftX == 1 && p.chromaShiftY == 1 && p.kr == 0.299 && p.kb == 0.114;
}

void RescaleRows(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width, int rows,
                 const uint8_t (&map)[256]) {
  for (int r = 0; r < rows; ++r) {
    const uint8_t* in = from + static_cast<ptrdiff_t>(r) * fromStride;
    uint8_t* out = to + static_cast<ptrdiff_t>(r) * toStride;
    for (int x = 0; x < width; ++x) out[x] = map[in[x]];
  }
}

// Full range to studio range: luma 0..255 onto 16..235, chroma about 128 onto 16..240.
struct StudioRange {
  uint8_t luma[256];
  uint8_t chroma[256];
  StudioRange() {
    for (int v = 0; v < 256; ++v) {
      luma[v] = static_cast<uint8_t>(16 + (v * 219 + 127) / 255);
      const int c = (v - 128) * 224;
      chroma[v] = static_cast<uint8_t>(128 + (c >= 0 ? (c + 127) / 255 : -((-c + 127) / 255)));
    }
  }
};

// The planes as WebP's Y'UV 4:2:0 picture, through RGB unless they already are what it codes.
bool FillPicture(const YCbCrPlanes& p, WebPPicture& pic, const RowProgressFn& progress, std::string& error) {
  pic.use_argb = 0;
  pic.colorspace = WEBP_YUV420;
  pic.width = p.width;
  pic.height = p.height;
  if (!WebPPictureAlloc(&pic)) {
    error = "WebP: 内存不足";
    return false;
  }
  const int chromaWidth = (p.width + 1) / 2;
  const int chromaHeight = (p.height + 1) / 2;
  if (IsWebpMatrix(p) && !p.fullRange) {
    CopyRows(p.y, p.yStride, pic.y, pic.y_stride, p.width, p.height);
    CopyRows(p.cb, p.cStride, pic.u, pic.uv_stride, chromaWidth, chromaHeight);
    CopyRows(p.cr, p.cStride, pic.v, pic.uv_stride, chromaWidth, chromaHeight);
    return true;
  }
  if (IsWebpMatrix(p)) {
    static const StudioRange kStudio;
    RescaleRows(p.y, p.yStride, pic.y, pic.y_stride, p.width, p.height, kStudio.luma);
    RescaleRows(p.cb, p.cStride, pic.u, pic.uv_stride, chromaWidth, chromaHeight, kStudio.chroma);
    RescaleRows(p.cr, p.cStride, pic.v, pic.uv_stride, chromaWidth, chromaHeight, kStudio.chroma);
    return true;
  }
  const Rgb8Rows rows(p, To8Bits::Nearest);
  std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * 3 * kStripRows);
  std::vector<uint8_t> gray(rows.Channels() == 1 ? static_cast<size_t>(p.width) : 0);
  for (int first = 0; first < p.height; first += kStripRows) {
    const int count = std::min(kStripRows, p.height - first);
    for (int r = 0; r < count; ++r) {
      uint8_t* dest = rgb.data() + static_cast<size_t>(r) * p.width * 3;
      if (gray.empty()) {
        rows.Row(first + r, dest);
        continue;
      }
      rows.Row(first + r, gray.data());
      for (int x = 0; x < p.width; ++x) dest[3 * x] = dest[3 * x + 1] = dest[3 * x + 2] = gray[static_cast<size_t>(x)];
    }
    Picture strip;
    strip.pic.width = p.width;
    strip.pic.height = count;
    if (!WebPPictureImportRGB(&strip.pic, rgb.data(), p.width * 3)) {
      error = "WebP: 内存不足";
      return false;
    }
    CopyRows(strip.pic.y, strip.pic.y_stride, pic.y + static_cast<ptrdiff_t>(first) * pic.y_stride, pic.y_stride,
             p.width, count);
    const ptrdiff_t chromaRow = static_cast<ptrdiff_t>(first / 2) * pic.uv_stride;
    CopyRows(strip.pic.u, strip.pic.uv_stride, pic.u + chromaRow, pic.uv_stride, chromaWidth, (count + 1) / 2);
    CopyRows(strip.pic.v, strip.pic.uv_stride, pic.v + chromaRow, pic.uv_stride, chromaWidth, (count + 1) / 2);
    // The conversion is the first tenth of the work.
    if (progress && !progress((first + count) * 10 / p.height, 100)) {
      error = kPlaneWriteCancelled;
      return false;
    }
  }
  return true;
}

struct HookState {
  const RowProgressFn* progress;
  bool stopped { false };
};

int OnEncodeProgress(int percent, const WebPPicture* pic) {
  auto* state = static_cast<HookState*>(pic->user_data);
  if (*state->progress && !(*state->progress)(10 + percent * 9 / 10, 100)) {
    state->stopped = true;
    return 0;
  }
  return 1;
}

bool AddChunk(WebPMux* mux, const char* fourcc, const std::string& bytes) {
  if (bytes.empty()) return true;
  WebPData data { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
  return WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
}

}  // namespace

bool WebpTakes(const YCbCrPlanes& planes, int quality, std::string& why) {
  if (quality >= 100) {
    why = "WebP: 质量 100 为无损编码，由 ImageMagick 写入";
    return false;
  }
  if (planes.width > WEBP_MAX_DIMENSION || planes.height > WEBP_MAX_DIMENSION) {
    why = "WebP: 图像超出 WebP 的尺寸上限，由 ImageMagick 处理";
    return false;
  }
  return true;
}

bool WriteWebpFromPlanes(const YCbCrPlanes& planes, int quality, const PlaneMetadata& meta,
                         const RowProgressFn& progress, std::string& out, std::string& error) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    error = "WebP: 编码器版本不符";
    return false;
  }
  config.quality = static_cast<float>(std::clamp(quality, 1, 100));
  // The analysis pass runs in two halves at once; libwebp reports progress only from the half on
  // this thread, and the file is the same.
  config.thread_level = 1;
  if (!WebPValidateConfig(&config)) {
    error = "WebP: 编码设置无效";
    return false;
  }
  Picture picture;
  if (!FillPicture(planes, picture.pic, progress, error)) return false;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  HookState state { &progress };
  picture.pic.writer = WebPMemoryWrite;
  picture.pic.custom_ptr = &writer;
  picture.pic.user_data = &state;
  picture.pic.progress_hook = OnEncodeProgress;
  const bool encoded = WebPEncode(&config, &picture.pic) != 0;
  const WebPEncodingError code = picture.pic.error_code;
  WebPPictureFree(&picture.pic);
  if (!encoded) {
    WebPMemoryWriterClear(&writer);
    error = state.stopped ? kPlaneWriteCancelled
                          : "WebP: 编码失败 (" + std::to_string(static_cast<int>(code)) + ")";
    return false;
  }
  if (meta.icc.empty() && meta.exif.empty() && meta.xmp.empty()) {
    out.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    return true;
  }
  // Profiles go into an extended file, as ImageMagick's writer puts them.
  std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
  WebPData image { writer.mem, writer.size };
  WebPData assembled { nullptr, 0 };
  const bool ok = mux && WebPMuxSetImage(mux.get(), &image, 0) == WEBP_MUX_OK && AddChunk(mux.get(), "ICCP", meta.icc) &&
                  AddChunk(mux.get(), "EXIF", meta.exif) && AddChunk(mux.get(), "XMP ", meta.xmp) &&
                  WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
  mux.reset();
  WebPMemoryWriterClear(&writer);
  if (!ok) {
    WebPDataClear(&assembled);
    error = "WebP: 元数据写入失败";
    return false;
  }
  out.assign(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  WebPDataClear(&assembled);
  return true;
}

}  // namespace tkm
