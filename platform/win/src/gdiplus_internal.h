#pragma once
// State behind the GDI+ objects. Private to the win library.

#include <QByteArray>
#include <QImage>

#include "win/gdiplus.h"

namespace Gdiplus {

struct Image::Data {
  // Pixels in the bitmap's own format; null until a pending picture is decoded.
  QImage image;
  PixelFormat format = 0;
  int width = 0;
  int height = 0;
  // A picture read from a stream or file whose pixels are decoded on first use.
  QByteArray encoded;
  bool decodePending = false;

  // The one lock in progress.
  bool locked = false;
  Rect lockRect;
  UINT lockFlags = 0;
  PixelFormat lockFormat = 0;
  QImage lockBuffer;

  // Decodes a pending picture; Ok when the pixels are there.
  Status EnsurePixels();
};

// The Qt format that holds a GDI+ format with the same memory layout; false for the others.
bool QtFormatOf(PixelFormat format, QImage::Format* out);

}  // namespace Gdiplus

namespace winimpl {

// A GIF (GIF89a, one frame): the picture's own colours when they fit in 256, else a fixed
// 6 x 6 x 6 colour cube with grey steps and ordered dithering; pixels with alpha below 128
// become the transparent colour.
QByteArray EncodeGif(const QImage& image);

}  // namespace winimpl
