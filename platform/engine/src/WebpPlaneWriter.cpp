/*
 * Encodes planes as lossy WebP through libwebp. FillPicture first builds the encoder's 4:2:0
 * picture: by plain copy, by rescaling full-range samples, or by way of RGB strips for gray and
 * for other matrices and layouts. WebPEncode then writes into a memory buffer, which is either
 * copied out as it is or wrapped by the muxer together with ICC, EXIF and XMP data. Progress runs
 * on one scale to 100, where the RGB strips fill the first 10 and encoding the rest.
 */
#include "WebpPlaneWriter.h"

#include <emmintrin.h>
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

// Ties the picture's buffers to a scope, so early returns free them; a copy would free the same
// buffers twice.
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
  // Exact comparison works because MatrixFor and the defaults use these same literals.
  return p.cb && p.cr && p.chromaShiftX == 1 && p.chromaShiftY == 1 && p.kr == 0.299 && p.kb == 0.114;
}

// Full range to studio range, sixteen samples at a time by exact integer steps: x / 255 is
// (x * 0x8081) >> 23 for every 16-bit x, so these give the table's values.
__m128i StudioLuma16(__m128i v8) {
  const __m128i zero = _mm_setzero_si128();
  const auto half = [](__m128i v) {
    // The largest sum, 255 * 219 + 127 = 55972, fits unsigned 16 bits. For 128: 28159 / 255 gives
    // 110, plus 16 is 126.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(219)), _mm_set1_epi16(127));
    return _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(t, _mm_set1_epi16(static_cast<short>(0x8081))), 7),
                         _mm_set1_epi16(16));
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(v8, zero)), half(_mm_unpackhi_epi8(v8, zero)));
}

__m128i StudioChroma16(__m128i v8) {
  const __m128i zero = _mm_setzero_si128();
  const auto half = [](__m128i v) {
    // Products run from -28672 to 28448 and so fit signed 16 bits.
    const __m128i c = _mm_mullo_epi16(_mm_sub_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(224));
    const __m128i magnitude = _mm_add_epi16(_mm_max_epi16(c, _mm_sub_epi16(_mm_setzero_si128(), c)), _mm_set1_epi16(127));
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(magnitude, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
    const __m128i negative = _mm_cmplt_epi16(c, _mm_setzero_si128());
    // The division is unsigned, so it works on the magnitude, and xor and subtract with the
    // all-ones mask put the sign back: sample 0 gives -28672, then 28799 / 255 = 112, then 128 -
    // 112 = 16.
    return _mm_add_epi16(_mm_sub_epi16(_mm_xor_si128(q, negative), negative), _mm_set1_epi16(128));
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(v8, zero)), half(_mm_unpackhi_epi8(v8, zero)));
}

void RescaleRows(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width, int rows, bool chroma) {
  for (int r = 0; r < rows; ++r) {
    StudioRangeRow(from + static_cast<ptrdiff_t>(r) * fromStride, to + static_cast<ptrdiff_t>(r) * toStride, width,
                   chroma);
  }
}

// The planes as WebP's Y'UV 4:2:0 picture, through RGB unless they already are what it codes.
bool FillPicture(const YCbCrPlanes& p, WebPPicture& pic, const RowProgressFn& progress, std::string& error) {
  // Makes WebPPictureAlloc provide Y, U and V planes instead of ARGB; the size must be set before
  // it runs.
  pic.use_argb = 0;
  pic.colorspace = WEBP_YUV420;
  pic.width = p.width;
  pic.height = p.height;
  if (!WebPPictureAlloc(&pic)) {
    error = "WebP: 内存不足";
    return false;
  }
  // Rounded up, so an odd last column or row keeps its chroma: 5 columns need 3.
  const int chromaWidth = (p.width + 1) / 2;
  const int chromaHeight = (p.height + 1) / 2;
  if (IsWebpMatrix(p) && !p.fullRange) {
    CopyRows(p.y, p.yStride, pic.y, pic.y_stride, p.width, p.height);
    CopyRows(p.cb, p.cStride, pic.u, pic.uv_stride, chromaWidth, chromaHeight);
    CopyRows(p.cr, p.cStride, pic.v, pic.uv_stride, chromaWidth, chromaHeight);
    return true;
  }
  if (IsWebpMatrix(p)) {
    RescaleRows(p.y, p.yStride, pic.y, pic.y_stride, p.width, p.height, false);
    RescaleRows(p.cb, p.cStride, pic.u, pic.uv_stride, chromaWidth, chromaHeight, true);
    RescaleRows(p.cr, p.cStride, pic.v, pic.uv_stride, chromaWidth, chromaHeight, true);
    return true;
  }
  const Rgb8Rows rows(p, To8Bits::Nearest);
  std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * 3 * kStripRows);
  // Empty for colour; the row loop uses that as its test for three channels.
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
    // A fresh picture per strip: the import allocates its planes, and the destructor frees them
    // before the next strip.
    Picture strip;
    strip.pic.width = p.width;
    strip.pic.height = count;
    if (!WebPPictureImportRGB(&strip.pic, rgb.data(), p.width * 3)) {
      error = "WebP: 内存不足";
      return false;
    }
    CopyRows(strip.pic.y, strip.pic.y_stride, pic.y + static_cast<ptrdiff_t>(first) * pic.y_stride, pic.y_stride,
             p.width, count);
    // first is a multiple of 16, so halving is exact: luma row 16 is chroma row 8.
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

// Lets the caller tell a cancellation from an encoder error, as WebPEncode reports failure for
// both.
struct HookState {
  const RowProgressFn* progress;
  bool stopped { false };
};

int OnEncodeProgress(int percent, const WebPPicture* pic) {
  auto* state = static_cast<HookState*>(pic->user_data);
  // Maps the encoder's 0..100 onto 10..100, so 50 shows as 55. Returning 0 makes WebPEncode stop
  // and fail.
  if (*state->progress && !(*state->progress)(10 + percent * 9 / 10, 100)) {
    state->stopped = true;
    return 0;
  }
  return 1;
}

bool AddChunk(WebPMux* mux, const char* fourcc, const std::string& bytes) {
  // Nothing to add counts as success, so absent metadata does not break the chain of calls.
  if (bytes.empty()) return true;
  WebPData data { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
  // The 1 makes the mux keep its own copy of the bytes.
  return WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
}

}  // namespace

void StudioRangeRow(const uint8_t* in, uint8_t* out, int count, bool chroma) {
  int x = 0;
  // Whole blocks of 16 go through SSE2 and the rest through the same formulas in scalar form: 20
  // samples are one block and 4 singles.
  for (; x + 16 <= count; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), chroma ? StudioChroma16(v) : StudioLuma16(v));
  }
  for (; x < count; ++x) {
    if (chroma) {
      const int c = (in[x] - 128) * 224;
      // Integer division drops toward zero, so negative values are rounded by magnitude to stay
      // symmetric: 100 gives -6272, then -25, then 103.
      out[x] = static_cast<uint8_t>(128 + (c >= 0 ? (c + 127) / 255 : -((-c + 127) / 255)));
    } else {
      out[x] = static_cast<uint8_t>(16 + (in[x] * 219 + 127) / 255);
    }
  }
}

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
  // Must stay alive until WebPEncode returns, as the hook reaches it through user_data.
  HookState state { &progress };
  picture.pic.writer = WebPMemoryWrite;
  picture.pic.custom_ptr = &writer;
  picture.pic.user_data = &state;
  picture.pic.progress_hook = OnEncodeProgress;
  const bool encoded = WebPEncode(&config, &picture.pic) != 0;
  const WebPEncodingError code = picture.pic.error_code;
  // The planes are no longer needed, so their memory goes before the output is copied; the
  // destructor's second call finds cleared pointers.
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
  // The chain stops at the first failure. A fourcc needs four characters, hence the blank in "XMP
  // ".
  const bool ok = mux && WebPMuxSetImage(mux.get(), &image, 0) == WEBP_MUX_OK && AddChunk(mux.get(), "ICCP", meta.icc) &&
                  AddChunk(mux.get(), "EXIF", meta.exif) && AddChunk(mux.get(), "XMP ", meta.xmp) &&
                  WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
  // The mux refers to writer's buffer without a copy (flag 0), so it goes first and the buffer
  // after it.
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
