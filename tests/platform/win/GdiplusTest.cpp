/*
 * Drives the GDI+ bitmap, stream, encoder, brush and graphics calls and checks the results pixel
 * by pixel. Most tests write known ARGB values through a write lock, run one operation, and read
 * back through GetPixel, a second lock or Qt's image readers. Saving needs an encoder CLSID, which
 * FindEncoder looks up by MIME type first, and saved files go into a temporary directory local to
 * the test. Written pixels count as stored only after UnlockBits, so each write lock is closed
 * before the bitmap is saved, painted or read.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/QtApp.h"
#include "support/TempDir.h"
#include "win/gdiplus.h"
#include "win/windows.h"

using namespace Gdiplus;

namespace {

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }
};

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Puts the bytes into a new memory stream. TRUE ties the memory block to the stream, so it is
// freed with the last reference. The caller receives that one reference and must call Release.
IStream* StreamOver(const QByteArray& bytes) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_EQ(stream->Write(bytes.constData(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
  // The position is left behind the last byte written, so whoever decodes from this stream cannot
  // count on it standing at the start.
  return stream;
}

// Asks for the sizes first, then fetches the whole encoder table into one buffer. The match is
// exact and case-sensitive, and on failure clsid is left as it was.
bool FindEncoder(const wchar_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (GetImageEncodersSize(&count, &size) != Ok || count == 0) return false;
  // The reported size is in bytes and covers the whole buffer, so it is used as it is and not
  // computed from count.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GetImageEncoders(count, size, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wcscmp(codecs[i].MimeType, mime) == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// A w x h 32bppARGB bitmap filled with one colour through a write lock.
std::unique_ptr<Bitmap> Filled(int w, int h, ARGB colour) {
  auto bitmap = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  BitmapData data;
  Rect all(0, 0, w, h);
  EXPECT_EQ(bitmap->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  for (int y = 0; y < h; ++y) {
    // Stride counts bytes, so the row offset is added to a BYTE pointer before the cast; adding it
    // to an ARGB pointer would step four times too far.
    auto* row = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < w; ++x) row[x] = colour;
  }
  EXPECT_EQ(bitmap->UnlockBits(&data), Ok);
  return bitmap;
}

ARGB PixelAt(Bitmap& bitmap, int x, int y) {
  Color c;
  EXPECT_EQ(bitmap.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

TEST_F(GdiplusTest, NewBitmapIsTransparentAndRejectsUnknownFormats) {
  Bitmap bitmap(4, 3);
  EXPECT_EQ(bitmap.GetLastStatus(), Ok);
  EXPECT_EQ(bitmap.GetWidth(), 4u);
  EXPECT_EQ(bitmap.GetHeight(), 3u);
  EXPECT_EQ(bitmap.GetPixelFormat(), PixelFormat32bppARGB);
  EXPECT_EQ(PixelAt(bitmap, 3, 2), 0u);

  Bitmap indexed(4, 3, 0x00030803);  // 8bpp indexed: not kept here
  EXPECT_EQ(indexed.GetLastStatus(), InvalidParameter);
  Bitmap empty(0, 3);
  EXPECT_EQ(empty.GetLastStatus(), InvalidParameter);
}

TEST_F(GdiplusTest, LockConvertsBetweenFormatsInGdiplusLayout) {
  // One half-transparent red pixel, written straight, read back in each format.
  struct Case {
    PixelFormat format;
    std::vector<BYTE> bytes;  // memory order of the first pixel
  };
  // The bytes run blue, green, red, alpha, because 0x80FF0000 is stored low byte first as 00 00 FF
  // 80. Premultiplying scales red to 0xFF * 0x80 / 0xFF = 0x80. The 32bpp format without alpha is
  // expected to carry 0xFF in its spare byte.
  const Case cases[] = {
      {PixelFormat32bppARGB, {0x00, 0x00, 0xFF, 0x80}},
      {PixelFormat32bppPARGB, {0x00, 0x00, 0x80, 0x80}},
      {PixelFormat32bppRGB, {0x00, 0x00, 0xFF, 0xFF}},
      {PixelFormat24bppRGB, {0x00, 0x00, 0xFF}},
  };
  auto bitmap = Filled(5, 2, 0x80FF0000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    BitmapData data;
    ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, c.format, &data), Ok);
    EXPECT_EQ(data.Width, 5u);
    EXPECT_EQ(data.Height, 2u);
    EXPECT_EQ(data.PixelFormat, c.format);
    // Rows are padded to four bytes: five 24bpp pixels take 15 bytes, so that stride must be at
    // least 16.
    EXPECT_EQ(data.Stride % 4, 0);
    EXPECT_GE(data.Stride, static_cast<INT>(5 * c.bytes.size()));
    // Checking the start of the second row rather than the first also proves that the reported
    // stride leads to real pixel data.
    const BYTE* second = static_cast<const BYTE*>(data.Scan0) + data.Stride;
    EXPECT_EQ(std::vector<BYTE>(second, second + c.bytes.size()), c.bytes);
    EXPECT_EQ(bitmap->UnlockBits(&data), Ok);
  }
}

TEST_F(GdiplusTest, WriteLockOfPartStoresOnlyThatPart) {
  auto bitmap = Filled(4, 4, 0xFF000000);
  BitmapData data;
  Rect part(1, 2, 2, 1);
  ASSERT_EQ(bitmap->LockBits(&part, ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
  // Scan0 points at the corner of the locked part, not of the bitmap, so row[0] is pixel (1, 2)
  // and row[1] is pixel (2, 2).
  auto* row = static_cast<ARGB*>(data.Scan0);
  row[0] = 0x80800000;  // premultiplied half red
  row[1] = 0xFF00FF00;
  ASSERT_EQ(bitmap->UnlockBits(&data), Ok);
  EXPECT_EQ(PixelAt(*bitmap, 1, 2) >> 24, 0x80u);
  // Undoing the premultiplication gives 0x80 * 255 / 0x80 = 255 for red; the tolerance of 1 allows
  // for rounding.
  EXPECT_NEAR(static_cast<int>((PixelAt(*bitmap, 1, 2) >> 16) & 0xFF), 0xFF, 1);
  EXPECT_EQ(PixelAt(*bitmap, 2, 2), 0xFF00FF00u);
  // The left neighbour and the pixel above the locked part must still hold the original black.
  EXPECT_EQ(PixelAt(*bitmap, 0, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(*bitmap, 1, 1), 0xFF000000u);
}

TEST_F(GdiplusTest, LockRefusesBadRectanglesAndSecondLocks) {
  Bitmap bitmap(4, 4);
  BitmapData data;
  // In a 4 x 4 bitmap these fail in turn by starting left of the edge, by reaching column 3 + 2 =
  // 5, by having no width, and by reaching row 2 + 3 = 5.
  const Rect bad[] = {Rect(-1, 0, 2, 2), Rect(3, 0, 2, 2), Rect(0, 0, 0, 1), Rect(0, 2, 1, 3)};
  for (const Rect& r : bad) EXPECT_EQ(bitmap.LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
  EXPECT_EQ(bitmap.LockBits(nullptr, 0, PixelFormat32bppARGB, &data), InvalidParameter);
  // WrongState shows that none of the refused calls above left the bitmap locked.
  EXPECT_EQ(bitmap.UnlockBits(&data), WrongState);
  ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  BitmapData second;
  EXPECT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &second), WrongState);
  // The refused second lock must not disturb the first, which still unlocks normally.
  EXPECT_EQ(bitmap.UnlockBits(&data), Ok);
}

TEST_F(GdiplusTest, UserBufferWithBottomUpStrideIsHonoured) {
  auto bitmap = Filled(2, 3, 0xFF0000FF);
  std::vector<ARGB> rows(3 * 4, 0);  // 4-pixel stride, rows stored bottom-up
  BitmapData data;
  // The stride of -16 bytes is four ARGB pixels backwards. Scan0 is the top image row at index 8,
  // so image row y starts at index 8 - 4 * y and the last row, y = 2, at index 0.
  data.Stride = -16;
  data.Scan0 = rows.data() + 2 * 4;
  // With the user-buffer flag the lock uses the Stride and Scan0 set above instead of supplying
  // its own. Reading fills the caller's rows at once, and writing copies them back at UnlockBits.
  ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead | ImageLockModeWrite | ImageLockModeUserInputBuf,
                             PixelFormat32bppARGB, &data),
            Ok);
  EXPECT_EQ(rows[8], 0xFF0000FFu);
  EXPECT_EQ(rows[2], 0u);  // padding untouched
  rows[0] = 0xFFFF0000;  // last image row, first pixel
  ASSERT_EQ(bitmap->UnlockBits(&data), Ok);
  EXPECT_EQ(PixelAt(*bitmap, 0, 2), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(*bitmap, 0, 0), 0xFF0000FFu);
}

TEST_F(GdiplusTest, StreamBitmapKnowsItsSizeAndDecodesOnUse) {
  QImage source(7, 5, QImage::Format_ARGB32);
  source.fill(QColor(10, 20, 30, 128));
  IStream* stream = StreamOver(Encode(source, "PNG"));
  Bitmap bitmap(stream);
  // The test gives up its reference before any pixel is read, so the bitmap must have kept what it
  // needs for decoding.
  stream->Release();
  EXPECT_EQ(bitmap.GetLastStatus(), Ok);
  EXPECT_EQ(bitmap.GetWidth(), 7u);
  EXPECT_EQ(bitmap.GetHeight(), 5u);
  // The colour (10, 20, 30) with alpha 128 is 0x80, 0x0A, 0x14, 0x1E in ARGB order.
  EXPECT_EQ(PixelAt(bitmap, 6, 4), 0x800A141Eu);
  EXPECT_EQ(bitmap.GetPixelFormat(), PixelFormat32bppARGB);
}

TEST_F(GdiplusTest, UndecodableStreamGivesEmptyBitmap) {
  IStream* stream = StreamOver(QByteArray("this is not a picture at all"));
  std::unique_ptr<Bitmap> bitmap(Bitmap::FromStream(stream));
  stream->Release();
  // FromStream still returns an object for bad data; the failure is reported through its status,
  // so callers must check that and not just the pointer.
  EXPECT_EQ(bitmap->GetLastStatus(), UnknownImageFormat);
  EXPECT_EQ(bitmap->GetWidth(), 0u);
  BitmapData data;
  EXPECT_NE(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
}

TEST_F(GdiplusTest, MemoryStreamReadsWritesAndSeeks) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(stream->Write("abcdef", 6, nullptr), S_OK);
  LARGE_INTEGER to{};
  to.QuadPart = 2;
  ULARGE_INTEGER pos{};
  ASSERT_EQ(stream->Seek(to, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 2u);
  char buf[8] = {};
  ULONG read = 0;
  // Four bytes remain after position 2, so a request for eight delivers "cdef" and reports
  // S_FALSE. The zeroed buffer supplies the terminator for the string comparison.
  EXPECT_EQ(stream->Read(buf, 8, &read), S_FALSE);  // short read at the end
  EXPECT_EQ(read, 4u);
  EXPECT_STREQ(buf, "cdef");
  to.QuadPart = -10;
  // The read left the position at 6, so moving by -10 would land before the start at -4 and has to
  // be refused.
  EXPECT_NE(stream->Seek(to, STREAM_SEEK_CUR, nullptr), S_OK);
  EXPECT_EQ(stream->Release(), 0u);
}

TEST_F(GdiplusTest, EncodersAreFoundByMimeType) {
  for (const wchar_t* mime : {L"image/bmp", L"image/jpeg", L"image/gif", L"image/tiff", L"image/png"}) {
    CLSID clsid{};
    EXPECT_TRUE(FindEncoder(mime, &clsid)) << qpxtest::Narrow(mime);
  }
  CLSID clsid{};
  // Near misses must not match: one lacks the final letter and the other differs only in case.
  EXPECT_FALSE(FindEncoder(L"image/tif", &clsid));
  EXPECT_FALSE(FindEncoder(L"image/PNG", &clsid));
}

TEST_F(GdiplusTest, SaveWritesEveryFormatReadableAtItsSize) {
  struct Case {
    const wchar_t* mime;
    const char* name;
    const char* qtFormat;
  };
  const Case cases[] = {
      {L"image/bmp", "a.bmp", "bmp"}, {L"image/jpeg", "a.jpg", "jpeg"}, {L"image/gif", "a.gif", "gif"},
      {L"image/tiff", "a.tif", "tiff"}, {L"image/png", "a.png", "png"},
  };
  qpxtest::TempDir dir;
  // A single flat colour has no edges for a lossy format to smear, so one probe in the middle with
  // a tolerance of 4 is enough for all five formats.
  auto bitmap = Filled(33, 17, 0xFF2060A0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLSID clsid{};
    ASSERT_TRUE(FindEncoder(c.mime, &clsid));
    ASSERT_EQ(bitmap->Save(dir.WFile(c.name).c_str(), &clsid), Ok);
    QImageReader reader(QString::fromStdString(dir.File(c.name)));
    EXPECT_EQ(reader.format(), QByteArray(c.qtFormat));
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(33, 17));
    const QColor px = back.pixelColor(16, 8);
    EXPECT_NEAR(px.red(), 0x20, 4);
    EXPECT_NEAR(px.green(), 0x60, 4);
    EXPECT_NEAR(px.blue(), 0xA0, 4);
  }
}

TEST_F(GdiplusTest, GifKeepsExactColoursTransparencyAndDecodesManyColours) {
  qpxtest::TempDir dir;
  CLSID gif{};
  ASSERT_TRUE(FindEncoder(L"image/gif", &gif));

  Bitmap few(3, 1);
  BitmapData data;
  ASSERT_EQ(few.LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  auto* row = static_cast<ARGB*>(data.Scan0);
  // Three pixels fit easily into a GIF palette, so the two opaque colours must come back bit for
  // bit. The middle one tests transparency, which GIF stores as a single palette entry.
  row[0] = 0xFF123456;
  row[1] = 0x00000000;
  row[2] = 0xFFFEDCBA;
  ASSERT_EQ(few.UnlockBits(&data), Ok);
  ASSERT_EQ(few.Save(dir.WFile("few.gif").c_str(), &gif), Ok);
  const QImage back(QString::fromStdString(dir.File("few.gif")));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(qAlpha(back.pixel(1, 0)), 0);
  EXPECT_EQ(back.pixel(2, 0), 0xFFFEDCBAu);

  // A gradient with far more than 256 colours, large enough to fill and reset the code table.
  Bitmap many(300, 200);
  ASSERT_EQ(many.LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  for (int y = 0; y < 200; ++y) {
    auto* r = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
    // Red runs from 0 to 255 across the columns, as 299 * 255 / 299 = 255, and green does the same
    // down the rows. Blue wraps at 256, which multiplies the number of distinct colours.
    for (int x = 0; x < 300; ++x) r[x] = 0xFF000000u | (ARGB(x * 255 / 299) << 16) | (ARGB(y * 255 / 199) << 8) | ARGB((x * y) & 0xFF);
  }
  ASSERT_EQ(many.UnlockBits(&data), Ok);
  ASSERT_EQ(many.Save(dir.WFile("many.gif").c_str(), &gif), Ok);
  QImageReader reader(QString::fromStdString(dir.File("many.gif")));
  const QImage decoded = reader.read();
  ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(decoded.size(), QSize(300, 200));
  // Cube steps of 51 with dithering: each channel within one step.
  EXPECT_NEAR(qRed(decoded.pixel(299, 100)), 255, 51);
  EXPECT_NEAR(qGreen(decoded.pixel(10, 199)), 255, 51);
  EXPECT_NEAR(qRed(decoded.pixel(0, 0)), 0, 51);
}

TEST_F(GdiplusTest, JpegQualityChangesTheFileAndOutOfRangeIsRefused) {
  qpxtest::TempDir dir;
  CLSID jpeg{};
  ASSERT_TRUE(FindEncoder(L"image/jpeg", &jpeg));
  Bitmap noisy(64, 64);
  BitmapData data;
  ASSERT_EQ(noisy.LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  for (int y = 0; y < 64; ++y) {
    auto* r = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
    // The unsigned constant makes the product wrap modulo 2^32, and the shift keeps its upper 24
    // bits as colour. The resulting noise compresses badly, so the quality setting shows clearly
    // in the file size.
    for (int x = 0; x < 64; ++x) r[x] = 0xFF000000u | ARGB((x * 37 + y * 91) * 2654435761u >> 8 & 0xFFFFFF);
  }
  ASSERT_EQ(noisy.UnlockBits(&data), Ok);

  auto saveAt = [&](ULONG quality, const char* name) {
    EncoderParameters params{};
    params.Count = 1;
    params.Parameter[0].Guid = EncoderQuality;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // Value points at the lambda's own parameter, which is enough because it is needed only while
    // Save runs.
    params.Parameter[0].Value = &quality;
    return noisy.Save(dir.WFile(name).c_str(), &jpeg, &params);
  };
  ASSERT_EQ(saveAt(10, "low.jpg"), Ok);
  ASSERT_EQ(saveAt(95, "high.jpg"), Ok);
  EXPECT_LT(qpxtest::ReadFileBytes(dir.File("low.jpg")).size(), qpxtest::ReadFileBytes(dir.File("high.jpg")).size());
  EXPECT_EQ(saveAt(101, "bad.jpg"), InvalidParameter);
  // A refused quality must not leave a file behind, not even an empty one.
  EXPECT_FALSE(qpxtest::FileExists(dir.File("bad.jpg")));
}

TEST_F(GdiplusTest, SaveFailsWithoutEncoderOrFolderAndLeavesNoFile) {
  qpxtest::TempDir dir;
  Bitmap bitmap(2, 2);
  CLSID unknown{};
  EXPECT_NE(bitmap.Save(dir.WFile("x.png").c_str(), &unknown), Ok);
  CLSID png{};
  ASSERT_TRUE(FindEncoder(L"image/png", &png));
  // The folder "missing" was never created, so a valid encoder still has nowhere to write.
  EXPECT_NE(bitmap.Save(dir.WFile("missing/x.png").c_str(), &png), Ok);
  EXPECT_FALSE(qpxtest::FileExists(dir.File("x.png")));
}

TEST_F(GdiplusTest, TextureBrushWrapModesDecideWhatLiesOutsideTheTexture) {
  // A 10 x 10 texture, left half red and right half blue, scaled to 20 x 20, painted into a
  // 40 x 40 ellipse. Probes: inside the texture, right of it (tile or mirror), and outside
  // the ellipse.
  Bitmap texture(10, 10);
  BitmapData data;
  ASSERT_EQ(texture.LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  for (int y = 0; y < 10; ++y) {
    auto* r = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < 10; ++x) r[x] = x < 5 ? 0xFFFF0000 : 0xFF0000FF;
  }
  ASSERT_EQ(texture.UnlockBits(&data), Ok);

  struct Case {
    WrapMode mode;
    ARGB inside;       // (12, 15): right half of the texture
    ARGB beyondRight;  // (22, 15): just right of the texture
  };
  // Halving the probe gives the texture column. Target x = 12 is column 6, which is blue. Target x
  // = 22 is column 11: tiling maps it to column 1, red; mirroring maps it to column 8, blue;
  // clamping paints nothing.
  const Case cases[] = {
      {WrapModeTile, 0xFF0000FF, 0xFFFF0000},
      {WrapModeTileFlipX, 0xFF0000FF, 0xFF0000FF},
      {WrapModeClamp, 0xFF0000FF, 0x00000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Bitmap target(40, 40);
    TextureBrush brush(&texture, c.mode);
    ASSERT_EQ(brush.ScaleTransform(2.0f, 2.0f), Ok);
    Graphics g(&target);
    ASSERT_EQ(g.FillEllipse(&brush, 0, 0, 40, 40), Ok);
    EXPECT_EQ(PixelAt(target, 12, 15), c.inside);
    EXPECT_EQ(PixelAt(target, 22, 15), c.beyondRight);
    // The corner pixel lies about 26 from the centre (20, 20), beyond the radius of 20, so it
    // stays transparent in every mode.
    EXPECT_EQ(PixelAt(target, 1, 1), 0u);
  }
}

TEST_F(GdiplusTest, AntiAliasingSoftensTheEllipseEdge) {
  auto texture = Filled(50, 50, 0xFFFFFFFF);
  // Counts pixels whose alpha is neither 0 nor 255. The texture is opaque and as large as the
  // target, so partial alpha can only come from coverage at the ellipse edge.
  auto edgeAlphas = [&](SmoothingMode mode) {
    Bitmap target(50, 50);
    TextureBrush brush(texture.get(), WrapModeClamp);
    Graphics g(&target);
    EXPECT_EQ(g.SetSmoothingMode(mode), Ok);
    EXPECT_EQ(g.FillEllipse(&brush, 0, 0, 50, 50), Ok);
    int partial = 0;
    for (int x = 0; x < 50; ++x) {
      for (int y = 0; y < 50; ++y) {
        const ARGB a = PixelAt(target, x, y) >> 24;
        if (a != 0 && a != 255) ++partial;
      }
    }
    return partial;
  };
  EXPECT_EQ(edgeAlphas(SmoothingModeNone), 0);
  // The outline is about 157 pixels long (pi * 50), so 20 is a loose lower bound that does not
  // depend on the exact smoothing method.
  EXPECT_GT(edgeAlphas(SmoothingModeAntiAlias), 20);
}

TEST_F(GdiplusTest, FromHBitmapDropsAlpha) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(QColor(200, 100, 50, 10));
  HBITMAP handle = WinCreateHBitmap(image);
  ASSERT_NE(handle, nullptr);
  std::unique_ptr<Bitmap> bitmap(Bitmap::FromHBITMAP(handle, nullptr));
  EXPECT_EQ(bitmap->GetLastStatus(), Ok);
  EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppRGB);
  EXPECT_EQ(bitmap->GetWidth(), 3u);
  // The source alpha was 10, yet the pixel must read as opaque because the bitmap's format has no
  // alpha channel.
  EXPECT_EQ(PixelAt(*bitmap, 2, 1) >> 24, 0xFFu);
  EXPECT_TRUE(WinDeleteHBitmap(handle));
  EXPECT_FALSE(WinDeleteHBitmap(handle));
  std::unique_ptr<Bitmap> stale(Bitmap::FromHBITMAP(handle, nullptr));
  // A deleted handle still yields an object, with the error in its status.
  EXPECT_EQ(stale->GetLastStatus(), InvalidParameter);
}

TEST_F(GdiplusTest, StartupChecksTheVersion) {
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_NE(token, 0u);
  GdiplusShutdown(token);
  // The default input was accepted above, so the version is the only thing that can cause this
  // refusal.
  input.GdiplusVersion = 3;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
}

}  // namespace
