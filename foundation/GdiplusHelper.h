#pragma once
// Image helpers over GDI+: decoding and saving, cutting a picture into an ellipse, and moving
// pixels between GDI+ bitmaps and the toolkit's bitmaps (premultiplied ARGB, created by the
// render factory of the toolkit's application object, which must exist).
//
// Any thread may call them; the objects handed in are used by one thread at a time.
// Failures give null or false; GDI+ status codes stay in the GDI+ objects.

#include <cstddef>

#include "soui/IRender.h"
#include "win/gdiplus.h"
#include "win/types.h"

// Pictures decoded from bytes above this many pixels are refused: downloaded pictures are
// untrusted, and a small file can claim a huge size.
constexpr unsigned long long kMaxDecodedPixels = 100'000'000ULL;

// Starts GDI+ (version 1) into the library's token and returns the token's address.
ULONG_PTR* GdiplusInit();
void GdiplusUninit(ULONG_PTR token);

// True when an installed encoder has exactly this MIME type.
bool GetEncoderClsid(const wchar_t* mimeType, CLSID* clsid);
// "image/jpeg" for the extensions ".jpg" and ".jpeg" (exact case), else "image/" and the
// extension as it stands. False when the file name has no "." or the text does not fit in
// 50 characters with its terminator.
bool MimeTypeOfPath(const wchar_t* path, wchar_t mimeType[50]);

// A new 32bpp ARGB bitmap of the image's size holding the image inside the ellipse that
// touches its four edges (anti-aliased), transparent outside; null without an image.
Gdiplus::Bitmap* RoundClipBitmap(Gdiplus::Image* image);
void DeleteGraphics(Gdiplus::Graphics* graphics);

// A new bitmap of the format over tightly packed source rows; null for no bits, a bad size
// or format, or a failed lock.
Gdiplus::Bitmap* BitmapFromBits(const void* bits, int width, int height, Gdiplus::PixelFormat format);
// A bitmap decoded from encoded bytes (an undecodable one has size 0 x 0); null when no
// stream can be made or the picture claims more than kMaxDecodedPixels.
Gdiplus::Bitmap* BitmapFromBytes(const void* bytes, size_t count);

// Saves with the encoder of the path's extension and the quality parameter.
bool SaveBitmapWithQuality(Gdiplus::Bitmap* bitmap, const wchar_t* path, int quality);
bool SaveHBitmapWithQuality(HBITMAP bitmap, const wchar_t* path, int quality);

// Takes over the one reference handed in (released in every case); a caller that keeps the
// toolkit bitmap adds a reference first. Null for no bitmap, an empty one or a failed lock.
Gdiplus::Bitmap* GdiplusBitmapFromIBitmap(SOUI::IBitmap* bitmap);
// A new toolkit bitmap (one reference) with the GDI+ bitmap's pixels premultiplied; 0 x 0
// without pixels when they cannot be read; null without a bitmap or render factory.
SOUI::IBitmap* IBitmapFromGdiplus(Gdiplus::Bitmap* bitmap);
// Decoded as BitmapFromBytes, then as IBitmapFromGdiplus: undecodable bytes give a 0 x 0
// toolkit bitmap; null when the GDI+ bitmap cannot be made.
SOUI::IBitmap* IBitmapFromImageBytes(const void* bytes, size_t count);
// A new toolkit bitmap over width x height premultiplied ARGB pixels (rows without padding).
SOUI::IBitmap* IBitmapFromBits(const void* bits, int width, int height);
