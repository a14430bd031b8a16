#pragma once
// A GDI+ subset over QImage and QPainter: bitmaps with LockBits, a graphics object with
// anti-aliasing, texture brushes, ellipse fills, decoding from memory streams and encoders
// chosen by MIME type.
//
// Pixel layouts are GDI+'s: 32bpp formats are 0xAARRGGBB words (B, G, R, A in memory),
// 24bpp is B, G, R; rows are 4-byte aligned, top-down. A bitmap decoded from a stream reads
// only the picture's header when it is made (its size is known at once) and decodes the
// pixels on first use, so a caller can refuse a huge picture before it costs memory. There is
// no decoding size cap of its own, as in GDI+. GdiplusStartup/GdiplusShutdown are counted but
// not required: the objects work on any thread without them.

#include <memory>

#include "win/ole.h"
#include "win/types.h"

class QImage;

// Memory streams (the COM stream interface, reduced to what a memory stream needs).
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

struct IStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* data, ULONG count, ULONG* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG count, ULONG* written) = 0;
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;

 protected:
  ~IStream() = default;
};

// A growable memory stream. A given block's bytes are copied in as the stream's start; the
// stream never writes back into the block, and deleteOnRelease frees it with the stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, IStream** stream);

namespace Gdiplus {

typedef float REAL;
typedef DWORD ARGB;
typedef INT PixelFormat;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
};

#define PixelFormat24bppRGB 0x00021808
#define PixelFormat32bppRGB 0x00022009
#define PixelFormat32bppARGB 0x0026200A
#define PixelFormat32bppPARGB 0x000E200B

inline UINT GetPixelFormatSize(PixelFormat format) { return (static_cast<UINT>(format) >> 8) & 0xff; }

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x4 = 4,
  SmoothingModeAntiAlias8x8 = 5,
};

enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

enum EncoderParameterValueType { EncoderParameterValueTypeByte = 1, EncoderParameterValueTypeLong = 4 };

class Rect {
 public:
  Rect() = default;
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
  INT X = 0;
  INT Y = 0;
  INT Width = 0;
  INT Height = 0;
};

class BitmapData {
 public:
  UINT Width = 0;
  UINT Height = 0;
  INT Stride = 0;
  Gdiplus::PixelFormat PixelFormat = 0;
  void* Scan0 = nullptr;
  UINT_PTR Reserved = 0;
};

class Color {
 public:
  Color() = default;
  explicit Color(ARGB argb) : m_argb(argb) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb((DWORD(a) << 24) | (DWORD(r) << 16) | (DWORD(g) << 8) | b) {}
  BYTE GetA() const { return BYTE(m_argb >> 24); }
  BYTE GetR() const { return BYTE(m_argb >> 16); }
  BYTE GetG() const { return BYTE(m_argb >> 8); }
  BYTE GetB() const { return BYTE(m_argb); }
  ARGB GetValue() const { return m_argb; }

 private:
  ARGB m_argb = 0xFF000000;
};

struct GdiplusStartupInput {
  GdiplusStartupInput(void* debugEventCallback = nullptr, BOOL suppressBackgroundThread = FALSE,
                      BOOL suppressExternalCodecs = FALSE)
      : DebugEventCallback(debugEventCallback),
        SuppressBackgroundThread(suppressBackgroundThread),
        SuppressExternalCodecs(suppressExternalCodecs) {}
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};

struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Version 1 only; the token is non-zero.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Encoders: "image/bmp", "image/jpeg", "image/gif", "image/tiff", "image/png", each listed
// when it can write here. The texts live as long as the process; the size asked for is that
// of the array.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

// Quality 0 to 100, one long value; only the JPEG encoder uses it, the others ignore it.
extern const GUID EncoderQuality;

class Graphics;
class TextureBrush;

class Image {
 public:
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  // Writes the whole file or nothing (a failed save leaves no partial file under the name).
  Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* params = nullptr);
  Status GetLastStatus() const { return m_lastStatus; }

  struct Data;

 protected:
  Image();
  Status SetStatus(Status status) const;

  std::unique_ptr<Data> m_data;
  mutable Status m_lastStatus = Ok;

  friend class Graphics;
  friend class TextureBrush;
};

class Bitmap : public Image {
 public:
  // Zero-filled (transparent black). The four formats above; others fail with InvalidParameter.
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // Decodes the stream's content (from its start): the first frame of a PNG, JPEG, GIF, BMP,
  // TIFF, ICO... Undecodable bytes give a 0 x 0 bitmap with UnknownImageFormat.
  explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  // As GDI+: the pixels of a GDI bitmap without its alpha (32bppRGB); the palette is unused.
  Bitmap(HBITMAP bitmap, HPALETTE palette);

  static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);
  static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);

  // A locked area is converted to the asked format on lock and back on unlock (write mode).
  // One lock at a time (WrongState); the rectangle must lie inside the bitmap.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedData);
  Status UnlockBits(BitmapData* lockedData);
  Status GetPixel(INT x, INT y, Color* color);
};

class Brush {
 public:
  virtual ~Brush() = default;
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  Status GetLastStatus() const { return m_lastStatus; }

 protected:
  Brush() = default;
  Status m_lastStatus = Ok;
};

// The texture sits at the origin of the drawing, transformed by the brush's transform;
// WrapModeClamp paints nothing outside it.
class TextureBrush : public Brush {
 public:
  explicit TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
  ~TextureBrush() override;

  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ResetTransform();
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return m_wrapMode; }

  struct Data;

 private:
  std::unique_ptr<Data> m_data;
  WrapMode m_wrapMode;

  friend class Graphics;
};

class Graphics {
 public:
  // Draws into the image (a Bitmap) until the graphics object is deleted.
  explicit Graphics(Image* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  static Graphics* FromImage(Image* image);

  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const { return m_smoothing; }
  Status Clear(const Color& color);
  Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status FillEllipse(const Brush* brush, const Rect& rect);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  Status GetLastStatus() const { return m_lastStatus; }

  struct Data;

 private:
  Status Fail(Status status);

  std::unique_ptr<Data> m_data;
  SmoothingMode m_smoothing = SmoothingModeDefault;
  Status m_lastStatus = Ok;
};

}  // namespace Gdiplus

// --- Linux layer ---

// GDI bitmaps are images behind handles, kept by this area: a copy of the image (null for a
// null image); WinDeleteHBitmap frees the handle (FALSE for an unknown one).
HBITMAP WinCreateHBitmap(const QImage& image);
QImage WinHBitmapImage(HBITMAP bitmap);
BOOL WinDeleteHBitmap(HBITMAP bitmap);
