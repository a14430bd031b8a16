// GDI+ start-up, memory streams, bitmaps with LockBits, and GDI bitmap handles.

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "gdiplus_internal.h"
#include "win/clipboard.h"
#include "win/error.h"

namespace {

// A reference-counted stream over bytes it owns. It starts with one reference, which belongs to
// the creator, and the private destructor leaves Release as the way for outside code to end it.
class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    // The count was copied to a local because the member is gone after the delete.
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* data, ULONG count, ULONG* read) override {
    if (!data && count) return E_POINTER;
    // Seek and SetSize can leave the position past the end. Unsigned subtraction would then wrap
    // to a huge number, so that case counts as nothing available.
    const size_t available = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
    const size_t n = std::min<size_t>(count, available);
    if (n) std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
    if (read) *read = static_cast<ULONG>(n);
    // A short read is still a success: with 10 bytes, position 8 and count 4, two bytes are copied
    // and S_FALSE is returned.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG count, ULONG* written) override {
    if (!data && count) return E_POINTER;
    // Writing past the end grows the data, and a gap left by Seek is filled with zeros: 4 bytes,
    // position 6 and a write of 2 give 8 bytes, with bytes 4 and 5 zero.
    if (m_pos + count > m_bytes.size()) m_bytes.resize(m_pos + count);
    if (count) std::memcpy(m_bytes.data() + m_pos, data, count);
    m_pos += count;
    if (written) *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    long long base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<long long>(m_pos); break;
      case STREAM_SEEK_END: base = static_cast<long long>(m_bytes.size()); break;
      default: return E_INVALIDARG;
    }
    const long long target = base + move.QuadPart;
    // A target before the start is refused and the position stays put; one past the end is
    // accepted.
    if (target < 0) return E_INVALIDARG;
    m_pos = static_cast<size_t>(target);
    if (position) position->QuadPart = m_pos;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    // Shortens the data or extends it with zeros. The position is not moved, even if it now lies
    // past the end.
    m_bytes.resize(static_cast<size_t>(size.QuadPart));
    return S_OK;
  }

  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  ~MemoryStream() = default;

  std::atomic<ULONG> m_refs{1};
  std::vector<BYTE> m_bytes;
  size_t m_pos = 0;
};

// Counts from 1, because GdiplusStartup leaves zero in the token when it fails.
std::atomic<ULONG_PTR> g_nextToken{1};

std::mutex& HBitmapMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Images by handle, to be used with HBitmapMutex held. An entry stays until WinDeleteHBitmap
// removes it.
std::map<HBITMAP, QImage>& HBitmaps() {
  static auto* m = new std::map<HBITMAP, QImage>;
  return *m;
}

// The whole content of a stream, from its start; the stream's position is left at the end.
bool ReadWholeStream(IStream* stream, QByteArray* out) {
  // The layer's own stream is copied in one piece, then moved to its end to match what the
  // block-wise path does.
  if (auto* memory = dynamic_cast<MemoryStream*>(stream)) {
    const auto& bytes = memory->Bytes();
    *out = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    LARGE_INTEGER end{};
    memory->Seek(end, STREAM_SEEK_END, nullptr);
    return true;
  }
  LARGE_INTEGER start{};
  if (stream->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK) return false;
  char block[65536];
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(block, sizeof block, &read);
    // A short read may return S_FALSE, which is a success code, so testing for anything but S_OK
    // would reject the last block.
    if (FAILED(hr)) return false;
    out->append(block, read);
    // A block that is not full marks the end. Content of exactly 65536 bytes needs a second read,
    // which returns zero.
    if (read < sizeof block) return true;
  }
}

}  // namespace

// Copies the memory block instead of keeping it, so later changes to the block do not reach the
// stream. A null block gives an empty stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  std::vector<BYTE> bytes;
  if (global) {
    const SIZE_T size = GlobalSize(global);
    const void* data = GlobalLock(global);
    // Leaves before the free below, so after a failed lock the block still belongs to the caller.
    if (!data) return E_INVALIDARG;
    bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    GlobalUnlock(global);
    if (deleteOnRelease) GlobalFree(global);  // the stream holds its own copy
  }
  *stream = new MemoryStream(std::move(bytes));
  return S_OK;
}

HBITMAP WinCreateHBitmap(const QImage& image) {
  if (image.isNull()) return nullptr;
  static std::atomic<uintptr_t> next{0x7000};
  auto* h = reinterpret_cast<HBITMAP>(next.fetch_add(1));
  std::lock_guard<std::mutex> lock(HBitmapMutex());
  HBitmaps()[h] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return h;
}

// The result shares pixels by reference count and outlives the handle; an unknown handle gives a
// null image.
QImage WinHBitmapImage(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(HBitmapMutex());
  auto it = HBitmaps().find(bitmap);
  return it == HBitmaps().end() ? QImage() : it->second;
}

BOOL WinDeleteHBitmap(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(HBitmapMutex());
  if (!HBitmaps().erase(bitmap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace Gdiplus {

// Pairs formats by their byte layout in memory. PixelFormat24bppRGB stores blue first despite its
// name, hence BGR888. For other formats out is left unset, so check the result first.
bool QtFormatOf(PixelFormat format, QImage::Format* out) {
  switch (format) {
    case PixelFormat32bppARGB: *out = QImage::Format_ARGB32; return true;
    case PixelFormat32bppPARGB: *out = QImage::Format_ARGB32_Premultiplied; return true;
    case PixelFormat32bppRGB: *out = QImage::Format_RGB32; return true;
    case PixelFormat24bppRGB: *out = QImage::Format_BGR888; return true;
    default: return false;
  }
}

// Decodes on first need, since stream and file constructors read just the header. The flag is
// cleared before the attempt, so bad data is tried once: the first call gives UnknownImageFormat
// and later ones InvalidParameter, because the image is still null.
Status Image::Data::EnsurePixels() {
  if (!decodePending) return image.isNull() ? InvalidParameter : Ok;
  decodePending = false;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);  // GDI+ leaves the orientation tag to the caller
  reader.setAllocationLimit(0);    // callers with untrusted input check the size first
  QImage decoded = reader.read();
  // The buffer reads straight from these bytes, so they can be dropped only after the read.
  encoded.clear();
  if (decoded.isNull()) return UnknownImageFormat;
  if (decoded.hasAlphaChannel()) {
    // The pixel format is settled here by whether the decoded image has alpha, which is why
    // GetPixelFormat must decode first.
    image = decoded.convertToFormat(QImage::Format_ARGB32);
    format = PixelFormat32bppARGB;
  } else {
    image = decoded.convertToFormat(QImage::Format_RGB32);
    format = PixelFormat32bppRGB;
  }
  if (image.isNull()) return OutOfMemory;
  // The decoded size replaces the one taken from the header, so later bounds checks match the real
  // pixels.
  width = image.width();
  height = image.height();
  return Ok;
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token) return InvalidParameter;
  *token = 0;
  if (input && input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  if (output) *output = GdiplusStartupOutput{};
  *token = g_nextToken.fetch_add(1);
  return Ok;
}

// No state hangs on the token, so existing bitmaps are unaffected.
void GdiplusShutdown(ULONG_PTR token) { (void)token; }

Image::Image() : m_data(std::make_unique<Data>()) {}
Image::~Image() = default;

// Success does not overwrite the stored status, so an earlier failure remains visible after later
// calls succeed. The return value passes through, letting callers write return SetStatus(...).
Status Image::SetStatus(Status status) const {
  if (status != Ok) m_lastStatus = status;
  return status;
}

UINT Image::GetWidth() { return static_cast<UINT>(m_data->width); }
UINT Image::GetHeight() { return static_cast<UINT>(m_data->height); }

PixelFormat Image::GetPixelFormat() {
  m_data->EnsurePixels();
  return m_data->format;
}

namespace {

// Reads the header only: the size is known without decoding the pixels.
void StartPendingDecode(Image::Data* data, QByteArray bytes, Status* status) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  // An unreadable header yields a default QSize, which is invalid, so it fails the same test as an
  // empty picture.
  const QSize size = reader.canRead() ? reader.size() : QSize();
  if (!size.isValid() || size.isEmpty()) {
    *status = UnknownImageFormat;
    return;
  }
  // The buffer works on these bytes, so it is closed before they are moved away.
  buffer.close();
  data->width = size.width();
  data->height = size.height();
  data->encoded = std::move(bytes);
  data->decodePending = true;
}

}  // namespace

// Constructors cannot return a status, so a failure is left in m_lastStatus for the caller to
// check.
Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  QImage::Format qt;
  if (width <= 0 || height <= 0 || !QtFormatOf(format, &qt)) {
    m_lastStatus = InvalidParameter;
    return;
  }
  m_data->image = QImage(width, height, qt);
  if (m_data->image.isNull()) {
    m_lastStatus = OutOfMemory;
    return;
  }
  // QImage does not initialise its pixels. Zero is transparent in the alpha formats and black in
  // the others.
  m_data->image.fill(0);
  m_data->format = format;
  m_data->width = width;
  m_data->height = height;
}

Bitmap::Bitmap(IStream* stream, BOOL useEmbeddedColorManagement) {
  (void)useEmbeddedColorManagement;
  QByteArray bytes;
  if (!stream || !ReadWholeStream(stream, &bytes)) {
    m_lastStatus = InvalidParameter;
    return;
  }
  StartPendingDecode(m_data.get(), std::move(bytes), &m_lastStatus);
}

Bitmap::Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
  (void)useEmbeddedColorManagement;
  if (!filename) {
    m_lastStatus = InvalidParameter;
    return;
  }
  QFile file(QString::fromWCharArray(filename));
  if (!file.open(QIODevice::ReadOnly)) {
    m_lastStatus = FileNotFound;
    return;
  }
  StartPendingDecode(m_data.get(), file.readAll(), &m_lastStatus);
}

Bitmap::Bitmap(HBITMAP bitmap, HPALETTE palette) {
  (void)palette;
  const QImage image = WinHBitmapImage(bitmap);
  if (image.isNull()) {
    m_lastStatus = InvalidParameter;
    return;
  }
  // The result is a 32-bit image without alpha, even if the handle's image had some.
  m_data->image = image.convertToFormat(QImage::Format_RGB32);
  m_data->format = PixelFormat32bppRGB;
  m_data->width = image.width();
  m_data->height = image.height();
}

// The caller owns the result. A bad handle still gives an object, with the failure in its status,
// not a null pointer.
Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE palette) { return new Bitmap(bitmap, palette); }

Bitmap* Bitmap::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return new Bitmap(stream, useEmbeddedColorManagement);
}

namespace {

bool InsideBitmap(const Rect& r, int width, int height) {
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0) return false;
  // The sums are taken in 64 bits, since X near the int limit plus Width would overflow. Touching
  // the edge is allowed: X 90 and Width 10 fit a width of 100.
  return static_cast<long long>(r.X) + r.Width <= width && static_cast<long long>(r.Y) + r.Height <= height;
}

// Row i of a caller's buffer; the stride may be negative (bottom-up rows).
BYTE* UserRow(void* scan0, INT stride, int row) {
  // Computed in ptrdiff_t, so a stride of -400 puts row 2 at 800 bytes before scan0.
  return static_cast<BYTE*>(scan0) + static_cast<ptrdiff_t>(stride) * row;
}

}  // namespace

// Hands out a converted copy of the rectangle, not the bitmap's own pixels. Changes reach the
// bitmap when UnlockBits copies them back, and just for a lock that asked for writing. One lock
// can be held at a time.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedData) {
  if (!lockedData || !(flags & (ImageLockModeRead | ImageLockModeWrite))) return SetStatus(InvalidParameter);
  Data& d = *m_data;
  if (const Status s = d.EnsurePixels(); s != Ok) return SetStatus(s);
  if (d.locked) return SetStatus(WrongState);
  const Rect r = rect ? *rect : Rect(0, 0, d.width, d.height);
  QImage::Format qt;
  if (!InsideBitmap(r, d.width, d.height) || !QtFormatOf(format, &qt)) return SetStatus(InvalidParameter);

  // Bytes of real pixels in a row, without padding: 3 pixels at 24 bits need 9, though a QImage
  // row takes 12.
  const size_t rowBytes = static_cast<size_t>(r.Width) * (GetPixelFormatSize(format) / 8);
  const bool userBuffer = (flags & ImageLockModeUserInputBuf) != 0;
  // The absolute value is used because bottom-up buffers have a negative stride.
  if (userBuffer && (!lockedData->Scan0 || static_cast<size_t>(std::abs(lockedData->Stride)) < rowBytes)) {
    return SetStatus(InvalidParameter);
  }

  QImage area = d.image.copy(r.X, r.Y, r.Width, r.Height).convertToFormat(qt);
  if (area.isNull()) return SetStatus(OutOfMemory);
  if (userBuffer) {
    if (flags & ImageLockModeRead) {
      // Copied row by row because the two strides may differ. A write-only lock leaves the
      // caller's buffer as it was.
      for (int y = 0; y < r.Height; ++y) std::memcpy(UserRow(lockedData->Scan0, lockedData->Stride, y), area.constScanLine(y), rowBytes);
    }
    d.lockBuffer = QImage();
  } else {
    d.lockBuffer = area;
    // Points into lockBuffer, so that image must stay untouched until UnlockBits clears it, after
    // which the pointer is dead.
    lockedData->Scan0 = d.lockBuffer.bits();
    lockedData->Stride = static_cast<INT>(d.lockBuffer.bytesPerLine());
  }
  lockedData->Width = static_cast<UINT>(r.Width);
  lockedData->Height = static_cast<UINT>(r.Height);
  lockedData->PixelFormat = format;
  lockedData->Reserved = flags;
  // Set after the last failure return, so a failed LockBits leaves the bitmap unlocked.
  d.locked = true;
  d.lockRect = r;
  d.lockFlags = flags;
  d.lockFormat = format;
  return Ok;
}

Status Bitmap::UnlockBits(BitmapData* lockedData) {
  Data& d = *m_data;
  if (!lockedData) return SetStatus(InvalidParameter);
  if (!d.locked) return SetStatus(WrongState);
  // Cleared before the pixels are written back, so the lock also ends when memory runs out below.
  d.locked = false;
  if (d.lockFlags & ImageLockModeWrite) {
    const Rect& r = d.lockRect;
    QImage::Format qt;
    // The result needs no test, as LockBits accepted this same format.
    QtFormatOf(d.lockFormat, &qt);
    QImage written(r.Width, r.Height, qt);
    if (written.isNull()) {
      d.lockBuffer = QImage();
      return SetStatus(OutOfMemory);
    }
    const size_t rowBytes = static_cast<size_t>(r.Width) * (GetPixelFormatSize(d.lockFormat) / 8);
    for (int y = 0; y < r.Height; ++y) {
      // For a caller's buffer the address and stride come from the structure passed now, so it
      // must still describe the buffer that was locked.
      const BYTE* src = (d.lockFlags & ImageLockModeUserInputBuf) ? UserRow(lockedData->Scan0, lockedData->Stride, y)
                                                                  : d.lockBuffer.constScanLine(y);
      std::memcpy(written.scanLine(y), src, rowBytes);
    }
    // Back to the bitmap's own format, so the rows below can be copied as raw bytes.
    const QImage converted = written.convertToFormat(d.image.format());
    const size_t targetRow = static_cast<size_t>(r.Width) * (converted.depth() / 8);
    for (int y = 0; y < r.Height; ++y) {
      // Only the locked part of each row is replaced: at 32 bits, X 5 and Width 10 write 40 bytes
      // from byte 20 on.
      std::memcpy(d.image.scanLine(r.Y + y) + static_cast<size_t>(r.X) * (converted.depth() / 8),
                  converted.constScanLine(y), targetRow);
    }
  }
  d.lockBuffer = QImage();
  return Ok;
}

// Reads the bitmap itself and does not look at the lock, so changes made under a lock show up
// after UnlockBits. The first call on a stream or file bitmap may decode it.
Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (!color) return SetStatus(InvalidParameter);
  Data& d = *m_data;
  if (const Status s = d.EnsurePixels(); s != Ok) return SetStatus(s);
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return SetStatus(InvalidParameter);
  *color = Color(static_cast<ARGB>(d.image.pixel(x, y)));
  return Ok;
}

}  // namespace Gdiplus
