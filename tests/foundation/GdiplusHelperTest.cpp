/*
 * Checks the helpers that turn encoded bytes, raw pixels, bitmap handles and toolkit bitmaps into
 * GDI+ bitmaps and back, and the saving of bitmaps by file extension. Pictures are made in memory,
 * passed through a helper and compared pixel by pixel, mostly at one telling position. Two rules
 * run through the tests: toolkit pixels are premultiplied while GDI+ pixels are straight, and
 * GdiplusBitmapFromIBitmap uses up the reference it is given. The fixture builds the Qt
 * application first and the toolkit application after it, since toolkit bitmaps come from the
 * latter's render factory.
 */
#include "foundation/GdiplusHelper.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soui/SApplication.h"
#include "soui/SComponents.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

using namespace Gdiplus;

namespace {

// The helpers create toolkit bitmaps through the application's render factory.
class GdiplusHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtApp();
    SOUI::SAutoRefPtr<SOUI::IRenderFactory> render;
    // Attach takes over the reference that the create call returned and adds none, so the factory
    // is not leaked.
    render.Attach(SOUI::CreateQtRenderFactory());
    m_app = std::make_unique<SOUI::SApplication>(render, nullptr, L"GdiplusHelperTestHost");
  }
  void TearDown() override { m_app.reset(); }

  std::unique_ptr<SOUI::SApplication> m_app;
};

// Returns the finished file contents. The buffer writes straight into the byte array, so no
// temporary file is needed.
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The CRC-32 that PNG asks for, worked out bit by bit. The mask 0 - (crc & 1) is all ones when the
// low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
uint32_t Crc32(const QByteArray& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG that claims a size; its pixels are missing.
QByteArray PngHeaderClaiming(uint32_t width, uint32_t height) {
  // PNG stores its numbers with the high byte first: 10000 becomes 00 00 27 10.
  auto be32 = [](uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
  };
  // Width, height and five more bytes make the 13 data bytes announced below. Bit depth 8 and
  // colour type 6 mean RGB with alpha.
  QByteArray chunk = "IHDR" + be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
  // The reader reads on to the first data chunk before it knows the size.
  const QByteArray data = "IDAT" + QByteArray("\x78\x9c", 2);
  // In each chunk the length counts the data alone, while the checksum covers the type name as
  // well. A wrong checksum could get the header refused for that reason and hide the size limit
  // under test.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(Crc32(chunk)) + be32(2) + data +
         be32(Crc32(data));
}

ARGB PixelAt(Bitmap& bitmap, int x, int y) {
  Color c;
  EXPECT_EQ(bitmap.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

// Hands out a new reference that the caller must release or pass to a function that does.
SOUI::IBitmap* ToolkitBitmap(int w, int h, uint32_t premultiplied) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, premultiplied);
  return IBitmapFromBits(pixels.data(), w, h);
}

TEST_F(GdiplusHelperTest, MimeTypeFollowsTheExtension) {
  const std::wstring long43(43, L'x');
  struct Case {
    std::wstring path;
    bool ok;
    std::wstring mime;
  };
  // The last dot counts, and a dot in a folder name does not. Of the spellings here, lower-case
  // jpg becomes jpeg, while JPG and tif are copied as they stand, so the result need not be a type
  // that has an encoder.
  const Case cases[] = {
      {L"/pic/noext", false, L""},
      {L"/pic/x.jpeg", true, L"image/jpeg"},
      {L"/pic/x.jpg", true, L"image/jpeg"},
      {L"/pic/x.JPG", true, L"image/JPG"},
      {L"/pic/x.tif", true, L"image/tif"},
      {L"/pic/a.b.png", true, L"image/png"},
      {L"/pic.d/noext", false, L""},
      {L"/pic/a." + long43, true, L"image/" + long43},  // 49 characters and the terminator
      {L"/pic/a." + long43 + L"x", false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.path));
    wchar_t mime[50] = L"unchanged";
    EXPECT_EQ(MimeTypeOfPath(c.path.c_str(), mime), c.ok);
    // The buffer is compared on success alone; after a failure its contents are not relied on.
    if (c.ok) EXPECT_EQ(std::wstring(mime), c.mime);
  }
}

TEST_F(GdiplusHelperTest, EncoderIsFoundOnlyForExactMimeType) {
  CLSID clsid{};
  EXPECT_TRUE(GetEncoderClsid(L"image/png", &clsid));
  EXPECT_TRUE(GetEncoderClsid(L"image/jpeg", &clsid));
  // The encoder is registered as image/tiff and the comparison respects case. Types that
  // MimeTypeOfPath builds from ".tif" or ".JPG" therefore find nothing.
  EXPECT_FALSE(GetEncoderClsid(L"image/tif", &clsid));
  EXPECT_FALSE(GetEncoderClsid(L"image/JPG", &clsid));
}

TEST_F(GdiplusHelperTest, SaveUsesTheEncoderOfTheExtension) {
  qpxtest::TempDir dir;
  std::unique_ptr<Bitmap> bitmap(new Bitmap(8, 6));
  struct Case {
    const char* name;
    bool written;
    const char* format;
  };
  const Case cases[] = {
      {"a.png", true, "png"}, {"a.jpg", true, "jpeg"}, {"a.tiff", true, "tiff"},
      {"a.tif", false, nullptr},  // no encoder has "image/tif"
      {"a.JPG", false, nullptr}, {"noext", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SaveBitmapWithQuality(bitmap.get(), dir.WFile(c.name).c_str(), 80), c.written);
    // A name without an encoder must not leave an empty file behind either.
    EXPECT_EQ(qpxtest::FileExists(dir.File(c.name)), c.written);
    if (c.written) EXPECT_EQ(QImageReader(QString::fromStdString(dir.File(c.name))).format(), QByteArray(c.format));
  }
  EXPECT_FALSE(SaveBitmapWithQuality(nullptr, dir.WFile("b.png").c_str(), 80));
}

TEST_F(GdiplusHelperTest, SaveHBitmapWritesTheHandlesPixels) {
  qpxtest::TempDir dir;
  QImage image(5, 4, QImage::Format_RGB32);
  image.fill(QColor(0, 200, 0));
  HBITMAP handle = WinCreateHBitmap(image);
  EXPECT_TRUE(SaveHBitmapWithQuality(handle, dir.WFile("h.png").c_str(), 90));
  const QImage back(QString::fromStdString(dir.File("h.png")));
  EXPECT_EQ(back.size(), QSize(5, 4));
  EXPECT_EQ(back.pixelColor(2, 2).green(), 200);
  WinDeleteHBitmap(handle);
  // The handle was deleted above, so saving has to fail and not work from old pixels.
  EXPECT_FALSE(SaveHBitmapWithQuality(handle, dir.WFile("gone.png").c_str(), 90));
}

TEST_F(GdiplusHelperTest, RoundClipKeepsTheCentreAndClearsTheCorners) {
  QImage source(100, 50, QImage::Format_ARGB32);
  source.fill(QColor(30, 60, 90));
  // One pixel of another colour in the middle would reveal a clip that shifts or scales the
  // picture.
  source.setPixelColor(50, 25, QColor(250, 10, 10));
  // The encoded bytes are temporaries that end with this statement. The bitmap is read further
  // down, so it must not depend on them.
  std::unique_ptr<Bitmap> image(BitmapFromBytes(Encode(source, "PNG").constData(), Encode(source, "PNG").size()));
  ASSERT_NE(image, nullptr);
  std::unique_ptr<Bitmap> round(RoundClipBitmap(image.get()));
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->GetWidth(), 100u);
  EXPECT_EQ(round->GetHeight(), 50u);
  EXPECT_EQ(round->GetPixelFormat(), PixelFormat32bppARGB);
  // The clip is an ellipse over the full 100 x 50 area. For (5,5) the sum (45/50)² + (20/25)² is
  // 1.45, above 1 and so outside; an alpha of 0 is expected there as in the corners.
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 49}, {99, 49}, {5, 5}}) EXPECT_EQ(PixelAt(*round, x, y) >> 24, 0u);
  EXPECT_EQ(PixelAt(*round, 50, 25), 0xFFFA0A0Au);
  // (20,25) lies 30 pixels from the centre. A circle of radius 25 would cut it off, the ellipse
  // keeps it.
  EXPECT_EQ(PixelAt(*round, 20, 25), 0xFF1E3C5Au);
  EXPECT_EQ(RoundClipBitmap(nullptr), nullptr);
}

TEST_F(GdiplusHelperTest, BitmapFromBitsHonoursPaddedRows) {
  // 3 pixels of 24 bits: 9 source bytes per row, 12 per locked row.
  const std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9,  11, 12, 13, 14, 15, 16, 17, 18, 19};
  std::unique_ptr<Bitmap> bitmap(BitmapFromBits(rows.data(), 3, 2, PixelFormat24bppRGB));
  ASSERT_NE(bitmap, nullptr);
  // Row 1 starts at source byte 9 with 11, 12, 13, stored blue first, which reads as 0D0C0B.
  // Stepping through the source by the locked 12 bytes would start at 14 instead.
  EXPECT_EQ(PixelAt(*bitmap, 0, 1), 0xFF0D0C0Bu);
  EXPECT_EQ(PixelAt(*bitmap, 2, 1), 0xFF131211u);
  EXPECT_EQ(PixelAt(*bitmap, 2, 0), 0xFF090807u);

  // Rows of 32-bit pixels need no padding, and the alpha of 0x80 must arrive unchanged.
  const uint32_t argb[] = {0x80FF0000, 0xFF00FF00};
  std::unique_ptr<Bitmap> wide(BitmapFromBits(argb, 1, 2, PixelFormat32bppARGB));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(PixelAt(*wide, 0, 0), 0x80FF0000u);
  EXPECT_EQ(PixelAt(*wide, 0, 1), 0xFF00FF00u);

  // Null bits, a zero width and a format the helper does not take each give null, not an empty
  // bitmap.
  EXPECT_EQ(BitmapFromBits(nullptr, 3, 2, PixelFormat24bppRGB), nullptr);
  EXPECT_EQ(BitmapFromBits(argb, 0, 2, PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(BitmapFromBits(argb, 1, 2, 0x00030803), nullptr);
}

TEST_F(GdiplusHelperTest, DecodedPicturesAboveTheLimitAreRefused) {
  struct Case {
    uint32_t width;
    uint32_t height;
    bool accepted;
  };
  // 65536 x 65537 pixels wrap round to 65536 in 32 bits.
  const Case cases[] = {{10000, 10000, true}, {10000, 10001, false}, {65536, 65537, false}};
  // 100,000,000 pixels are still accepted and 100,010,000 are not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const QByteArray header = PngHeaderClaiming(c.width, c.height);
    std::unique_ptr<Bitmap> bitmap(BitmapFromBytes(header.constData(), header.size()));
    ASSERT_EQ(bitmap != nullptr, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(bitmap->GetWidth(), c.width);  // known from the header, nothing decoded yet
      continue;
    }
    SOUI::SAutoRefPtr<SOUI::IBitmap> toolkit;
    toolkit.Attach(IBitmapFromImageBytes(header.constData(), header.size()));
    // A picture above the limit gives null, unlike unreadable bytes, for which the same call
    // returns an empty bitmap.
    EXPECT_EQ(toolkit, nullptr);
  }
}

TEST_F(GdiplusHelperTest, ImageBytesBecomeAToolkitBitmap) {
  QImage source(9, 4, QImage::Format_ARGB32);
  source.fill(QColor(255, 0, 0, 128));
  const QByteArray png = Encode(source, "PNG");
  SOUI::SAutoRefPtr<SOUI::IBitmap> bitmap;
  bitmap.Attach(IBitmapFromImageBytes(png.constData(), png.size()));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 9u);
  EXPECT_EQ(bitmap->Height(), 4u);
  const auto* px = static_cast<const uint32_t*>(bitmap->GetPixelBits());
  ASSERT_NE(px, nullptr);
  // Index 35 is the last of the 9 x 4 pixels. Red 255 at alpha 128 is stored as 128, or 0x80.
  EXPECT_EQ(px[35], 0x80800000u);  // premultiplied

  const char junk[] = "\x01\x02not an image\xff";
  SOUI::SAutoRefPtr<SOUI::IBitmap> empty;
  empty.Attach(IBitmapFromImageBytes(junk, sizeof junk));
  // Callers get an object with no size and no pixels, so a null check alone does not detect a
  // failed decode.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Width(), 0u);
  EXPECT_EQ(empty->Height(), 0u);
  EXPECT_EQ(empty->GetPixelBits(), nullptr);
}

TEST_F(GdiplusHelperTest, ToolkitPixelsArePremultipliedOnlyOnce) {
  // Half-transparent red, premultiplied in the toolkit, straight in GDI+, and back.
  SOUI::IBitmap* toolkit = ToolkitBitmap(3, 2, 0x80800000);
  ASSERT_NE(toolkit, nullptr);
  // The call takes over the toolkit reference, so the test must not release it afterwards.
  std::unique_ptr<Bitmap> gdip(GdiplusBitmapFromIBitmap(toolkit));
  ASSERT_NE(gdip, nullptr);
  EXPECT_EQ(gdip->GetWidth(), 3u);
  const ARGB straight = PixelAt(*gdip, 2, 1);
  EXPECT_EQ(straight >> 24, 0x80u);
  // Dividing 0x80 by the alpha 0x80 restores full red; the tolerance of 1 leaves room for
  // rounding.
  EXPECT_NEAR(static_cast<int>((straight >> 16) & 0xFF), 0xFF, 1);

  SOUI::SAutoRefPtr<SOUI::IBitmap> back;
  back.Attach(IBitmapFromGdiplus(gdip.get()));
  ASSERT_NE(back, nullptr);
  // Index 5 is pixel (2,1), the same one as above. Premultiplying twice would leave red at about
  // 0x40.
  EXPECT_EQ(static_cast<const uint32_t*>(back->GetPixelBits())[5], 0x80800000u);
}

TEST_F(GdiplusHelperTest, GdiplusBitmapFromIBitmapReleasesTheReferenceAlways) {
  SOUI::IBitmap* full = ToolkitBitmap(2, 2, 0xFF0000FF);
  // With this second reference the object outlives the call, and Release can tell the count. A
  // result of 0 means the helper gave up exactly one.
  full->AddRef();  // kept by the test
  std::unique_ptr<Bitmap> made(GdiplusBitmapFromIBitmap(full));
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(full->Release(), 0);

  SOUI::IBitmap* empty = IBitmapFromBits(nullptr, 0, 0);
  ASSERT_NE(empty, nullptr);
  empty->AddRef();
  // The reference is used up even when no bitmap can be made, so callers must not release it on
  // failure.
  EXPECT_EQ(GdiplusBitmapFromIBitmap(empty), nullptr);
  EXPECT_EQ(empty->Release(), 0);
  EXPECT_EQ(GdiplusBitmapFromIBitmap(nullptr), nullptr);
}

TEST_F(GdiplusHelperTest, BlankToolkitBitmapGivesZeroPixels) {
  // Null bits with a real size are allowed and give cleared pixels, which convert to transparent
  // black.
  SOUI::IBitmap* blank = IBitmapFromBits(nullptr, 4, 3);
  std::unique_ptr<Bitmap> gdip(GdiplusBitmapFromIBitmap(blank));
  ASSERT_NE(gdip, nullptr);
  EXPECT_EQ(PixelAt(*gdip, 3, 2), 0u);
}

TEST_F(GdiplusHelperTest, InitGivesTheLibrarysToken) {
  ULONG_PTR* token = GdiplusInit();
  ASSERT_NE(token, nullptr);
  EXPECT_NE(*token, 0u);
  // The same pointer comes back on a second call, so both share one stored token.
  EXPECT_EQ(GdiplusInit(), token);
  GdiplusUninit(*token);
}

}  // namespace
