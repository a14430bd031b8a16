/*
 * Plugs an HEVC decoder built on libde265 into libheif, handing over 8-bit YCbCr pictures already
 * converted to RGB 4:4:4, and converts such RGB back to YCbCr planes the caller owns. libheif
 * drives the plugin through the kPlugin table: NewDecoder, then PushData for the NAL units, then
 * DecodeImage, then FreeDecoder. DecodeImage copies a picture out with TakePicture, frees the
 * libde265 context, and lets HandOver pass the copy on as it is or through ConvertRows. The vector
 * loops and their scalar tails must give the same bytes, so an edit to one needs the same edit in
 * the other. CheckAgainstLibheif decodes an embedded sample both ways and compares the planes byte
 * for byte.
 */
#include "HevcPlaneDecoder.h"

#include "LibheifPtr.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

// The float expressions below are libheif 1.15's, term for term: each operation must round as
// there (no fused multiply-add), or a sample can land on the other side of .5.

namespace tkm {
namespace {

#include "PlaneDecoderSample.inc"

// heif_error carries its message as a bare pointer, so the text needs static storage to stay
// readable after the function that returns the error has ended.
const char kEmpty[] = "";
// Process-wide, since decoders of different contexts may finish on different threads.
std::atomic<uint64_t> g_conversions {0};

heif_error Ok() { return {heif_error_Ok, heif_suberror_Unspecified, "Success"}; }

// Nothing may unwind into libheif: allocation failures are errors it reports.
const heif_error kOutOfMemory {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};

// The plugin's per-decoder state, which libheif passes back as a void pointer. The context is
// non-null from NewDecoder until DecodeImage frees it early; after that FreeDecoder has just this
// struct left to delete.
struct Decoder {
  de265_decoder_context* context { nullptr };
};

// Clamping as libheif rounds to 8 bits: add .5, cut toward zero, clamp.
inline uint8_t Clip8(float value) {
  // The cast cuts toward zero, so 76.245 becomes 76, 254.5 becomes 255, and -3.2 becomes -2 and is
  // then clamped to 0. The clamp works on the integer, after the rounding.
  const int v = static_cast<int>(value + 0.5f);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Sixteen samples at once, in the same single-precision operations as the scalar code (SSE2 is
// part of every x86-64): four float vectors rounded as Clip8 rounds (the saturating packs clamp).
inline __m128i Clip8x16(__m128 a, __m128 b, __m128 c, __m128 d) {
  const __m128 half = _mm_set1_ps(0.5f);
  // The first pack saturates to signed 16 bits and the second to 0..255, so 300 ends as 255 and -5
  // as 0. Both packs keep the order of their inputs, which leaves the samples as a, b, c, d from
  // low byte to high.
  const __m128i lo = _mm_packs_epi32(_mm_cvttps_epi32(_mm_add_ps(a, half)), _mm_cvttps_epi32(_mm_add_ps(b, half)));
  const __m128i hi = _mm_packs_epi32(_mm_cvttps_epi32(_mm_add_ps(c, half)), _mm_cvttps_epi32(_mm_add_ps(d, half)));
  return _mm_packus_epi16(lo, hi);
}

// Sixteen 8-bit samples as four float vectors.
inline void Widen16(const uint8_t* from, __m128 (&out)[4]) {
  const __m128i zero = _mm_setzero_si128();
  // Reads 16 bytes whatever the picture's width, so callers enter with at least 16 columns left in
  // the row. The load is unaligned because a row may start at any address.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
  const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
  out[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
  out[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
  out[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
  out[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
}

// The means of eight 2 x 2 blocks (sixteen columns of two rows), as libheif's float sum of the
// four samples times 0.25 (the sums are exact integers either way).
inline void BlockMeans8(const uint8_t* top, const uint8_t* bottom, __m128 (&out)[2]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
  // Adds the two rows column by column in 16 bits; a column sum is at most 510, so nothing
  // overflows.
  const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  const __m128 quarter = _mm_set1_ps(0.25f);
  // Multiplying by ones and adding neighbours turns column sums into block sums in 32 bits. With
  // 10, 11 above 12, 14 the column sums are 22 and 25, the block sum is 47 and the mean 11.75,
  // which stays unrounded until the final clip.
  out[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(lo, ones)), quarter);
  out[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(hi, ones)), quarter);
}

// libheif's YCbCr -> RGB factors for a matrix_coefficients value, or false where its formula is
// not this one (identity, YCgCo, matrices derived from the primaries).
struct ToRgb {
  // Each factor is named for the output channel and the chroma plane it scales: red takes Cr, blue
  // takes Cb, green takes both.
  float rCr, gCb, gCr, bCb;
};

// Leaves out untouched when it returns false, so the factors mean something just after a true
// result.
bool ToRgbFactors(int matrix, ToRgb& out) {
  float kr = 0, kb = 0;
  switch (matrix) {
    case 0: case 8: case 12: case 13: return false;
    case 1: kr = 0.2126f; kb = 0.0722f; break;
    case 4: kr = 0.30f; kb = 0.11f; break;
    case 5: case 6: kr = 0.299f; kb = 0.114f; break;
    case 7: kr = 0.212f; kb = 0.087f; break;
    case 9: case 10: kr = 0.2627f; kb = 0.0593f; break;
    default: break;  // unspecified and the rest: libheif's defaults
  }
  // Both weights at zero mark a matrix value without weights of its own. The divisor kb + kr - 1
  // is minus the green weight and is not zero for any pair above. For matrix 5 it is -0.587,
  // giving rCr = 2 * 0.701 = 1.402 and gCb = 2 * 0.114 * 0.886 / -0.587, about -0.344136.
  if (kb != 0 || kr != 0) {
    out.rCr = 2 * (-kr + 1);
    out.gCb = 2 * kb * (-kb + 1) / (kb + kr - 1);
    out.gCr = 2 * kr * (-kr + 1) / (kb + kr - 1);
    out.bCb = 2 * (-kb + 1);
  } else {
    out = {1.402f, -0.344136f, -0.714136f, 1.772f};
  }
  return true;
}

// One RGB 4:4:4 picture from 8-bit planes, as libheif's YCbCr -> RGB step makes it (chroma of
// the nearest sample to the upper left, no interpolation); false when memory runs out.
bool ConvertRows(const uint8_t* y, int yStride, const uint8_t* cb, int cbStride, const uint8_t* cr, int crStride,
                 int width, int height, int shiftX, int shiftY, const ToRgb& f, bool fullRange, uint8_t* r,
                 int rStride, uint8_t* g, int gStride, uint8_t* b, int bStride) {
  // The chroma terms of one chroma row, spread over the luma columns they cover.
  std::unique_ptr<float[]> terms(new (std::nothrow) float[static_cast<size_t>(width) * 4]);
  // The sole failure, and it comes before any output byte is written. Callers have already made
  // sure that width and height are positive.
  if (!terms) return false;
  // One allocation holds four runs of width floats: the red term, green's two terms and the blue
  // term. Green's stay apart because adding them to each other first would change the order of the
  // float additions, and with it the rounding.
  float* tR = terms.get();
  float* tGb = tR + width;
  float* tGr = tGb + width;
  float* tB = tGr + width;
  // No chroma row has this number, so the first luma row computes its terms. With shiftY = 1, rows
  // 0 and 1 both map to chroma row 0 and the second reuses the terms of the first.
  int termsRow = -1;
  for (int row = 0; row < height; ++row) {
    const int chromaRow = row >> shiftY;
    if (chromaRow != termsRow) {
      termsRow = chromaRow;
      const uint8_t* cbRow = cb + static_cast<ptrdiff_t>(chromaRow) * cbStride;
      const uint8_t* crRow = cr + static_cast<ptrdiff_t>(chromaRow) * crStride;
      int x = 0;
      if (shiftX) {
        // Eight chroma samples at a time, each term stored twice (one per luma column).
        const __m128i zero = _mm_setzero_si128();
        const __m128i mid = _mm_set1_epi16(128);
        const __m128 studio = _mm_set1_ps(1.1429f);
        // Duplicates each value into two neighbouring columns: a = (a0, a1, a2, a3) is stored as
        // a0 a0 a1 a1 a2 a2 a3 a3, followed by b in the same way.
        const auto spread = [](float* to, __m128 a, __m128 b) {
          _mm_storeu_ps(to, _mm_unpacklo_ps(a, a));
          _mm_storeu_ps(to + 4, _mm_unpackhi_ps(a, a));
          _mm_storeu_ps(to + 8, _mm_unpacklo_ps(b, b));
          _mm_storeu_ps(to + 12, _mm_unpackhi_ps(b, b));
        };
        // A pass fills 16 luma columns from 8 chroma samples, so the 8-byte loads stay inside the
        // chroma row. At width 37, columns 0 to 31 are done here and 32 to 36 in the scalar loop
        // below, which also does whole rows when the chroma is not halved.
        for (; x + 16 <= width; x += 16) {
          const int cx = x >> 1;
          const __m128i u16 = _mm_sub_epi16(
              _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbRow + cx)), zero), mid);
          const __m128i v16 = _mm_sub_epi16(
              _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(crRow + cx)), zero), mid);
          // Sign-extend the 16-bit differences to 32 bits before converting.
          __m128 u[2] = {_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(u16, u16), 16)),
                         _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(u16, u16), 16))};
          __m128 v[2] = {_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v16, v16), 16)),
                         _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v16, v16), 16))};
          if (!fullRange) {
            for (int k = 0; k < 2; ++k) {
              u[k] = _mm_mul_ps(u[k], studio);
              v[k] = _mm_mul_ps(v[k], studio);
            }
          }
          spread(tR + x, _mm_mul_ps(_mm_set1_ps(f.rCr), v[0]), _mm_mul_ps(_mm_set1_ps(f.rCr), v[1]));
          spread(tGb + x, _mm_mul_ps(_mm_set1_ps(f.gCb), u[0]), _mm_mul_ps(_mm_set1_ps(f.gCb), u[1]));
          spread(tGr + x, _mm_mul_ps(_mm_set1_ps(f.gCr), v[0]), _mm_mul_ps(_mm_set1_ps(f.gCr), v[1]));
          spread(tB + x, _mm_mul_ps(_mm_set1_ps(f.bCb), u[0]), _mm_mul_ps(_mm_set1_ps(f.bCb), u[1]));
        }
      }
      for (; x < width; ++x) {
        float u = static_cast<float>(cbRow[x >> shiftX] - 128);
        float v = static_cast<float>(crRow[x >> shiftX] - 128);
        // Limited-range chroma is stretched before the matrix factor is applied, as two separate
        // roundings. Folding the two constants into one factor could change the last bit of a
        // term. A Cb of 240 gives 112 * 1.1429, about 128.
        if (!fullRange) {
          u = u * 1.1429f;
          v = v * 1.1429f;
        }
        tR[x] = f.rCr * v;
        tGb[x] = f.gCb * u;
        tGr[x] = f.gCr * v;
        tB[x] = f.bCb * u;
      }
    }
    const uint8_t* yRow = y + static_cast<ptrdiff_t>(row) * yStride;
    uint8_t* rRow = r + static_cast<ptrdiff_t>(row) * rStride;
    uint8_t* gRow = g + static_cast<ptrdiff_t>(row) * gStride;
    uint8_t* bRow = b + static_cast<ptrdiff_t>(row) * bStride;
    int x = 0;
    const __m128 offset = _mm_set1_ps(16.0f);
    const __m128 scale = _mm_set1_ps(1.1689f);
    // Loads and stores are a full 16 bytes wide, so the loop stops while 16 columns still fit; the
    // scalar loop finishes the row without touching bytes past width.
    for (; x + 16 <= width; x += 16) {
      __m128 l[4];
      Widen16(yRow + x, l);
      __m128 r4[4], g4[4], b4[4];
      for (int k = 0; k < 4; ++k) {
        // Limited-range luma maps 16 to 0 and 235 to 219 * 1.1689, about 255.99, which the clip
        // rounds to 256 and clamps to 255.
        if (!fullRange) l[k] = _mm_mul_ps(_mm_sub_ps(l[k], offset), scale);
        const int at = x + 4 * k;
        r4[k] = _mm_add_ps(l[k], _mm_loadu_ps(tR + at));
        // Luma plus the Cb term first, then the Cr term: the same left-to-right order as the
        // scalar line for green below.
        g4[k] = _mm_add_ps(_mm_add_ps(l[k], _mm_loadu_ps(tGb + at)), _mm_loadu_ps(tGr + at));
        b4[k] = _mm_add_ps(l[k], _mm_loadu_ps(tB + at));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rRow + x), Clip8x16(r4[0], r4[1], r4[2], r4[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(gRow + x), Clip8x16(g4[0], g4[1], g4[2], g4[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bRow + x), Clip8x16(b4[0], b4[1], b4[2], b4[3]));
    }
    for (; x < width; ++x) {
      float l = static_cast<float>(yRow[x]);
      if (!fullRange) l = (l - 16.0f) * 1.1689f;
      rRow[x] = Clip8(l + tR[x]);
      gRow[x] = Clip8(l + tGb[x] + tGr[x]);
      bRow[x] = Clip8(l + tB[x]);
    }
  }
  return true;
}

// Expects a picture that ConvertiblePlanes accepted, since the planes are read as 8-bit 4:2:0,
// 4:2:2 or 4:4:4 without another check. The coded picture stays with the caller; on success the
// new RGB picture in *out belongs to the caller too.
heif_error ConvertToRgb(heif_image* coded, const ToRgb& f, bool fullRange, heif_image** out) {
  const int width = heif_image_get_width(coded, heif_channel_Y);
  const int height = heif_image_get_height(coded, heif_channel_Y);
  const heif_chroma chroma = heif_image_get_chroma_format(coded);
  heif_error err = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_444, out);
  if (err.code != heif_error_Ok) return err;
  for (heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B}) {
    err = heif_image_add_plane(*out, channel, width, height, 8);
    if (err.code != heif_error_Ok) {
      // A picture lacking a plane must not reach libheif, so the half-built one is released and
      // the pointer cleared.
      heif_image_release(*out);
      *out = nullptr;
      return err;
    }
  }
  // Strides come from whoever allocated the planes and may exceed the width, so rows are stepped
  // by stride, not by width.
  int rStride = 0, gStride = 0, bStride = 0, yStride = 0, cbStride = 0, crStride = 0;
  uint8_t* r = heif_image_get_plane(*out, heif_channel_R, &rStride);
  uint8_t* g = heif_image_get_plane(*out, heif_channel_G, &gStride);
  uint8_t* b = heif_image_get_plane(*out, heif_channel_B, &bStride);
  const uint8_t* y = heif_image_get_plane_readonly(coded, heif_channel_Y, &yStride);
  const uint8_t* cb = heif_image_get_plane_readonly(coded, heif_channel_Cb, &cbStride);
  const uint8_t* cr = heif_image_get_plane_readonly(coded, heif_channel_Cr, &crStride);
  // The chroma format becomes two shifts: 4:2:0 gives (1, 1), 4:2:2 gives (1, 0) and 4:4:4 gives
  // (0, 0).
  if (!ConvertRows(y, yStride, cb, cbStride, cr, crStride, width, height, chroma == heif_chroma_444 ? 0 : 1,
                   chroma == heif_chroma_420 ? 1 : 0, f, fullRange, r, rStride, g, gStride, b, bStride)) {
    heif_image_release(*out);
    *out = nullptr;
    return kOutOfMemory;
  }
  return Ok();
}

// The decoded planes as they are, as libheif's own libde265 decoder hands them over.
heif_error CopyAsDecoded(const de265_image* image, heif_image** out) {
  const bool mono = de265_get_chroma_format(image) == de265_chroma_mono;
  // The chroma format is cast straight across because the two libraries number mono, 4:2:0, 4:2:2
  // and 4:4:4 alike, from 0 to 3.
  heif_error err = heif_image_create(de265_get_image_width(image, 0), de265_get_image_height(image, 0),
                                     mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                     static_cast<heif_chroma>(de265_get_chroma_format(image)), out);
  if (err.code != heif_error_Ok) return err;
  const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  const int bits = de265_get_bits_per_pixel(image, 0);
  for (int c = 0; c < (mono ? 1 : 3); ++c) {
    const int w = de265_get_image_width(image, c);
    const int h = de265_get_image_height(image, c);
    // Checked per plane before the plane is added, so luma sets the depth the chroma planes have
    // to match. All three outcomes meet in the one error exit below, which drops the planes added
    // so far.
    if (de265_get_bits_per_pixel(image, c) != bits) {
      err = {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
             "Channels with different number of bits per pixel are not supported"};
    } else if (w <= 0 || h <= 0) {
      err = {heif_error_Decoder_plugin_error, heif_suberror_Invalid_image_size, kEmpty};
    } else {
      err = heif_image_add_plane(*out, channels[c], w, h, bits);
    }
    if (err.code != heif_error_Ok) {
      heif_image_release(*out);
      *out = nullptr;
      return err;
    }
    int fromStride = 0, toStride = 0;
    const uint8_t* from = de265_get_image_plane(image, c, &fromStride);
    uint8_t* to = heif_image_get_plane(*out, channels[c], &toStride);
    // Bytes per sample are rounded up: 8 bits take (8 + 7) / 8 = 1 byte and 10 bits take 17 / 8 =
    // 2, so a row of 100 ten-bit samples is 200 bytes. Padding beyond that is not copied, as the
    // two strides may differ.
    const size_t rowBytes = static_cast<size_t>(w) * ((bits + 7) / 8);
    for (int row = 0; row < h; ++row) {
      std::memcpy(to + static_cast<ptrdiff_t>(row) * toStride, from + static_cast<ptrdiff_t>(row) * fromStride,
                  rowBytes);
    }
  }
  return Ok();
}

// Three 8-bit planes, the chroma ones covering every luma sample (the conversion reads chroma
// at half the luma position, rounded down).
bool ConvertiblePlanes(const de265_image* image) {
  const de265_chroma chroma = de265_get_chroma_format(image);
  if (chroma != de265_chroma_420 && chroma != de265_chroma_422 && chroma != de265_chroma_444) return false;
  const int shiftX = chroma == de265_chroma_444 ? 0 : 1;
  const int shiftY = chroma == de265_chroma_420 ? 1 : 0;
  const int width = de265_get_image_width(image, 0);
  const int height = de265_get_image_height(image, 0);
  if (width <= 0 || height <= 0) return false;
  for (int c = 0; c < 3; ++c) {
    if (de265_get_bits_per_pixel(image, c) != 8) return false;
  }
  for (int c = 1; c < 3; ++c) {
    // Halved sizes are rounded up: a luma width of 5 needs (5 + 1) >> 1 = 3 chroma columns,
    // because luma column 4 reads chroma column 2. A smaller chroma plane would be read past its
    // end by ConvertRows.
    if (de265_get_image_width(image, c) < ((width + shiftX) >> shiftX) ||
        de265_get_image_height(image, c) < ((height + shiftY) >> shiftY))
      return false;
  }
  return true;
}

// The bitstream's colour description, read through libheif's own setters (a value they refuse
// keeps its default there, and so here).
heif_color_profile_nclx* BitstreamProfile(const de265_image* image) {
  // The caller owns the result. Null means the allocation failed; TakePicture then keeps the
  // picture as decoded instead of reporting an error.
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  if (!nclx) return nullptr;
  heif_nclx_color_profile_set_color_primaries(nclx, static_cast<uint16_t>(de265_get_image_colour_primaries(image)));
  heif_nclx_color_profile_set_transfer_characteristics(
      nclx, static_cast<uint16_t>(de265_get_image_transfer_characteristics(image)));
  heif_nclx_color_profile_set_matrix_coefficients(nclx,
                                                  static_cast<uint16_t>(de265_get_image_matrix_coefficients(image)));
  nclx->full_range_flag = de265_get_image_full_range_flag(image) != 0;
  return nclx;
}

// A decoded picture, copied out of the decoder as libheif's own decoder copies it; colour ones
// libheif would convert by a formula repeated here are converted once the decoder is gone (its
// buffers and the RGB picture are then never held together).
struct Decoded {
  // Always the planes as decoded, even when toRgb is set; the RGB picture does not exist until
  // HandOver makes it.
  ImagePtr image;
  NclxPtr nclx;
  bool toRgb { false };
  // Filled in when toRgb is true, and not to be read otherwise.
  ToRgb factors {};
};

// Everything needed later is read here, while libde265 still holds the picture. After
// de265_release_next_picture the image pointer must not be used, and HandOver works from the copy
// alone.
heif_error TakePicture(const de265_image* image, Decoded& out) {
  // Drops the copy of an earlier picture first, so the last picture taken wins and two copies are
  // not held at once.
  out = Decoded {};
  out.nclx.reset(BitstreamProfile(image));
  // The order matters: the matrix value is read from the profile, so the profile must exist, and
  // the factors are worked out for planes that ConvertRows can read.
  out.toRgb = out.nclx && ConvertiblePlanes(image) &&
              ToRgbFactors(static_cast<int>(out.nclx->matrix_coefficients), out.factors);
  heif_image* copy = nullptr;
  const heif_error err = CopyAsDecoded(image, &copy);
  out.image.reset(copy);
  return err;
}

// Moves the result to libheif. On the unconverted path ownership passes by release(); on the other
// path the coded planes are freed by the reset near the end, whether the conversion worked or not.
heif_error HandOver(Decoded& decoded, heif_image** out) {
  heif_error err = Ok();
  if (decoded.toRgb) {
    err = ConvertToRgb(decoded.image.get(), decoded.factors, decoded.nclx->full_range_flag != 0, out);
    // Relaxed order is enough for a plain tally, as no other data is published through it. Failed
    // conversions and pictures passed on as decoded are not counted.
    if (err.code == heif_error_Ok) g_conversions.fetch_add(1, std::memory_order_relaxed);
  } else {
    *out = decoded.image.release();
  }
  // The bitstream's profile is attached on both paths, so an RGB picture still carries the
  // description of the YCbCr it came from.
  if (err.code == heif_error_Ok && decoded.nclx) heif_image_set_nclx_color_profile(*out, decoded.nclx.get());
  decoded = Decoded {};
  return err;
}

const char* PluginName() { return "libde265 (8-bit planes as RGB)"; }

void InitPlugin() {}

void DeinitPlugin() {}

int SupportsFormat(heif_compression_format format) {
  return format == heif_compression_HEVC ? 200 : 0;  // ahead of libheif's own (100)
}

// Writes *out on success alone; on failure nothing stays allocated.
heif_error NewDecoder(void** out) {
  auto* decoder = new (std::nothrow) Decoder;
  if (!decoder) return kOutOfMemory;
  decoder->context = de265_new_decoder();
  if (!decoder->context) {
    delete decoder;
    return kOutOfMemory;
  }
  de265_start_worker_threads(decoder->context, 1);
  *out = decoder;
  return Ok();
}

void FreeDecoder(void* raw) {
  auto* decoder = static_cast<Decoder*>(raw);
  // DecodeImage may already have freed the context and set it to null; without this test it would
  // be freed twice.
  if (decoder->context) de265_free_decoder(decoder->context);
  delete decoder;
}

void SetStrictDecoding(void*, int) {}

// libheif hands over NAL units, each after a four-byte big-endian length.
heif_error PushData(void* raw, const void* data, size_t size) {
  auto* decoder = static_cast<Decoder*>(raw);
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t at = 0;
  while (at < size) {
    if (size - at < 4) return {heif_error_Decoder_plugin_error, heif_suberror_End_of_data, kEmpty};
    // The bytes are widened to unsigned before the shift, since a byte of 128 or more moved up by
    // 24 would not fit in a signed int. Bytes 0, 0, 1, 2 give a length of 258.
    const uint32_t length = (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
                            (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
    at += 4;
    // Compares with what is left instead of adding length to at, a sum that could wrap where
    // size_t has 32 bits. Here at never exceeds size, so the subtraction cannot go below zero.
    if (length > size - at) return {heif_error_Decoder_plugin_error, heif_suberror_End_of_data, kEmpty};
    de265_push_NAL(decoder->context, bytes + at, length, 0, nullptr);
    at += length;
  }
  return Ok();
}

// The last picture the stream gives (one for a still image), as libheif's decoder does.
heif_error DecodeImage(void* raw, heif_image** out) {
  auto* decoder = static_cast<Decoder*>(raw);
  *out = nullptr;
  // A second call on the same decoder ends here, because the first one that produced a picture has
  // freed the context.
  if (!decoder->context) return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, kEmpty};
  // Marks the end of the input, so libde265 also gives out pictures it was holding back for
  // reordering.
  de265_flush_data(decoder->context);
  Decoded decoded;
  int more = 0;
  do {
    more = 0;
    // A decoding error ends the loop without discarding a picture copied earlier, which is then
    // still handed over.
    if (de265_decode(decoder->context, &more) != DE265_OK) break;
    const de265_image* image = de265_get_next_picture(decoder->context);
    // In a do-while loop, continue jumps to the test of more, so a step that yields no picture
    // ends the loop once libde265 has nothing left to do.
    if (!image) continue;
    const heif_error err = TakePicture(image, decoded);
    if (err.code != heif_error_Ok) return err;
    de265_release_next_picture(decoder->context);
  } while (more);
  if (!decoded.image) return Ok();
  // Nothing more is decoded: the decoder's own buffers can go before the RGB picture is made.
  de265_free_decoder(decoder->context);
  decoder->context = nullptr;
  return HandOver(decoded, out);
}

// The entries are positional and must follow the member order of heif_decoder_plugin. libheif is
// given this object's address, hence a constant that lives as long as the process.
const heif_decoder_plugin kPlugin {
    3,
    PluginName,
    InitPlugin,
    DeinitPlugin,
    SupportsFormat,
    NewDecoder,
    FreeDecoder,
    PushData,
    DecodeImage,
    SetStrictDecoding,
    "qpx-libde265-rgb",
};

}  // namespace

bool RegisterPlaneDecoder(heif_context* context, std::string& error) {
  // libheif's own decoder initialises libde265 once for the process; so does this one.
  static std::once_flag once;
  // call_once makes concurrent first registrations wait until the initialisation is finished, so
  // no context can reach libde265 before that.
  std::call_once(once, [] { de265_init(); });
  const heif_error err = heif_register_decoder(context, &kPlugin);
  if (err.code != heif_error_Ok) {
    // error is written on failure alone; a fixed text stands in when libheif supplies no message.
    error = std::string("HEIF: ") + (err.message && *err.message ? err.message : "解码器注册失败");
    return false;
  }
  return true;
}

namespace {

// The sample decoded by a fresh context (with the plane decoder or without) in the colour space
// and layout asked for; null when anything fails.
ImagePtr DecodeSample(bool planeDecoder, heif_colorspace space, heif_chroma chroma) {
  // Locals are destroyed in reverse order, so the handle goes before the context it came from. The
  // sample is read without a copy, which works because the array outlives the context.
  ContextPtr context(heif_context_alloc());
  if (!context) return nullptr;
  std::string error;
  // Registration belongs to this one context and has to come before heif_decode_image. The
  // contexts made with planeDecoder false therefore keep libheif's own decoder, which the
  // comparison relies on.
  if (heif_context_read_from_memory_without_copy(context.get(), kPlaneDecoderSample, sizeof kPlaneDecoderSample,
                                                 nullptr).code != heif_error_Ok ||
      (planeDecoder && !RegisterPlaneDecoder(context.get(), error)))
    return nullptr;
  heif_image_handle* raw = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return nullptr;
  const HandlePtr handle(raw);
  heif_image* image = nullptr;
  if (heif_decode_image(handle.get(), &image, space, chroma, nullptr).code != heif_error_Ok) return nullptr;
  return ImagePtr(image);
}

bool SameRows(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int width, int height) {
  // A missing or empty plane counts as different, so a failed lookup cannot pass for agreement.
  if (!a || !b || width <= 0 || height <= 0) return false;
  for (int row = 0; row < height; ++row) {
    if (std::memcmp(a + static_cast<ptrdiff_t>(row) * strideA, b + static_cast<ptrdiff_t>(row) * strideB,
                    static_cast<size_t>(width)) != 0)
      return false;
  }
  return true;
}

// A plane of a libheif picture against the same plane of another or of planes we made.
bool SamePlane(heif_image* image, heif_channel channel, const uint8_t* other, int otherStride, int otherWidth,
               int otherHeight) {
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
  const int width = heif_image_get_width(image, channel), height = heif_image_get_height(image, channel);
  // Sizes are compared first, which keeps SameRows inside both planes. Strides may differ, and the
  // padding they leave is not compared.
  return width == otherWidth && height == otherHeight && SameRows(plane, stride, other, otherStride, width, height);
}

// Tests the two steps separately. The plugin's RGB must equal libheif's RGB; then libheif's RGB,
// run through YCbCrFromRgb444, must equal the 4:2:0 planes libheif itself delivers. Feeding the
// second step with libheif's RGB keeps it independent of the first. Any failed decode counts as
// disagreement.
bool CheckAgainstLibheif() {
  const ImagePtr ours = DecodeSample(true, heif_colorspace_RGB, heif_chroma_444);
  const ImagePtr theirs = DecodeSample(false, heif_colorspace_RGB, heif_chroma_444);
  const ImagePtr theirPlanes = DecodeSample(false, heif_colorspace_YCbCr, heif_chroma_420);
  if (!ours || !theirs || !theirPlanes) return false;
  const int width = heif_image_get_width(theirs.get(), heif_channel_R);
  const int height = heif_image_get_height(theirs.get(), heif_channel_R);
  int strides[3] = {0, 0, 0};
  const uint8_t* rgb[3] = {nullptr, nullptr, nullptr};
  const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
  for (int c = 0; c < 3; ++c) {
    rgb[c] = heif_image_get_plane_readonly(theirs.get(), channels[c], &strides[c]);
    if (!SamePlane(ours.get(), channels[c], rgb[c], strides[c], width, height)) return false;
  }
  OwnedYCbCr planes;
  std::string error;
  // Halved sizes round up, as in YCbCrFromRgb444: a width of 5 gives 3 chroma columns.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  return YCbCrFromRgb444(rgb[0], strides[0], rgb[1], strides[1], rgb[2], strides[2], width, height, 1, 1, planes,
                         error) &&
         SamePlane(theirPlanes.get(), heif_channel_Y, planes.y.data(), planes.yStride, width, height) &&
         SamePlane(theirPlanes.get(), heif_channel_Cb, planes.cb.data(), planes.cStride, cw, ch) &&
         SamePlane(theirPlanes.get(), heif_channel_Cr, planes.cr.data(), planes.cStride, cw, ch);
}

}  // namespace

bool PlaneDecoderAgreesWithLibheif() {
  // A static local is initialised once even with concurrent callers, who wait for the result; a
  // false answer is kept for the rest of the process too. The check runs the plugin on the sample,
  // so it can itself raise PlaneDecoderConversions.
  static const bool agrees = CheckAgainstLibheif();
  return agrees;
}

bool RgbFromYCbCr(const uint8_t* y, int yStride, const uint8_t* cb, int cbStride, const uint8_t* cr, int crStride,
                  int width, int height, int shiftX, int shiftY, int matrix, bool fullRange, uint8_t* r, int rStride,
                  uint8_t* g, int gStride, uint8_t* b, int bStride) {
  ToRgb factors {};
  // shiftY > shiftX refuses chroma halved in rows alone. The plane pointers and strides are not
  // checked: the chroma planes must cover the rounded-up half sizes, and the output planes width
  // by height. When the result is false the outputs have not been written.
  if (width <= 0 || height <= 0 || shiftX < 0 || shiftX > 1 || shiftY < 0 || shiftY > shiftX ||
      !ToRgbFactors(matrix, factors))
    return false;
  return ConvertRows(y, yStride, cb, cbStride, cr, crStride, width, height, shiftX, shiftY, factors, fullRange, r,
                     rStride, g, gStride, b, bStride);
}

uint64_t PlaneDecoderConversions() { return g_conversions.load(std::memory_order_relaxed); }

bool YCbCrFromRgb444(const uint8_t* r, int rStride, const uint8_t* g, int gStride, const uint8_t* b, int bStride,
                     int width, int height, int shiftX, int shiftY, OwnedYCbCr& out, std::string& error) {
  if (width <= 0 || height <= 0 || shiftX < 0 || shiftX > 1 || shiftY < 0 || shiftY > shiftX) {
    error = "HEIF: 图像尺寸无效";
    return false;
  }
  const int chromaWidth = (width + shiftX) >> shiftX;
  const int chromaHeight = (height + shiftY) >> shiftY;
  // The vectors are resized, so an OwnedYCbCr can be used again for another picture. After a
  // failure here its sizes and strides may not match each other, and the contents count just when
  // the function returns true.
  try {
    out.yStride = width;
    out.cStride = chromaWidth;
    // Widened before multiplying, so the product is not computed in int.
    out.y.resize(static_cast<size_t>(width) * height);
    out.cb.resize(static_cast<size_t>(chromaWidth) * chromaHeight);
    out.cr.resize(out.cb.size());
  } catch (const std::bad_alloc&) {
    error = "HEIF: 内存不足";
    return false;
  }
  for (int row = 0; row < height; ++row) {
    const uint8_t* rr = r + static_cast<ptrdiff_t>(row) * rStride;
    const uint8_t* gr = g + static_cast<ptrdiff_t>(row) * gStride;
    const uint8_t* br = b + static_cast<ptrdiff_t>(row) * bStride;
    uint8_t* yr = out.y.data() + static_cast<size_t>(row) * width;
    int x = 0;
    const __m128 kr = _mm_set1_ps(0.299f), kg = _mm_set1_ps(0.587f), kb = _mm_set1_ps(0.114f);
    for (; x + 16 <= width; x += 16) {
      __m128 rv[4], gv[4], bv[4], l[4];
      Widen16(rr + x, rv);
      Widen16(gr + x, gv);
      Widen16(br + x, bv);
      for (int k = 0; k < 4; ++k) {
        // Red plus green, then blue, as in the scalar tail. Pure red (255, 0, 0) gives 76.245,
        // stored as 76.
        l[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rv[k], kr), _mm_mul_ps(gv[k], kg)), _mm_mul_ps(bv[k], kb));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(yr + x), Clip8x16(l[0], l[1], l[2], l[3]));
    }
    for (; x < width; ++x) {
      yr[x] = Clip8(static_cast<float>(rr[x]) * 0.299f + static_cast<float>(gr[x]) * 0.587f +
                    static_cast<float>(br[x]) * 0.114f);
    }
  }
  // Chroma: 4:2:0 takes the mean of each 2 x 2 block (the last column and row alone where the size
  // is odd); 4:2:2 takes the left sample of each pair, as libheif does; 4:4:4 every sample.
  for (int cy = 0; cy < chromaHeight; ++cy) {
    const int row = cy << shiftY;
    // Without vertical halving, or on the last row of an odd height, the second row is the first
    // again. At height 5, chroma row 2 starts at row 4 and there is no row 5, so the block mean
    // becomes the mean of row 4's two samples.
    const int row2 = shiftY && row + 1 < height ? row + 1 : row;
    const uint8_t* r0 = r + static_cast<ptrdiff_t>(row) * rStride;
    const uint8_t* g0 = g + static_cast<ptrdiff_t>(row) * gStride;
    const uint8_t* b0 = b + static_cast<ptrdiff_t>(row) * bStride;
    const uint8_t* r1 = r + static_cast<ptrdiff_t>(row2) * rStride;
    const uint8_t* g1 = g + static_cast<ptrdiff_t>(row2) * gStride;
    const uint8_t* b1 = b + static_cast<ptrdiff_t>(row2) * bStride;
    uint8_t* cbRow = out.cb.data() + static_cast<size_t>(cy) * chromaWidth;
    uint8_t* crRow = out.cr.data() + static_cast<size_t>(cy) * chromaWidth;
    // Clips and stores one chroma pair from unrounded RGB means. Pure red gives Cb = 128 - 43.03,
    // about 84.97, stored as 85, and Cr = 127.5 + 128 = 255.5, which rounds to 256 and is clamped
    // to 255.
    const auto store = [&](int cx, float rs, float gs, float bs) {
      cbRow[cx] = Clip8(rs * -0.168735f + gs * -0.331264f + bs * 0.5f + 128);
      crRow[cx] = Clip8(rs * 0.5f + gs * -0.418688f + bs * -0.081312f + 128);
    };
    // The guard at the top allows shiftY = 1 just together with shiftX = 1, so columns can be
    // taken in pairs here.
    if (shiftY) {
      // Sums of four 8-bit samples are exact in float, in any order.
      const int pairs = width / 2;
      int cx = 0;
      for (; 2 * cx + 16 <= width; cx += 8) {
        const int x = 2 * cx;
        __m128 rs[2], gs[2], bs[2];
        BlockMeans8(r0 + x, r1 + x, rs);
        BlockMeans8(g0 + x, g1 + x, gs);
        BlockMeans8(b0 + x, b1 + x, bs);
        __m128 u[2], v[2];
        for (int k = 0; k < 2; ++k) {
          // Same order of additions as in store, with 128 last; regrouping could round differently
          // from the scalar columns.
          u[k] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rs[k], _mm_set1_ps(-0.168735f)),
                                                  _mm_mul_ps(gs[k], _mm_set1_ps(-0.331264f))),
                                       _mm_mul_ps(bs[k], _mm_set1_ps(0.5f))),
                            _mm_set1_ps(128.0f));
          v[k] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rs[k], _mm_set1_ps(0.5f)),
                                                  _mm_mul_ps(gs[k], _mm_set1_ps(-0.418688f))),
                                       _mm_mul_ps(bs[k], _mm_set1_ps(-0.081312f))),
                            _mm_set1_ps(128.0f));
        }
        // Both halves of a 16-byte pack: Cb in the low eight bytes, Cr in the high.
        const __m128i packed = Clip8x16(u[0], u[1], v[0], v[1]);
        // Stores 8 bytes, not 16, so the write ends with the chroma columns of this pass and
        // cannot run into the next row or past the vector's end.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cbRow + cx), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(crRow + cx), _mm_srli_si128(packed, 8));
      }
      for (; cx < pairs; ++cx) {
        const int x = 2 * cx;
        const float rs = static_cast<float>(r0[x] + r0[x + 1] + r1[x] + r1[x + 1]) * 0.25f;
        const float gs = static_cast<float>(g0[x] + g0[x + 1] + g1[x] + g1[x + 1]) * 0.25f;
        const float bs = static_cast<float>(b0[x] + b0[x + 1] + b1[x] + b1[x + 1]) * 0.25f;
        store(cx, rs, gs, bs);
      }
      // At width 5, pairs is 2, the index of the third chroma column, and x is 4. The lone column
      // counts twice to keep the divisor of four: samples 10 and 13 give 2 * 23 * 0.25 = 11.5,
      // their mean.
      if (width % 2) {
        const int x = width - 1;
        store(pairs, static_cast<float>(2 * (r0[x] + r1[x])) * 0.25f, static_cast<float>(2 * (g0[x] + g1[x])) * 0.25f,
              static_cast<float>(2 * (b0[x] + b1[x])) * 0.25f);
      }
    } else {
      for (int cx = 0; cx < chromaWidth; ++cx) {
        // Stays inside the row for odd widths too: at width 5 with halved columns, the last cx is
        // 2 and reads column 4.
        const int x = cx << shiftX;
        store(cx, static_cast<float>(r0[x]), static_cast<float>(g0[x]), static_cast<float>(b0[x]));
      }
    }
  }
  return true;
}

}  // namespace tkm
