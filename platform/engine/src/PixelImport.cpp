/*
 * Turns decoded samples into ImageMagick pixels one row at a time. ImportPixels describes the
 * source through two callbacks, and BuildImageByRows allocates the image, runs setup once, then
 * has each row filled and synced. The output image is replaced only when every row has succeeded.
 */
#include "PixelImport.h"

#include <algorithm>

namespace tkm {
namespace {

using MagickCore::Quantum;

// Scales a sample to the full quantum range. Two-byte samples are clamped to their significant
// bits, then scaled with rounding: with 10 bits and a 16-bit quantum, 512 becomes 32800.
inline Quantum SampleToQuantum(const uint8_t* p, const InterleavedPixels& px) {
  if (px.bytesPerSample == 1) return static_cast<Quantum>(*p * (QuantumRange / 255));
  const uint32_t raw = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
  const uint32_t max = (1u << px.bitsPerSample) - 1;
  const uint32_t v = raw > max ? max : raw;
  return static_cast<Quantum>((static_cast<uint64_t>(v) * QuantumRange + max / 2) / max);
}

// Zero alpha would divide by zero and has no colour to recover, so it gives 0. The cap handles
// colour samples larger than their alpha, which would otherwise overflow the quantum.
inline Quantum Unpremultiply(Quantum colour, Quantum alpha) {
  if (alpha == 0) return 0;
  const uint64_t straight = (static_cast<uint64_t>(colour) * QuantumRange + alpha / 2) / alpha;
  return static_cast<Quantum>(std::min<uint64_t>(straight, QuantumRange));
}

}  // namespace

bool BuildImageByRows(int width, int height, const std::function<void(MagickCore::Image*)>& setup,
                      const std::function<void(int, MagickCore::PixelPacket*)>& fillRow, Magick::Image& out,
                      std::string& error) {
  using namespace MagickCore;
  if (width <= 0 || height <= 0) {
    error = "解码结果为空";
    return false;
  }
  ImageInfo* info = AcquireImageInfo();
  Image* image = AcquireImage(info);
  DestroyImageInfo(info);
  ExceptionInfo* exception = AcquireExceptionInfo();
  const auto fail = [&](const char* fallback) {
    error = exception->reason ? exception->reason : fallback;
    DestroyImage(image);
    DestroyExceptionInfo(exception);
    return false;
  };
  if (SetImageExtent(image, static_cast<size_t>(width), static_cast<size_t>(height)) == MagickFalse) {
    // SetImageExtent records its error in the image itself; it is copied to where fail looks for
    // the reason.
    InheritException(exception, &image->exception);
    return fail("图像尺寸超出限制");
  }
  setup(image);
  for (int y = 0; y < height; ++y) {
    // Queued pixels do not carry earlier contents, so fillRow must write the whole row.
    PixelPacket* row = QueueAuthenticPixels(image, 0, y, static_cast<size_t>(width), 1, exception);
    if (!row) return fail("无法分配图像内存");
    fillRow(y, row);
    if (SyncAuthenticPixels(image, exception) == MagickFalse) return fail("无法写入图像像素");
  }
  DestroyExceptionInfo(exception);
  // The Magick++ wrapper takes ownership of the raw image, which is why only the failure path
  // destroys it.
  out = Magick::Image(image);
  return true;
}

bool ImportPixels(const InterleavedPixels& px, Magick::Image& out, std::string& error) {
  using namespace MagickCore;
  if (!px.data) {
    error = "解码结果为空";
    return false;
  }
  const bool alpha = px.channels == 4;
  const bool straight = alpha && px.premultiplied;  // colour needs dividing by alpha
  const int step = px.channels * px.bytesPerSample;
  const auto setup = [&](Image* image) {
    image->matte = alpha ? MagickTrue : MagickFalse;
    if (px.channels == 1) SetImageColorspace(image, GRAYColorspace);
    image->depth = px.bytesPerSample == 1 ? 8 : 16;
  };
  const auto fillRow = [&](int y, PixelPacket* q) {
    // Widened before multiplying, so large images do not overflow int.
    const uint8_t* p = px.data + static_cast<ptrdiff_t>(y) * px.stride;
    for (int x = 0; x < px.width; ++x, p += step, ++q) {
      if (px.channels == 1) {
        const Quantum v = SampleToQuantum(p, px);
        SetPixelRed(q, v);
        SetPixelGreen(q, v);
        SetPixelBlue(q, v);
        SetPixelOpacity(q, OpaqueOpacity);
        continue;
      }
      const Quantum a = alpha ? SampleToQuantum(p + 3 * px.bytesPerSample, px) : static_cast<Quantum>(QuantumRange);
      const auto colour = [&](const uint8_t* sample) {
        const Quantum c = SampleToQuantum(sample, px);
        return straight ? Unpremultiply(c, a) : c;
      };
      SetPixelRed(q, colour(p));
      SetPixelGreen(q, colour(p + px.bytesPerSample));
      SetPixelBlue(q, colour(p + 2 * px.bytesPerSample));
      // ImageMagick 6 stores opacity, where 0 is opaque, so alpha is inverted.
      SetPixelOpacity(q, static_cast<Quantum>(QuantumRange - a));
    }
  };
  return BuildImageByRows(px.width, px.height, setup, fillRow, out, error);
}

}  // namespace tkm
