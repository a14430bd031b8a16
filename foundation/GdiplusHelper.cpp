/*
 * Moves pictures between encoded bytes, raw pixel rows, GDI+ bitmaps and toolkit bitmaps, and
 * saves them with an encoder found through the path's extension. Pixel transfers lock the whole
 * GDI+ bitmap, copy its rows and unlock it again; CopyRows bridges differing row lengths.
 * GdiplusInit has to run before the GDI+ work, and GdiplusUninit only after the last GDI+ object
 * is gone. Returned bitmaps belong to the caller, who deletes the GDI+ ones and releases the
 * toolkit ones. The token is the only state kept here.
 */
#include "foundation/GdiplusHelper.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "soui/SApplication.h"
#include "soui/SAutoRefPtr.h"

using namespace Gdiplus;

namespace {

// Filled by GdiplusInit, which returns its address; the caller passes the value back to
// GdiplusUninit.
ULONG_PTR g_gdiplusToken = 0;

// After a true result the caller must unlock with the same data; Scan0 and Stride are valid only
// until then.
bool LockAll(Bitmap* bitmap, UINT mode, PixelFormat format, BitmapData* data) {
  Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
  return bitmap->LockBits(&all, mode, format, data) == Ok;
}

// Null until the application object exists, which makes the toolkit-bitmap functions return null
// as well.
SOUI::IRenderFactory* RenderFactory() {
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  return app ? app->GetRenderFactory() : nullptr;
}

SOUI::IBitmap* NewToolkitBitmap() {
  SOUI::IRenderFactory* factory = RenderFactory();
  SOUI::IBitmap* bitmap = nullptr;
  if (!factory || !factory->CreateBitmap(&bitmap)) return nullptr;
  return bitmap;
}

// Copies rows of rowBytes between buffers of different strides.
void CopyRows(BYTE* dst, size_t dstStride, const BYTE* src, size_t srcStride, size_t rowBytes, size_t rows) {
  for (size_t y = 0; y < rows; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, rowBytes);
}

}  // namespace

ULONG_PTR* GdiplusInit() {
  GdiplusStartupInput input;
  GdiplusStartup(&g_gdiplusToken, &input, nullptr);
  return &g_gdiplusToken;
}

void GdiplusUninit(ULONG_PTR token) { GdiplusShutdown(token); }

bool GetEncoderClsid(const wchar_t* mimeType, CLSID* clsid) {
  if (!mimeType || !clsid) return false;
  UINT count = 0, size = 0;
  if (GetImageEncodersSize(&count, &size) != Ok || count == 0 || size == 0) return false;
  // The size covers the ImageCodecInfo array and the strings its entries point to, so it is more
  // than count entries. Those pointers die with the buffer, which is why the CLSID is copied out.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GetImageEncoders(count, size, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

bool MimeTypeOfPath(const wchar_t* path, wchar_t mimeType[50]) {
  if (!path || !mimeType) return false;
  const wchar_t* dot = std::wcsrchr(path, L'.');
  // A dot in a folder name is no extension of the file.
  const wchar_t* slash = std::wcsrchr(path, L'/');
  if (!dot || (slash && slash > dot)) return false;
  const wchar_t* ext = dot + 1;
  std::wstring mime = L"image/";
  if (std::wcscmp(ext, L"jpg") == 0 || std::wcscmp(ext, L"jpeg") == 0) mime += L"jpeg";
  else mime += ext;
  // The 1 is for the terminator. "image/" takes 6 characters, so an extension of up to 43 still
  // fits: 6 + 43 + 1 = 50.
  if (mime.size() + 1 > 50) return false;
  std::wmemcpy(mimeType, mime.c_str(), mime.size() + 1);
  return true;
}

Bitmap* RoundClipBitmap(Image* image) {
  if (!image) return nullptr;
  const INT width = static_cast<INT>(image->GetWidth());
  const INT height = static_cast<INT>(image->GetHeight());
  auto result = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
  if (result->GetLastStatus() != Ok) return nullptr;
  {
    // The result has the image's own size, so the texture needs no scaling.
    TextureBrush brush(image, WrapModeClamp);
    // The block ends the life of the graphics object and the brush before the bitmap is handed
    // out, so nothing is still drawing on it.
    Graphics graphics(result.get());
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.FillEllipse(&brush, 0, 0, width, height);
  }
  return result.release();
}

void DeleteGraphics(Graphics* graphics) { delete graphics; }

Bitmap* BitmapFromBits(const void* bits, int width, int height, PixelFormat format) {
  if (!bits || width <= 0 || height <= 0) return nullptr;
  auto bitmap = std::make_unique<Bitmap>(width, height, format);
  if (bitmap->GetLastStatus() != Ok) return nullptr;
  BitmapData data;
  if (!LockAll(bitmap.get(), ImageLockModeWrite, format, &data)) return nullptr;
  // The source rows are tightly packed; the locked rows are padded to 4 bytes.
  const size_t rowBytes = static_cast<size_t>(width) * GetPixelFormatSize(format) / 8;
  // For example, 5 pixels at 24 bits are 15 source bytes per row, while the locked rows are 16
  // bytes apart.
  CopyRows(static_cast<BYTE*>(data.Scan0), static_cast<size_t>(data.Stride), static_cast<const BYTE*>(bits), rowBytes,
           rowBytes, static_cast<size_t>(height));
  if (bitmap->UnlockBits(&data) != Ok) return nullptr;
  return bitmap.release();
}

Bitmap* BitmapFromBytes(const void* bytes, size_t count) {
  if (!bytes && count) return nullptr;
  if (count > 0xFFFFFFFFu) return nullptr;  // a stream write takes 32-bit counts
  IStream* stream = nullptr;
  // TRUE lets the stream free its memory at its last release.
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK || !stream) return nullptr;
  if (count) stream->Write(bytes, static_cast<ULONG>(count), nullptr);
  auto bitmap = std::make_unique<Bitmap>(stream);
  // Gives up only this function's reference; the bitmap holds its own for later decoding.
  stream->Release();
  // The size comes from the header; the pixels are not decoded yet.
  const unsigned long long pixels = static_cast<unsigned long long>(bitmap->GetWidth()) * bitmap->GetHeight();
  // The product is formed in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass.
  // Exactly 100,000,000 pixels are still accepted.
  if (pixels > kMaxDecodedPixels) return nullptr;
  return bitmap.release();
}

bool SaveBitmapWithQuality(Bitmap* bitmap, const wchar_t* path, int quality) {
  if (!bitmap) return false;
  wchar_t mime[50];
  CLSID clsid{};
  // Also refuses a null path, and an extension for which no encoder is installed.
  if (!MimeTypeOfPath(path, mime) || !GetEncoderClsid(mime, &clsid)) return false;
  ULONG value = static_cast<ULONG>(quality);
  EncoderParameters params{};
  params.Count = 1;
  params.Parameter[0].Guid = EncoderQuality;
  params.Parameter[0].Type = EncoderParameterValueTypeLong;
  params.Parameter[0].NumberOfValues = 1;
  // Only the address is stored, so the variable has to live until Save returns.
  params.Parameter[0].Value = &value;
  return bitmap->Save(path, &clsid, &params) == Ok;
}

bool SaveHBitmapWithQuality(HBITMAP bitmap, const wchar_t* path, int quality) {
  std::unique_ptr<Bitmap> gdip(Bitmap::FromHBITMAP(bitmap, nullptr));
  // A failed conversion arrives as null and comes back as false; the temporary bitmap is freed on
  // return.
  return SaveBitmapWithQuality(gdip.get(), path, quality);
}

Bitmap* GdiplusBitmapFromIBitmap(SOUI::IBitmap* bitmap) {
  if (!bitmap) return nullptr;
  // Attach adds no reference, so this object gives up the caller's one on each return below. The
  // toolkit bitmap must not be used after that.
  SOUI::SAutoRefPtr<SOUI::IBitmap> taken;
  taken.Attach(bitmap);  // the caller's reference ends here, whatever happens
  const UINT width = bitmap->Width();
  const UINT height = bitmap->Height();
  auto result = std::make_unique<Bitmap>(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
  if (result->GetLastStatus() != Ok) return nullptr;
  // The toolkit's pixels are premultiplied: lock in that format so that GDI+ converts once.
  BitmapData data;
  if (!LockAll(result.get(), ImageLockModeWrite, PixelFormat32bppPARGB, &data)) return nullptr;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const auto* bits = static_cast<const BYTE*>(bitmap->GetPixelBits());
  if (bits) {
    CopyRows(static_cast<BYTE*>(data.Scan0), static_cast<size_t>(data.Stride), bits, rowBytes, rowBytes, height);
  } else {
    // A write-only lock doesn't promise what the buffer holds, so the rows are cleared to
    // transparent pixels.
    for (UINT y = 0; y < height; ++y) std::memset(static_cast<BYTE*>(data.Scan0) + size_t(y) * data.Stride, 0, rowBytes);
  }
  if (result->UnlockBits(&data) != Ok) return nullptr;
  return result.release();
}

SOUI::IBitmap* IBitmapFromGdiplus(Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  SOUI::IBitmap* out = NewToolkitBitmap();
  if (!out) return nullptr;
  BitmapData data;
  if (!LockAll(bitmap, ImageLockModeRead, PixelFormat32bppPARGB, &data)) {
    out->Init(0, 0, nullptr);  // nothing readable: an empty picture rather than a blank of some size
    return out;
  }
  const size_t rowBytes = static_cast<size_t>(data.Width) * 4;
  // Init gets rows without padding. When the stride matches, the locked memory can be passed
  // directly; otherwise the rows are packed together first.
  if (static_cast<size_t>(data.Stride) == rowBytes) {
    out->Init(static_cast<int>(data.Width), static_cast<int>(data.Height), data.Scan0);
  } else {
    std::vector<BYTE> packed(rowBytes * data.Height);
    CopyRows(packed.data(), rowBytes, static_cast<const BYTE*>(data.Scan0), static_cast<size_t>(data.Stride), rowBytes,
             data.Height);
    out->Init(static_cast<int>(data.Width), static_cast<int>(data.Height), packed.data());
  }
  // Has to follow Init, since the locked pixels may not be read after this.
  bitmap->UnlockBits(&data);
  return out;
}

SOUI::IBitmap* IBitmapFromImageBytes(const void* bytes, size_t count) {
  // Only an intermediate step: the GDI+ bitmap is freed on return, after its pixels were handed to
  // the toolkit bitmap.
  std::unique_ptr<Bitmap> bitmap(BitmapFromBytes(bytes, count));
  if (!bitmap) return nullptr;
  return IBitmapFromGdiplus(bitmap.get());
}

SOUI::IBitmap* IBitmapFromBits(const void* bits, int width, int height) {
  SOUI::IBitmap* out = NewToolkitBitmap();
  // Without a render factory there is nothing to fill, and the null goes back to the caller.
  if (out) out->Init(width, height, bits);
  return out;
}
