#include "PixelImport.h"

namespace tkm {
namespace {

using MagickCore::Quantum;

inline Quantum SampleToQuantum(const uint8_t* p, const InterleavedPixels& px) {
  if (px.bytesPerSample == 1) return static_cast<Quantum>(*p * (QuantumRange / 255));
  const uint32_t raw = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
  const uint32_t max = (1u << px.bitsPerSample) - 1;
  const uint32_t v = raw > max ? max : raw;
  return static_cast<Quantum>((static_cast<uint64_t>(v) * QuantumRange + max / 2) / max);
}

}  // namespace

bool ImportPixels(const InterleavedPixels& px, Magick::Image& out, std::string& error) {
  using namespace MagickCore;
  if (!px.data || px.width <= 0 || px.height <= 0) {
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
  if (SetImageExtent(image, static_cast<size_t>(px.width), static_cast<size_t>(px.height)) == MagickFalse) {
    InheritException(exception, &image->exception);
    return fail("图像尺寸超出限制");
  }
  const bool alpha = px.channels == 4;
  image->matte = alpha ? MagickTrue : MagickFalse;
  if (px.channels == 1) SetImageColorspace(image, GRAYColorspace);
  image->depth = px.bytesPerSample == 1 ? 8 : 16;
  const int step = px.channels * px.bytesPerSample;
  for (int y = 0; y < px.height; ++y) {
    PixelPacket* q = QueueAuthenticPixels(image, 0, y, static_cast<size_t>(px.width), 1, exception);
    if (!q) return fail("无法分配图像内存");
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
      SetPixelRed(q, SampleToQuantum(p, px));
      SetPixelGreen(q, SampleToQuantum(p + px.bytesPerSample, px));
      SetPixelBlue(q, SampleToQuantum(p + 2 * px.bytesPerSample, px));
      SetPixelOpacity(q, alpha ? static_cast<Quantum>(QuantumRange - SampleToQuantum(p + 3 * px.bytesPerSample, px))
                               : static_cast<Quantum>(OpaqueOpacity));
    }
    if (SyncAuthenticPixels(image, exception) == MagickFalse) return fail("无法写入图像像素");
  }
  DestroyExceptionInfo(exception);
  out = Magick::Image(image);
  return true;
}

}  // namespace tkm
