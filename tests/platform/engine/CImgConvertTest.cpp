/*
 * Runs the conversion engine end to end: an engine loads a picture, is given an output format and
 * settings, saves, and the result is judged by a second engine, by Magick++ or from its raw bytes.
 * The fixture gives each test a temporary folder with a 40 x 30 PNG, and the kWritable table
 * drives the two tests that cover the whole format list. Damaged, oversized and vector inputs are
 * built byte by byte by helpers and go through ProbeImage and LoadImage, which must agree on size
 * and on failure. Cases that could crash or exhaust memory run in a forked child that reports
 * through its exit code. Progress and cancelling are observed through a recording monitor
 * registered per stage.
 */
#include "EngineFixture.h"
#include "FitsDecoder.h"
#include "OutputFormats.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using enginetest::NewEngine;
using enginetest::QuadrantImage;
using enginetest::Reserve;
using enginetest::WriteImage;

// What a picture with transparency looks like once written.
enum Shown {
  kKept,            // alpha as it was
  kOneBit,          // transparent or opaque, nothing between
  kOnWhite,         // composed onto white
  kOnWhiteGray,     // composed onto white, in gray
  kOnWhiteBilevel,  // composed onto white, in black and white (dithered)
  kNotReadable,     // nothing here reads it back (braille text)
};

// name is what SetOutputFormat receives, while ext only ends the file name. Several names share an
// extension (PNG, PNG8 and PNG24 all use png), so the tests put both into the output name to keep
// the files apart.
struct FormatCase {
  const char* name;
  const char* ext;
  // False for BRF and PDF. It concerns the engine's own reader only: PDF still has its pixels
  // checked, because ReadWritten takes the picture out of the file by other means.
  bool readBack;  // the engine can read the written file again
  Shown shown;
};

// Every format the program offers for writing.
const FormatCase kWritable[] = {
    {"JPG", "jpg", true, kOnWhite},
    {"JPEG", "jpeg", true, kOnWhite},
    {"PNG", "png", true, kKept},
    {"BMP", "bmp", true, kKept},
    {"TIF", "tif", true, kKept},
    {"WEBP", "webp", true, kKept},
    {"AAI", "aai", true, kKept},
    {"ART", "art", true, kOnWhiteBilevel},
    {"BRF", "brf", false, kNotReadable},
    {"CIN", "cin", true, kOnWhite},
    {"DCX", "dcx", true, kKept},
    {"DDS", "dds", true, kKept},
    {"EXR", "exr", true, kKept},
    {"FITS", "fits", true, kOnWhiteGray},
    {"GIF", "gif", true, kOneBit},
    {"HDR", "hdr", true, kOnWhite},
    {"ICO", "ico", true, kKept},
    {"JNG", "jng", true, kKept},
    {"JP2", "jp2", true, kKept},
    {"J2C", "j2c", true, kKept},
    {"J2K", "j2k", true, kKept},
    {"MIFF", "miff", true, kKept},
    {"MNG", "mng", true, kKept},
    {"MPC", "mpc", true, kKept},
    {"MTV", "mtv", true, kOnWhite},
    {"OTB", "otb", true, kOnWhiteBilevel},
    {"PAM", "pam", true, kKept},
    {"PBM", "pbm", true, kOnWhiteBilevel},
    {"PCX", "pcx", true, kKept},
    {"PDF", "pdf", false, kOnWhite},
    {"XPM", "xpm", true, kOneBit},
    {"PGM", "pgm", true, kOnWhiteGray},
    {"PICT", "pict", true, kOnWhite},
    {"PNG8", "png", true, kOneBit},
    {"PNG24", "png", true, kOneBit},
    {"PNG32", "png", true, kKept},
    {"PNG48", "png", true, kOneBit},
    {"PNG64", "png", true, kKept},
    {"PNM", "pnm", true, kOnWhite},
    {"PPM", "ppm", true, kOnWhite},
    {"PSB", "psb", true, kKept},
    {"PSD", "psd", true, kKept},
    {"PTIF", "ptif", true, kKept},
    {"SGI", "sgi", true, kKept},
    {"SUN", "sun", true, kKept},
    {"SVG", "svg", true, kKept},
    {"TGA", "tga", true, kKept},
    {"TIFF", "tiff", true, kKept},
    {"VICAR", "vicar", true, kOnWhiteGray},
    {"VIFF", "viff", true, kKept},
    {"WBMP", "wbmp", true, kOnWhiteBilevel},
    {"XBM", "xbm", true, kOnWhiteBilevel},
};

// GoogleTest builds a new fixture object for each test, so files written by one test do not show
// up in another test's m_dir. What is shared is the work folder with its error log, and
// ImageMagick's state for the process.
class CImgConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_source = m_dir.File("source.png");
    WriteImage(QuadrantImage(40, 30), "PNG", m_source);
  }

  qpxtest::TempDir m_dir;
  std::string m_source;
};

// Checks that each format can be saved and that the size survives; colours are left to the
// transparency test. A new engine per format keeps settings of the previous format from hiding a
// failure.
TEST_F(CImgConvertTest, RoundTripsEveryWritableFormat) {
  for (const FormatCase& format : kWritable) {
    SCOPED_TRACE(format.name);
    const std::string out = m_dir.File(std::string("out-") + format.name + "." + format.ext);
    Reserve(out);
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(m_source.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat(format.name)) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetQuality(90, format.name, 0));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    EXPECT_GT(qpxtest::ReadFileBytes(out).size(), 0u);
    // A save that reports success must not leave an error text behind, since callers read that
    // text to tell what went wrong.
    EXPECT_STREQ(engine->GetLastErrorText(), "");
    if (!format.readBack) continue;
    // A separate engine does the reading, so the size comes from the file and not from the picture
    // still held by the writer.
    auto reader = NewEngine();
    EXPECT_TRUE(reader->LoadImage(out.c_str())) << reader->GetLastErrorText();
    EXPECT_EQ(reader->GetImageInfo()->width, 40u);
    EXPECT_EQ(reader->GetImageInfo()->height, 30u);
  }
}

// FITS holds grey samples; a grey ramp must come back sample for sample, whichever way the
// coder hands its bytes over.
TEST_F(CImgConvertTest, PngToFitsAndBackKeepsEveryPixel) {
  enginetest::InitEngineOnce();
  Magick::Image ramp(Magick::Geometry(64, 4), Magick::Color("black"));
  ramp.type(Magick::GrayscaleType);
  // Column x gets grey level 4x, from 0 at x = 0 to 252 at x = 63, passing 128 at x = 32. Swapped
  // bytes, or signed samples taken for unsigned ones, would therefore change the values.
  for (ssize_t x = 0; x < 64; ++x)
    for (ssize_t y = 0; y < 4; ++y) ramp.pixelColor(x, y, Magick::ColorGray(static_cast<double>(x * 4) / 255.0));
  const std::string png = m_dir.File("ramp.png");
  WriteImage(ramp, "PNG", png);

  const std::string fits = m_dir.File("ramp.fits");
  const std::string back = m_dir.File("back.png");
  Reserve(fits);
  Reserve(back);
  auto toFits = NewEngine();
  ASSERT_TRUE(toFits->LoadImage(png.c_str())) << toFits->GetLastErrorText();
  ASSERT_TRUE(toFits->SetOutputFormat("FITS"));
  ASSERT_TRUE(toFits->SaveImage(fits.c_str())) << toFits->GetLastErrorText();
  // The way back uses a new engine that knows only the FITS file, so pixels kept from the first
  // load cannot make the comparison pass.
  auto toPng = NewEngine();
  ASSERT_TRUE(toPng->LoadImage(fits.c_str())) << toPng->GetLastErrorText();
  ASSERT_TRUE(toPng->SetOutputFormat("PNG"));
  ASSERT_TRUE(toPng->SaveImage(back.c_str())) << toPng->GetLastErrorText();

  // Both sides are compared after the PNG step, as 8-bit text from PixelRgb, and ASSERT stops at
  // the first differing pixel, whose position is printed.
  Magick::Image result(back);
  ASSERT_EQ(result.columns(), 64u);
  ASSERT_EQ(result.rows(), 4u);
  for (ssize_t x = 0; x < 64; ++x)
    for (ssize_t y = 0; y < 4; ++y) ASSERT_EQ(enginetest::PixelRgb(result, x, y), enginetest::PixelRgb(ramp, x, y)) << x << "," << y;
}

// A 64 x 64 picture with nothing around a red disc of 50 % opacity.
Magick::Image TransparentDisc() {
  enginetest::InitEngineOnce();
  Magick::Image image(Magick::Geometry(64, 64), Magick::Color("transparent"));
  image.fillColor(Magick::Color("rgba(255,0,0,0.5)"));
  image.strokeColor(Magick::Color("transparent"));
  // The second point lies on the edge, so the radius is 32 - 8 = 24. Pixel (32,32) is inside, and
  // (2,2), about 42 pixels from the centre, is outside; the transparency test samples exactly
  // these two.
  image.draw(Magick::DrawableCircle(32, 32, 32, 8));
  return image;
}

// The picture a written file shows: read by its coder; for PDF the page's image, for SVG the
// embedded PNG.
Magick::Image ReadWritten(const FormatCase& format, const std::string& path) {
  const std::string bytes = qpxtest::ReadFileBytes(path);
  Magick::Image image;
  if (std::strcmp(format.name, "PDF") == 0) {
    // The page's picture is a JPEG stored as it is. The search starts at its filter entry, so that
    // an earlier stream, such as page content, is not taken; 7 is the length of "stream\n", which
    // puts begin on the first JPEG byte.
    const size_t begin = bytes.find("stream\n", bytes.find("/DCTDecode")) + 7;
    const std::string jpeg = bytes.substr(begin, bytes.find("\nendstream", begin) - begin);
    image.read(Magick::Blob(jpeg.data(), jpeg.size()));
  } else if (std::strcmp(format.name, "SVG") == 0) {
    // The PNG sits in a data URI: 7 skips "base64,", and the text runs up to the quote that closes
    // the attribute. Blob::base64 decodes it into the bytes that are then read.
    const size_t begin = bytes.find("base64,") + 7;
    Magick::Blob png;
    png.base64(bytes.substr(begin, bytes.find('"', begin) - begin));
    image.read(png);
  } else if (std::strcmp(format.name, "FITS") == 0) {
    std::string error;
    EXPECT_TRUE(tkm::DecodeFits(bytes, image, error)) << error;  // ImageMagick's reader is not on every build
  } else {
    // The coder prefix makes ImageMagick use the reader that belongs to the written format instead
    // of choosing one from the extension or content. The lookup result is used without a null
    // check, so the name must be one that FindOutputFormat knows.
    image.read(std::string(tkm::FindOutputFormat(format.name)->coder) + ":" + path);
  }
  // Cineon reads as log; the linear formats (EXR, HDR) hold the samples as written.
  if (image.colorSpace() == Magick::LogColorspace) image.colorSpace(Magick::sRGBColorspace);
  image.classType(Magick::DirectClass);       // Magick++ 6 reads palette pixels from a stale index
  return image;
}

// Here opacity 1 means solid and 0 means invisible, the reverse of Magick++ 6's alpha. PixelAt
// does the conversion, so the expected values in the tests can be written the natural way.
struct Rgbo {
  double r, g, b, opacity;  // 0..1
};

Rgbo PixelAt(const Magick::Image& image, ssize_t x, ssize_t y) {
  const Magick::ColorRGB c = image.pixelColor(x, y);
  // A picture without an alpha channel counts as fully opaque, so formats that cannot hold
  // transparency can be compared with the same Rgbo values.
  return {c.red(), c.green(), c.blue(), image.matte() ? 1 - c.alpha() : 1};  // Magick++ 6: alpha is transparency
}

// Each channel must be within the tolerance by itself; an exact match in three of them does not
// make up for a miss in the fourth.
bool Near(const Rgbo& c, const Rgbo& expected, double tolerance) {
  return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
         std::abs(c.b - expected.b) <= tolerance && std::abs(c.opacity - expected.opacity) <= tolerance;
}

std::string Text(const Rgbo& c) {
  // Scales 0..1 to 0..255 and rounds to nearest: 0.5 becomes 127.5 + 0.5, printed as 128.
  const auto b = [](double v) { return std::to_string(static_cast<int>(v * 255 + 0.5)); };
  return b(c.r) + "," + b(c.g) + "," + b(c.b) + " opacity " + b(c.opacity);
}

// One half-transparent disc goes through all formats, and two pixels tell what happened: the
// corner, where nothing was drawn, and the centre, which is red at half opacity. The format's
// shown value selects what is expected of them.
TEST_F(CImgConvertTest, TransparencyIsKeptOrComposedOntoWhiteForEveryWritableFormat) {
  const std::string source = m_dir.File("disc.png");
  WriteImage(TransparentDisc(), "PNG", source);
  const Rgbo kWhite {1, 1, 1, 1};
  // Red stays 0.5 x 1 + 0.5 x 1 = 1, while green and blue become 0.5 x 0 + 0.5 x 1 = 0.5, which is
  // about 128 of 255.
  const Rgbo kPink {1, 128 / 255.0, 128 / 255.0, 1};  // half red over white
  for (const FormatCase& format : kWritable) {
    SCOPED_TRACE(format.name);
    const std::string out = m_dir.File(std::string("disc-") + format.name + "." + format.ext);
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(source.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat(format.name));
    ASSERT_TRUE(engine->SetQuality(95, format.name, 0));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    // The save itself has been checked by now, so even the format that cannot be read back is
    // covered up to this point.
    if (format.shown == kNotReadable) continue;
    const Magick::Image written = ReadWritten(format, out);
    ASSERT_EQ(written.columns(), 64u);
    const Rgbo corner = PixelAt(written, 2, 2);
    const Rgbo centre = PixelAt(written, 32, 32);
    switch (format.shown) {
      case kKept:
        // Only the opacity is tested in the corner: the colour stored under an invisible pixel has
        // no visible effect and may differ between formats.
        EXPECT_LT(corner.opacity, 0.05) << Text(corner);
        EXPECT_TRUE(Near(centre, {1, 0, 0, 0.5}, 0.08)) << Text(centre);
        break;
      case kOneBit:
        EXPECT_LT(corner.opacity, 0.05) << Text(corner);
        // The opacity is replaced by 1 on both sides because a half-transparent pixel may be
        // rounded either way when only one bit is stored. The colour must still be pure red, not
        // red mixed with a background.
        EXPECT_TRUE(Near({centre.r, centre.g, centre.b, 1}, {1, 0, 0, 1}, 0.08)) << Text(centre);
        break;
      case kOnWhite:
        // This catches a lost alpha channel: without the composition onto white, the empty corner
        // could show whatever colour lay under it, often black.
        EXPECT_TRUE(Near(corner, kWhite, 0.05)) << Text(corner);
        EXPECT_TRUE(Near(centre, kPink, 0.06)) << Text(centre);
        break;
      case kOnWhiteGray:
        EXPECT_TRUE(Near(corner, kWhite, 0.05)) << Text(corner);
        // With common luma weights, red counting for about 0.2 to 0.3, pink comes to roughly 0.6
        // and half red on black stays under 0.2. The limit of 0.4 separates the two without
        // depending on the exact weights.
        EXPECT_GT(centre.r, 0.4) << Text(centre);  // pink in gray; half red on black would be darker
        break;
      case kOnWhiteBilevel:
        // The centre is not tested, because dithering makes any single pixel there either black or
        // white.
        EXPECT_TRUE(Near(corner, kWhite, 0.05)) << Text(corner);
        break;
      // Not reached, since the loop has already moved on; it is listed so that the switch names
      // every value of Shown.
      case kNotReadable:
        break;
    }
  }
}

// Composing onto white creates new pixels, and this must not reduce them to 8 bits. PNG64 stores
// 16 bits per sample, and PPM has no alpha, so the save has to compose.
TEST_F(CImgConvertTest, CompositionOntoWhiteKeepsTheSourcesDepth) {
  Magick::Image deep = TransparentDisc();
  deep.depth(16);
  const std::string source = m_dir.File("deep.png");
  WriteImage(deep, "PNG64", source);
  const std::string out = m_dir.File("deep.ppm");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(source.c_str())) << engine->GetLastErrorText();
  ASSERT_TRUE(engine->SetOutputFormat("PPM"));
  ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
  // The third header line of a PPM is its largest sample value: 65535 for 16 bits, 255 for 8.
  // Finding the text at position 0 makes this a test of how the file begins.
  EXPECT_EQ(qpxtest::ReadFileBytes(out).rfind("P6\n64 64\n65535\n", 0), 0u);
}

// A refused name must also block the save that follows. Falling back to another format would give
// the user a file of a kind that was not asked for, so the output must stay without bytes.
TEST_F(CImgConvertTest, RefusesFormatsThatCannotBeWrittenHere) {
  const char* const kRefused[] = {"MAT", "FLIF", "HEIC", "NOPE", ""};
  for (const char* name : kRefused) {
    SCOPED_TRACE(name);
    const std::string out = m_dir.File("refused.out");
    Reserve(out);
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
    EXPECT_FALSE(engine->SetOutputFormat(name));
    EXPECT_STRNE(engine->GetLastErrorText(), "");
    EXPECT_FALSE(engine->SaveImage(out.c_str()));
    EXPECT_EQ(qpxtest::ReadFileBytes(out).size(), 0u);
  }
}

// Page sizes are in points, 72 to the inch. At 144 pixels per inch, 40 pixels make 40 / 144 x 72 =
// 20 points and 30 pixels make 15, which are the numbers expected in the MediaBox.
TEST_F(CImgConvertTest, PdfIsOnePageSizedByTheDensity) {
  const std::string out = m_dir.File("page.pdf");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("PDF"));
  ASSERT_TRUE(engine->SetDensity(144, 1));
  ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
  const std::string pdf = qpxtest::ReadFileBytes(out);
  EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [0 0 20.0000 15.0000]"), std::string::npos);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

// The longer side sets the scale: 600 becomes 256, and 300 x 256 / 600 = 128, so the proportions
// are kept and the icon is not stretched to a square.
TEST_F(CImgConvertTest, IconsLargerThan256AreScaledToFit) {
  const std::string big = m_dir.File("big.png");
  WriteImage(QuadrantImage(600, 300), "PNG", big);
  const std::string out = m_dir.File("big.ico");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(big.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("ICO"));
  ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
  auto reader = NewEngine();
  ASSERT_TRUE(reader->LoadImage(out.c_str())) << reader->GetLastErrorText();
  EXPECT_EQ(reader->GetImageInfo()->width, 256u);
  EXPECT_EQ(reader->GetImageInfo()->height, 128u);
}

// In a PNG, colour type 2 is RGB, 3 is palette and 6 is RGB with alpha. All five outputs end in
// ".png", so a difference can come only from the name given to SetOutputFormat.
TEST_F(CImgConvertTest, PngFamilyPicksItsExtensionFreeCoder) {
  // The coder decides, not the file name: PNG8 into a ".png" file is a palette PNG.
  struct { const char* name; const char* colorType; } const kCases[] = {
      {"PNG8", "3"}, {"PNG24", "2"}, {"PNG32", "6"}, {"PNG48", "2"}, {"PNG64", "6"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string out = m_dir.File(std::string(c.name) + ".png");
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
    ASSERT_TRUE(engine->SetOutputFormat(c.name));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    const std::string png = qpxtest::ReadFileBytes(out);
    // The colour type is byte 25: 8 bytes of signature, 4 of chunk length, 4 of chunk name, 4 each
    // for width and height, then 1 for the bit depth. The length is checked first so that the
    // index is valid.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(std::to_string(static_cast<int>(png[25])), c.colorType);  // IHDR colour type
  }
}

// The MPC coder writes two files, the .mpc and a .cache of the same base name with the pixels. The
// caller names only the first, so a .cache already there may be someone's own file: the save must
// fail and leave both as they were.
TEST_F(CImgConvertTest, MpcNeverReplacesAnExistingCacheFile) {
  const std::string out = m_dir.File("pic.mpc");
  const std::string cache = m_dir.Write("pic.cache", "keep me");
  Reserve(out);
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("MPC"));
  EXPECT_FALSE(engine->SaveImage(out.c_str()));
  EXPECT_STRNE(engine->GetLastErrorText(), "");
  EXPECT_EQ(qpxtest::ReadFileBytes(cache), "keep me");
  EXPECT_EQ(qpxtest::ReadFileBytes(out).size(), 0u);
}

TEST_F(CImgConvertTest, PathsAreLiteralFileNames) {
  // ImageMagick would expand "%d", read "[1]" as a frame and "png:" as a coder prefix.
  const char* const kNames[] = {"in%d.png", "in[1].png", "png:in.png", "in%x%%.png", "in\\back.png"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string in = m_dir.File(name);
    WriteImage(QuadrantImage(40, 30), "PNG", in);
    const std::string outName = std::string("out-") + name + ".jpg";
    const std::string out = m_dir.File(outName);
    Reserve(out);
    auto engine = NewEngine();
    ImgInfo info {};
    // The probe and the load each receive the raw name, as both have to treat it literally, and so
    // does the save, whose output name contains the same special characters.
    engine->ProbeImage(&info, in.c_str(), 0, 0);
    EXPECT_EQ(info.failed, 0);
    ASSERT_TRUE(engine->LoadImage(in.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    EXPECT_GT(qpxtest::ReadFileBytes(out).size(), 0u);
    // Both files are removed under their literal names, so that anything still in the folder after
    // the loop was written under some other name.
    std::filesystem::remove(in);
    std::filesystem::remove(out);
  }
  // A file written under an expanded name would have been left behind. Exactly one entry, the
  // fixture's source.png, may remain.
  size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "source.png");
    ++left;
  }
  EXPECT_EQ(left, 1u);
}

// The probe's answer is compared with the known size, and then with what LoadImage delivers,
// because a caller may plan the conversion from the probe alone.
TEST_F(CImgConvertTest, ProbeReportsWhatLoadDelivers) {
  const std::string jpg = m_dir.File("probe.jpg");
  WriteImage(QuadrantImage(64, 32), "JPEG", jpg);
  auto engine = NewEngine();
  ImgInfo info;
  // Filling the struct with 0xAB shows up any field the probe forgets to set: an untouched width
  // would read 0xABABABAB instead of a believable 0.
  std::memset(&info, 0xAB, sizeof info);
  engine->ProbeImage(&info, jpg.c_str(), 0, 0);
  ASSERT_EQ(info.failed, 0);
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 32u);
  EXPECT_EQ(info.fileSize, qpxtest::ReadFileBytes(jpg).size());
  ASSERT_TRUE(engine->LoadImage(jpg.c_str()));
  EXPECT_EQ(engine->GetImageInfo()->width, info.width);
  EXPECT_EQ(engine->GetImageInfo()->height, info.height);
}

// The inputs are two recognisable but unsupported formats, text under a picture name, an empty
// file, a missing file and an empty path. For each, both ProbeImage and LoadImage must fail.
TEST_F(CImgConvertTest, ProbeFailsCleanlyOnWhatItCannotRead) {
  const std::string bpg = m_dir.Write("x.bpg", std::string("BPG\xFB", 4) + std::string(60, '\0'));
  const std::string junk = m_dir.Write("junk.jpg", "this is not a picture at all");
  const std::string empty = m_dir.Write("empty.png", "");
  const std::string mat = m_dir.Write("x.mat", "MATLAB 5.0 MAT-file, Platform: GLNXA64" + std::string(100, ' '));
  const std::string missing = m_dir.File("missing.png");
  for (const std::string& path : {bpg, junk, empty, mat, missing, std::string()}) {
    SCOPED_TRACE(path);
    auto engine = NewEngine();
    ImgInfo info;
    std::memset(&info, 0xAB, sizeof info);
    engine->ProbeImage(&info, path.c_str(), 0, 0);
    // Compared with exactly 1, because the 0xAB filling is also non-zero: a plain truth test would
    // pass even if the probe had returned without writing the field.
    EXPECT_EQ(info.failed, 1);
    EXPECT_STRNE(engine->GetLastErrorText(), "");
    EXPECT_FALSE(engine->LoadImage(path.c_str()));
  }
  // For this format a general failure text is not enough; the message has to name BPG, so that the
  // user learns which format is the problem.
  auto engine = NewEngine();
  ImgInfo info {};
  engine->ProbeImage(&info, bpg.c_str(), 0, 0);
  EXPECT_NE(std::string(engine->GetLastErrorText()).find("BPG"), std::string::npos);
}

// Little-endian and big-endian fields for hand-made headers.
std::string Le(uint64_t value, int bytes) {
  // Lowest byte first: Le(0x0300, 2) gives 00 03. Bits beyond the requested number of bytes are
  // dropped, so the caller must choose a width that holds the value.
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
// Highest byte first, as PSD needs it: Be(30000, 4) gives 00 00 75 30.
std::string Be(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

TEST_F(CImgConvertTest, TinyFilesDeclaringHugePicturesFailCleanly) {
  // A few bytes claiming 100000 x 100000 pixels must not make the engine reserve gigabytes.
  constexpr uint32_t kSide = 100000;
  // The 14-byte file header and the 40-byte info header make 54, the offset of the pixels. The
  // header promises 100000 x 100000 x 3 bytes, about 30 GB, but only 64 follow.
  const std::string bmp = "BM" + Le(54 + 64, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(kSide, 4) + Le(kSide, 4) +
                          Le(1, 2) + Le(24, 2) + std::string(24, '\0') + std::string(64, '\0');
  // The 8-byte header points to the directory at 8 + 64 = 72, behind 64 bytes of pixel data that
  // start at offset 8. The last two bytes give the number of directory entries and must match the
  // tags table.
  std::string tiff = std::string("II*\0", 4) + Le(8 + 64, 4) + std::string(64, '\0') + Le(9, 2);
  // Entries must be in ascending tag order. They describe one strip holding all 100000 rows, at
  // offset 8 and 64 bytes long, which contradicts the declared size.
  const uint32_t tags[][2] = {{256, kSide}, {257, kSide}, {258, 8}, {259, 1}, {262, 1},
                              {273, 8},     {277, 1},     {278, kSide}, {279, 64}};
  // Tags 258, 259, 262 and 277 use type 3 (16 bits), the others type 4 (32 bits). In little-endian
  // order a 16-bit value sits at the start of the 4-byte value field, so Le(value, 4) is right for
  // both types.
  for (const auto& tag : tags) tiff += Le(tag[0], 2) + Le(tag[0] == 258 || tag[0] == 259 || tag[0] == 262 || tag[0] == 277 ? 3 : 4, 2) + Le(1, 4) + Le(tag[1], 4);
  // A next-directory offset of 0 ends the list, so the file has a single page.
  tiff += Le(0, 4);
  // 30000 is the largest side a PSD may have, so the header is valid for the format and the
  // refusal has to come from the size. Three 8-bit channels would take 30000 x 30000 x 3 = 2.7 GB.
  const std::string psd = "8BPS" + Be(1, 2) + std::string(6, '\0') + Be(3, 2) + Be(30000, 4) + Be(30000, 4) +
                          Be(8, 2) + Be(3, 2) + std::string(14, '\0') + std::string(64, '\0');
  struct Case {
    const char* name;
    std::string bytes;
  } const cases[] = {
      {"huge.bmp", bmp},
      {"huge.tif", tiff},
      {"huge.psd", psd},
      {"huge.ppm", "P6\n100000 100000\n255\n" + std::string(64, '\0')},
      {"huge.pgm", "P5\n100000 100000\n65535\n" + std::string(64, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.Write(c.name, c.bytes);
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, path.c_str(), 0, 0);
    EXPECT_EQ(info.failed, 1);  // a size the load cannot give is not reported as readable
    EXPECT_FALSE(engine->LoadImage(path.c_str()));
    EXPECT_STRNE(engine->GetLastErrorText(), "");
  }
}

// A live photo whose only photo entry claims 2 GiB but inflates to a few bytes.
std::string LivpClaimingAHugePhoto() {
  const std::string name = "IMG_0001.heic";
  const std::string data("\x63\x60\x18\x05\x00", 5);  // deflated zeros
  // 2 to the power of 31 still fits the 32-bit size fields. The same claim goes into the local
  // header and the central directory, so the two do not contradict each other.
  const uint64_t claimed = 1ULL << 31;
  const std::string local = "PK\x03\x04" + Le(20, 2) + Le(0, 2) + Le(8, 2) + Le(0, 4) + Le(0, 4) +
                            Le(data.size(), 4) + Le(claimed, 4) + Le(name.size(), 2) + Le(0, 2) + name + data;
  const std::string central = "PK\x01\x02" + Le(20, 2) + Le(20, 2) + Le(0, 2) + Le(8, 2) + Le(0, 4) + Le(0, 4) +
                              Le(data.size(), 4) + Le(claimed, 4) + Le(name.size(), 2) + Le(0, 6) + Le(0, 4) +
                              Le(0, 4) + Le(0, 4) + name;
  return local + central + "PK\x05\x06" + Le(0, 4) + Le(1, 2) + Le(1, 2) + Le(central.size(), 4) +
         Le(local.size(), 4) + Le(0, 2);
}

TEST_F(CImgConvertTest, ProbeAndLoadFailCleanlyWhenMemoryRunsShort) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
  // A file larger than memory, and a tiny one declaring a huge entry: with the address space
  // capped, each read must fail with a text, not throw out of the engine or reserve the size.
  const std::string sparse = m_dir.File("sparse.png");
  { std::ofstream(sparse) << "x"; }
  // Growing the file writes no data, so on file systems with sparse files it takes almost no disk
  // space. At 3 GiB it cannot be read whole by a child that may add only 1 GiB.
  std::filesystem::resize_file(sparse, 3ULL << 30);
  const std::string livp = m_dir.Write("huge.livp", LivpClaimingAHugePhoto());
  for (const std::string& path : {sparse, livp}) {
    SCOPED_TRACE(path);
    // The limit is set in a child because it holds for a whole process and would otherwise stay in
    // force for the tests that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      // The first number in statm is the virtual size in pages, and the cap is that size plus 1
      // GiB. With 50000 pages of 4096 bytes, that is about 195 MiB already mapped and 1 GiB to
      // grow. A fixed cap could already be exceeded by the loaded libraries.
      const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1ULL << 30);
      const rlimit limit {cap, cap};
      setrlimit(RLIMIT_AS, &limit);
      auto engine = NewEngine();
      ImgInfo info {};
      engine->ProbeImage(&info, path.c_str(), 0, 0);
      // The probe's text is examined before the load starts, since both calls report through the
      // same GetLastErrorText.
      const bool probeClean = info.failed == 1 && *engine->GetLastErrorText() != '\0';
      const bool loadClean = !engine->LoadImage(path.c_str()) && *engine->GetLastErrorText() != '\0';
      // _exit ends the child without running destructors or exit handlers. Leaving normally would
      // let the child continue GoogleTest's run and clean up things that belong to the parent.
      _exit(probeClean && loadClean ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit, so WIFEXITED comes first; a child
    // killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST_F(CImgConvertTest, ProbeAndLoadSurviveCorruptedFiles) {
  // Bit flips and truncations of small files of the common formats: each read either fails
  // with a text or gives a picture of the size the probe reported; none crashes.
  const char* const formats[][2] = {{"PNG", "png"}, {"JPEG", "jpg"}, {"GIF", "gif"}, {"BMP", "bmp"},
                                    {"TIFF", "tif"}, {"WEBP", "webp"}, {"PSD", "psd"}, {"ICO", "ico"},
                                    {"TGA", "tga"}, {"PCX", "pcx"}, {"PNM", "ppm"}, {"JP2", "jp2"}};
  // The fixed seed makes the random sequence the same in each run, so a failure can be repeated
  // from the format and round number.
  std::mt19937 random(5);
  for (const auto& format : formats) {
    SCOPED_TRACE(format[0]);
    const std::string clean = m_dir.File(std::string("clean.") + format[1]);
    WriteImage(QuadrantImage(24, 16, true), format[0], clean);
    const std::string original = qpxtest::ReadFileBytes(clean);
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 100; ++round) {
      std::string bytes = original;
      // Flips 1 to 6 single bits. Small damage leaves most of a header readable, so the decoders
      // get further into the file than they would with random bytes.
      for (int i = 1 + static_cast<int>(random() % 6); i > 0; --i) {
        const size_t at = random() % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
      }
      // Every fourth round, 25 of 100, also cuts the file. The remainder gives a length from 0 to
      // one less than the original, so an empty file is among the possible inputs.
      if (round % 4 == 3) bytes.resize(random() % bytes.size());
      const std::string path = m_dir.Write(std::string("fuzz.") + format[1], bytes);
      auto engine = NewEngine();
      ImgInfo info {};
      engine->ProbeImage(&info, path.c_str(), 0, 0);
      // A failed probe does not end the round: the load is still tried, since it may take another
      // path through the damaged file and must not crash either.
      if (info.failed) {
        EXPECT_STRNE(engine->GetLastErrorText(), "");
      }
      if (!engine->LoadImage(path.c_str())) {
        EXPECT_STRNE(engine->GetLastErrorText(), "");
        continue;
      }
      // A damaged JPEG 2000 header can name another size than its code stream holds.
      if (info.failed || std::strcmp(format[0], "JP2") == 0) continue;
      EXPECT_EQ(engine->GetImageInfo()->width, info.width) << "round " << round;
      EXPECT_EQ(engine->GetImageInfo()->height, info.height) << "round " << round;
    }
  }
}

// A small EMF picture of 99 x 49 pixels: a solid red brush, then one shape record (type and
// its box: left, top, right, bottom).
std::string EmfWithShape(uint32_t type, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The records are built before the header because the header states the length of the whole
  // file. With the one shape it is 88 + 24 + 12 + 24 + 20 = 168 bytes.
  std::string records;
  const auto put = [](std::string& out, std::initializer_list<uint32_t> words) {
    for (const uint32_t w : words) {
      for (int i = 0; i < 4; ++i) out += static_cast<char>((w >> (8 * i)) & 0xFF);
    }
  };
  // Each record starts with its type and its length in bytes, so the second number must be four
  // times the number of words: 6 words, 24 bytes. The colour keeps red in its lowest byte, which
  // makes 0x000000FF red.
  put(records, {39, 24, 1, 0, 0x000000FF, 0});  // solid red brush as object 1
  put(records, {37, 12, 1});                    // select it
  // The box is taken as given and may reach far outside the 99 x 49 bounds in the header; the
  // limit test relies on this to pair a small picture with a huge shape.
  put(records, {type, 24, static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right),
                static_cast<uint32_t>(bottom)});
  put(records, {14, 20, 0, 16, 20});  // end of file
  std::string header;
  // Type, size, bounds (pixels), frame (0.01 mm), " EMF", version, bytes, records, handles
  // (16 bits) with a reserved 16-bit field, description, palette, device size, millimetres.
  put(header, {1, 88, 0, 0, 99, 49, 0, 0, 2645, 1322, 0x464D4520, 0x10000,
               static_cast<uint32_t>(88 + records.size()), 5, 2, 0, 0, 0, 1920, 1080, 508, 286});
  return header + records;
}

// Both shape records consist of the type, the length and a box, so EmfWithShape can write either
// by changing the type alone.
constexpr uint32_t kEmfEllipse = 42;
constexpr uint32_t kEmfRectangle = 43;

// A red filled rectangle over the whole bounds.
std::string RedRectangleEmf() { return EmfWithShape(kEmfRectangle, 0, 0, 99, 49); }

// A placeable WMF (ImageMagick writes none): its header with the bounds in units of 1/unitsPerInch
// inch, then a solid red brush filling a rectangle over the bounds.
std::string RedRectangleWmf(int16_t width, int16_t height, uint16_t unitsPerInch) {
  std::string records;
  const auto words = [](std::string& out, std::initializer_list<uint16_t> values) {
    for (const uint16_t v : values) out += Le(v, 2);
  };
  // A WMF record states its length in 16-bit words, counting its own start: two words for the
  // length and one for the function. The rectangle with four parameters thus says 7.
  const auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
    records += Le(3 + params.size(), 4) + Le(function, 2);
    words(records, params);
  };
  record(0x020B, {0, 0});                                       // window origin (y, x)
  record(0x020C, {static_cast<uint16_t>(height), static_cast<uint16_t>(width)});  // window extent
  record(0x02FC, {0, 0x00FF, 0x0000, 0});                       // solid brush, red, no hatch
  record(0x012D, {0});                                          // select it
  record(0x041B, {static_cast<uint16_t>(height), static_cast<uint16_t>(width), 0, 0});  // rectangle
  record(0x0000, {});                                           // end of file
  // Built without its checksum first, since that is calculated from the 20 bytes before it.
  // unitsPerInch sets the real size: 100 units at 96 per inch are about one inch, while 32767
  // units at 1 per inch are 32767 inches.
  std::string placeable = Le(0x9AC6CDD7, 4) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(static_cast<uint16_t>(width), 2) +
                          Le(static_cast<uint16_t>(height), 2) + Le(unitsPerInch, 2) + Le(0, 4);
  // The checksum is the XOR of the ten 16-bit words in front of it. The bytes are made unsigned
  // before they are joined; a negative char would otherwise spread its sign into the upper byte.
  uint16_t checksum = 0;
  for (size_t i = 0; i < placeable.size(); i += 2)
    checksum ^= static_cast<uint16_t>(static_cast<uint8_t>(placeable[i]) | (static_cast<uint8_t>(placeable[i + 1]) << 8));
  placeable += Le(checksum, 2);
  // Memory metafile, header of 9 words, version 3, size in words, one object, largest record
  // in words, no parameters.
  const std::string header = Le(1, 2) + Le(9, 2) + Le(0x0300, 2) + Le((18 + records.size()) / 2, 4) + Le(1, 2) +
                             Le(7, 4) + Le(0, 2);
  return placeable + header + records;
}

// Bytes in the gzip format (as in .svgz files).
std::string Gzip(const std::string& bytes) {
  z_stream z {};
  // Adding 16 to the window size of 15 makes zlib write a gzip header and trailer instead of its
  // own.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the worst-case size, with 32 bytes to spare, so a single deflate call with
  // Z_FINISH can complete and no output loop is needed.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // An incomplete stream is returned as an empty string, as is a failed start, so a caller does
  // not receive half a file.
  return status == Z_STREAM_END ? out : std::string();
}

// The engine's work files ("magick-*") present now.
std::vector<std::string> WorkFiles() {
  // Only names with the "magick-" prefix are collected, so other files in the work folder, such as
  // the error log, do not disturb a comparison before and after a conversion.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(enginetest::WorkDir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("magick-", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST_F(CImgConvertTest, EmfIsRenderedThroughSvg) {
  const std::string emf = m_dir.Write("picture.emf", RedRectangleEmf());
  // Checks the builder itself: an 88-byte header and 80 bytes of records. If this fails, the
  // hand-made file is wrong and not the engine.
  ASSERT_EQ(qpxtest::ReadFileBytes(emf).size(), 88u + 80u);
  const std::string out = m_dir.File("picture.png");
  auto engine = NewEngine();
  ImgInfo info {};
  engine->ProbeImage(&info, emf.c_str(), 0, 0);
  ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
  ASSERT_TRUE(engine->LoadImage(emf.c_str())) << engine->GetLastErrorText();
  EXPECT_EQ(engine->GetImageInfo()->width, info.width);
  ASSERT_TRUE(engine->SetOutputFormat("PNG"));
  ASSERT_TRUE(engine->SaveImage(out.c_str()));
  Magick::Image written(out);
  // One pixel either way is allowed, because bounds from 0 to 99 can be counted as 99 or as 100
  // pixels.
  EXPECT_NEAR(static_cast<double>(written.columns()), 99, 1);
  EXPECT_NEAR(static_cast<double>(written.rows()), 49, 1);
  EXPECT_EQ(enginetest::PixelRgb(written, 50, 25), "255,0,0");
}

// ImageMagick's SVG reader (EMF pictures go through it) hands a copy of the file in the work
// folder to an external renderer and leaves it there when that renderer is missing.
TEST_F(CImgConvertTest, VectorConversionsLeaveNoWorkFiles) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                          "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>";
  struct Case {
    const char* name;
    std::string bytes;
  } const kCases[] = {{"picture.emf", RedRectangleEmf()}, {"picture.svg", svg}, {"picture.svgz", Gzip(svg)}};
  // Initialising before the first listing keeps anything that start-up does to the work folder out
  // of the comparison.
  enginetest::InitEngineOnce();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string source = m_dir.Write(c.name, c.bytes);
    const std::string out = m_dir.File(std::string(c.name) + ".png");
    const std::vector<std::string> before = WorkFiles();
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, source.c_str(), 0, 0);
    ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->LoadImage(source.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat("PNG"));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    // The engine is still alive here, so the work files must be gone once the calls return, not
    // only when the engine is destroyed.
    EXPECT_EQ(WorkFiles(), before);
    EXPECT_EQ(enginetest::PixelRgb(Magick::Image(out), 20, 15), "255,0,0");
  }
}

// libemf2svg brings libuemf, whose own wmf_free once took the place of libwmflite's inside
// ImageMagick's WMF coder: every WMF crashed. Run in a child so a crash fails this test alone.
TEST_F(CImgConvertTest, WmfConvertsAfterAnEmfInTheSameProcess) {
  const std::string emf = m_dir.Write("first.emf", RedRectangleEmf());
  const std::string wmf = m_dir.Write("then.wmf", RedRectangleWmf(100, 50, 96));
  const std::string out = m_dir.File("then.png");
  // The library is initialised in the parent, so the child inherits it ready for use and spends
  // its steps on the two conversions alone.
  enginetest::InitEngineOnce();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit code tells which picture failed: 1 for the EMF, 2 for the WMF. The order of the
    // list matters, as the EMF must go first in the same process.
    int step = 1;
    for (const std::string& source : {emf, wmf}) {
      auto engine = NewEngine();
      if (!engine->LoadImage(source.c_str()) || !engine->SetOutputFormat("PNG") || !engine->SaveImage(out.c_str()))
        _exit(step);
      ++step;
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "failed at step " + std::to_string(WEXITSTATUS(status)));
  // Both conversions write to the same path, so what is read here is the second one, the WMF.
  Magick::Image written(out);
  EXPECT_GT(written.columns(), 10u);
  // The size in pixels depends on the resolution used for drawing, so only the shape is tested:
  // 100 x 50 units must come out about twice as wide as high.
  EXPECT_NEAR(static_cast<double>(written.columns()) / static_cast<double>(written.rows()), 2.0, 0.1);
  EXPECT_EQ(enginetest::PixelRgb(written, static_cast<ssize_t>(written.columns() / 2), static_cast<ssize_t>(written.rows() / 2)),
            "255,0,0");
}

// A vector picture is drawn at the size it declares, and its drawing work grows with its
// coordinates: a few hundred bytes must fail at once with a text, not take minutes and
// gigabytes. Run in a child whose address space is capped, so a regression fails instead of
// exhausting the machine.
TEST_F(CImgConvertTest, VectorPicturesPastTheLimitsFailCleanly) {
  // Only the declared size changes; the rectangle stays 10 x 10. A refusal is therefore caused by
  // the size of the canvas and not by the drawing.
  const auto svgOfSize = [](const char* width, const char* height) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + width + "\" height=\"" + height +
           "\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
  };
  // The cases reach the limits in different ways: the ellipse has small declared bounds but a
  // bottom edge at 8388678, wide.svg has one very long side, large.svg has 20000 x 20000 = 400
  // million pixels, and large.wmf gets its size from its units.
  struct Case {
    const char* name;
    std::string bytes;
  } const kCases[] = {
      {"tall-ellipse.emf", EmfWithShape(kEmfEllipse, 0, 0, 99, 8388678)},
      {"wide.svg", svgOfSize("40000", "100")},
      {"large.svg", svgOfSize("20000", "20000")},
      {"large.wmf", RedRectangleWmf(32767, 32767, 1)},  // 32767 inches square
  };
  enginetest::InitEngineOnce();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.Write(c.name, c.bytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory does not fit an address-space cap
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      // As in the memory test, the cap is what the process has already mapped plus an allowance,
      // here 4 GiB.
      const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (4ULL << 30);
      const rlimit limit {cap, cap};
      setrlimit(RLIMIT_AS, &limit);
#endif
      auto engine = NewEngine();
      ImgInfo info {};
      engine->ProbeImage(&info, path.c_str(), 0, 0);
      // Any text would not do: it has to begin with "Err:". The probe and the load are judged
      // separately, each right after its own call.
      const bool probeClean = info.failed == 1 && std::strncmp(engine->GetLastErrorText(), "Err:", 4) == 0;
      const bool loadClean = !engine->LoadImage(path.c_str()) && std::strncmp(engine->GetLastErrorText(), "Err:", 4) == 0;
      _exit(probeClean && loadClean ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST_F(CImgConvertTest, ErrorTextIsEmptyUntilAFailureAndValidUtf8After) {
  auto engine = NewEngine();
  EXPECT_STREQ(engine->GetLastErrorText(), "");
  ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
  EXPECT_STREQ(engine->GetLastErrorText(), "");
  // Linux accepts these bytes in a file name, but 0xFF occurs in no valid UTF-8 text. If the
  // message repeats the path, it has to replace them.
  const std::string badName = m_dir.File("bad\xFF\xFEname.png");
  EXPECT_FALSE(engine->LoadImage(badName.c_str()));
  const std::string text = engine->GetLastErrorText();
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\xFF'), std::string::npos);
}

TEST_F(CImgConvertTest, FailuresAreAppendedToTheErrorLog) {
  const std::string log = enginetest::WorkDir() + "/Errorlog.txt";
  // The log is shared by the tests in this process, so its length is noted first and only what
  // lies beyond it is examined.
  const size_t before = qpxtest::ReadFileBytes(log).size();
  auto engine = NewEngine();
  const std::string missing = m_dir.File("no\nsuch.png");
  EXPECT_FALSE(engine->LoadImage(missing.c_str()));
  const std::string added = qpxtest::ReadFileBytes(log).substr(before);
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added.back(), '\n');
  EXPECT_EQ(added.find('\n'), added.size() - 1);  // one line, even for a name with a line break
  EXPECT_NE(added.find("LoadImage"), std::string::npos);
  EXPECT_NE(added.find("no such.png"), std::string::npos);
}

// The requested size is taken literally, without keeping proportions: 40 x 30 may become 80 x 10.
// A side of 0 becomes 1, so 0 x 7 gives 1 x 7, and asking for the present size must work too.
TEST_F(CImgConvertTest, ResizeGivesExactSizeAndClampsZero) {
  struct { uint32_t w, h, expectW, expectH; } const kCases[] = {
      {80, 10, 80, 10}, {0, 7, 1, 7}, {5, 0, 5, 1}, {40, 30, 40, 30}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
    ASSERT_TRUE(engine->ResizeImage(c.w, c.h)) << engine->GetLastErrorText();
    EXPECT_EQ(engine->GetImageInfo()->width, c.expectW);
    EXPECT_EQ(engine->GetImageInfo()->height, c.expectH);
  }
}

TEST_F(CImgConvertTest, QualityAndDensityReachTheOutput) {
  const std::string out = m_dir.File("q.jpg");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("JPG"));
  // Out-of-range values are accepted and moved to the nearest limit: quality 250 becomes 100 and
  // -5 becomes 1, density -1 becomes 0. The last values set, quality 1 and density 300, are the
  // ones the saved file must show.
  ASSERT_TRUE(engine->SetQuality(250, "JPG", 0));
  EXPECT_EQ(engine->GetQuality(), 100);
  ASSERT_TRUE(engine->SetQuality(-5, "JPG", 0));
  EXPECT_EQ(engine->GetQuality(), 1);
  ASSERT_TRUE(engine->SetDensity(-1, 1));
  EXPECT_EQ(engine->GetDensity(), 0);
  ASSERT_TRUE(engine->SetDensity(300, 1));
  ASSERT_TRUE(engine->SaveImage(out.c_str()));
  Magick::Image written(out);
  // A JPEG does not store its quality as a number; ImageMagick estimates it from the quantisation
  // tables, so this shows that the setting reached the encoder.
  EXPECT_EQ(written.quality(), 1u);
  EXPECT_NEAR(written.xResolution(), 300, 0.5);
}

// PNG is lossless, and ImageMagick uses the quality there to choose the compression level and
// filter. The highest value must not mean "uncompressed": 400 x 400 pixels at 3 bytes are 480000
// bytes raw, far above the limit below.
TEST_F(CImgConvertTest, PngQualityHundredStillCompresses) {
  const std::string big = m_dir.File("flat.png");
  WriteImage(QuadrantImage(400, 400), "PNG", big);
  const std::string out = m_dir.File("flat-out.png");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(big.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("PNG"));
  ASSERT_TRUE(engine->SetQuality(100, "PNG", 0));
  ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
  EXPECT_LT(qpxtest::ReadFileBytes(out).size(), 20000u);  // 400x400 in four flat colours
}

TEST_F(CImgConvertTest, OrientedJpegAndTiffComeOutUpright) {
  // Orientation 6 (the camera was turned right): a 40x30 file shows as 30x40.
  const std::string exif = std::string("Exif\0\0", 6) +
                           std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  for (const char* format : {"JPEG", "TIFF"}) {
    SCOPED_TRACE(format);
    Magick::Image image = QuadrantImage(40, 30);
    image.orientation(Magick::RightTopOrientation);  // ImageMagick writes this into the file
    // Only the JPEG gets a hand-made EXIF profile with its orientation. The blob is given an
    // explicit length because the data contains zero bytes.
    if (std::string(format) == "JPEG") image.profile("EXIF", Magick::Blob(exif.data(), exif.size()));
    const std::string source = m_dir.File(std::string("turned.") + format);
    WriteImage(image, format, source);
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, source.c_str(), 0, 0);
    // The probe must already report the upright size, while the loaded picture is checked only
    // after PrepareLoadedImage has been called.
    EXPECT_EQ(info.width, 30u);
    EXPECT_EQ(info.height, 40u);
    ASSERT_TRUE(engine->LoadImage(source.c_str()));
    engine->PrepareLoadedImage();
    EXPECT_EQ(engine->GetImageInfo()->width, 30u);
    EXPECT_EQ(engine->GetImageInfo()->height, 40u);
    const std::string out = m_dir.File(std::string("upright-") + format + ".jpg");
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    ASSERT_TRUE(engine->SaveImage(out.c_str()));
    Magick::Image written(out);
    EXPECT_EQ(written.columns(), 30u);
    EXPECT_EQ(written.rows(), 40u);
    // The pixels have been turned, so a remaining tag of 6 would make a viewer turn the picture a
    // second time.
    EXPECT_NE(written.attribute("exif:Orientation"), "6");
    // Turned right: the source's top-left (red) quadrant is now top-right.
    EXPECT_EQ(enginetest::PixelRgb(written, 25, 5).substr(0, 3), "254");
  }
}

TEST_F(CImgConvertTest, ErrorLogIsCappedKeepingOneOlderGeneration) {
  const std::string log = enginetest::WorkDir() + "/Errorlog.txt";
  {
    // Opened for appending, so that entries of earlier tests stay, and 1 MiB of filler brings the
    // log past its size limit.
    FILE* f = std::fopen(log.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    const std::string filler(1 << 20, 'x');
    std::fwrite(filler.data(), 1, filler.size(), f);
    std::fclose(f);
  }
  auto engine = NewEngine();
  EXPECT_FALSE(engine->LoadImage(m_dir.File("missing.png").c_str()));
  // One further failure must move the large log to ".old" and start a new one: the current file
  // holds little more than the new entry, and the old one at least the whole filler.
  EXPECT_LT(qpxtest::ReadFileBytes(log).size(), 4096u);
  EXPECT_GE(qpxtest::ReadFileBytes(log + ".old").size(), 1u << 20);
}

// ImageMagick's resources are counted for the whole process, so these limits hold for all
// engine objects and workers together.
TEST_F(CImgConvertTest, ResourceLimitsHoldADoubledLargePhotoAndStayWithinTheMachine) {
  using namespace MagickCore;
  enginetest::InitEngineOnce();
  // 200 % of 8000 x 6000 at eight bytes per pixel.
  const MagickSizeType pixels = 16000ULL * 12000ULL;
  // 16000 x 12000 is 192 million pixels, which at eight bytes each take 1536 million bytes.
  EXPECT_GE(GetMagickResourceLimit(AreaResource), pixels);
  // The three are added because ImageMagick can place a pixel cache in memory, in a mapped file or
  // on disk; a picture too large for one kind may still fit another.
  EXPECT_GE(GetMagickResourceLimit(MemoryResource) + GetMagickResourceLimit(MapResource) +
                GetMagickResourceLimit(DiskResource),
            pixels * 8);
  EXPECT_GE(GetMagickResourceLimit(WidthResource), 16000u);
  EXPECT_EQ(GetMagickResourceLimit(ThreadResource), 1u);
  const MagickSizeType physical = static_cast<MagickSizeType>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
  // Disk space is left out here, as only heap and mapped memory compete for RAM; the disk limit
  // has its own bound, half of the volume or 64 GiB, whichever is smaller.
  EXPECT_LE(GetMagickResourceLimit(MemoryResource) + GetMagickResourceLimit(MapResource), physical / 2);
  const std::filesystem::space_info space = std::filesystem::space(enginetest::WorkDir());
  EXPECT_LE(GetMagickResourceLimit(DiskResource), std::min<MagickSizeType>(space.capacity / 2, 64ULL << 30));
  // Our policy beside the program also bounds a single request outside the pixel caches.
  EXPECT_LE(GetMaxMemoryRequest(), 2ULL << 30);
}

// Notes what the engine reports for one stage and can ask for a stop through a flag owned by the
// test. The engine is given a plain pointer to it, so the monitor and the flag must outlive the
// engine's use of them.
class RecordingMonitor : public IMonitorProgress {
 public:
  explicit RecordingMonitor(int32_t stage, std::atomic<bool>* cancel = nullptr) : m_stage(stage), m_cancel(cancel) {}
  bool OnProgress(const char* tag, int32_t done, int32_t total) override {
    tags.emplace_back(tag);
    // A total of 0 is counted because an observer that turns done and total into a percentage
    // would divide by it.
    if (total == 0) zeroTotals++;
    // reports grows only while cancelAfter is above 0, because && stops at the first false part.
    // With cancelAfter at 3, the third report sets the flag; without a flag, nothing is cancelled.
    if (cancelAfter > 0 && ++reports >= cancelAfter && m_cancel) m_cancel->store(true);
    // Returning true on every call means that a stop can only be requested through IsCancelled,
    // which is the path the cancel tests are about.
    return true;
  }
  int32_t GetStage() override { return m_stage; }
  bool IsCancelled() override { return m_cancel && m_cancel->load(); }

  std::vector<std::string> tags;
  int zeroTotals { 0 };
  int cancelAfter { 0 };
  int reports { 0 };

 private:
  int32_t m_stage;
  std::atomic<bool>* m_cancel;
};

TEST_F(CImgConvertTest, RoutesReportsToTheStageInProgress) {
  const std::string gif = m_dir.File("dither.gif");
  RecordingMonitor load(0), save(1), resize(2), dither1(3), dither2(4);
  auto engine = NewEngine();
  // Each monitor is registered under its own stage number, so a report sent to the wrong stage
  // ends up in the wrong tag list and fails a prefix check.
  for (RecordingMonitor* m : {&load, &resize, &dither1, &dither2, &save}) engine->SetProgressMonitor(m->GetStage(), m);
  const std::string photo = m_dir.File("photo.png");
  // Noise gives the picture many colours, more than a GIF palette of 256 entries is likely to
  // hold, so saving has real colour reduction to do.
  Magick::Image noisy(Magick::Geometry(64, 64), Magick::Color("white"));
  noisy.addNoise(Magick::GaussianNoise);
  WriteImage(noisy, "PNG", photo);
  ASSERT_TRUE(engine->LoadImage(photo.c_str()));
  ASSERT_TRUE(engine->ResizeImage(50, 40));
  ASSERT_TRUE(engine->SetOutputFormat("GIF"));
  ASSERT_TRUE(engine->SaveImage(gif.c_str())) << engine->GetLastErrorText();
  // An empty list passes. This suits the two dither stages, which are not required to report; for
  // load, resize and save a separate check demands at least one report.
  const auto allStartWith = [](const std::vector<std::string>& tags, const char* prefix) {
    for (const std::string& t : tags) {
      if (t.rfind(prefix, 0) != 0) return false;
    }
    return true;
  };
  EXPECT_FALSE(load.tags.empty());
  EXPECT_FALSE(resize.tags.empty());
  EXPECT_FALSE(save.tags.empty());
  EXPECT_TRUE(allStartWith(resize.tags, "Resiz"));
  EXPECT_TRUE(allStartWith(dither1.tags, "Dither"));
  EXPECT_TRUE(allStartWith(dither2.tags, "Dither"));
  for (RecordingMonitor* m : {&load, &resize, &dither1, &dither2, &save}) EXPECT_EQ(m->zeroTotals, 0);
  engine.reset();  // nothing may call an observer after this
}

// The flag is raised by the third report, while the resize is running, so this tests stopping work
// in progress. The call must then return false with a text, not deliver a partly resized picture
// as a success.
TEST_F(CImgConvertTest, CancelStopsALargeResize) {
  const std::string big = m_dir.File("big.png");
  WriteImage(QuadrantImage(1000, 800), "PNG", big);
  std::atomic<bool> cancel { false };
  RecordingMonitor resize(2, &cancel);
  resize.cancelAfter = 3;
  auto engine = NewEngine();
  engine->SetProgressMonitor(2, &resize);
  ASSERT_TRUE(engine->LoadImage(big.c_str()));
  EXPECT_FALSE(engine->ResizeImage(6000, 4800));
  EXPECT_STRNE(engine->GetLastErrorText(), "");
  EXPECT_LT(resize.reports, 100);  // stopped early, not after 4800 rows
}

TEST_F(CImgConvertTest, CancelledSaveLeavesNoOutput) {
  // The flag is set from the start, but the load still succeeds because the monitor is attached
  // afterwards and for the save stage only.
  std::atomic<bool> cancel { true };
  RecordingMonitor save(1, &cancel);
  const std::string out = m_dir.File("cancelled.png");
  Reserve(out);
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(m_source.c_str()));
  engine->SetProgressMonitor(1, &save);
  ASSERT_TRUE(engine->SetOutputFormat("PNG"));
  EXPECT_FALSE(engine->SaveImage(out.c_str()));
  EXPECT_EQ(qpxtest::ReadFileBytes(out).size(), 0u);
}

// Each thread makes its own engine for each conversion and shares only the source file, which is
// read. Output names contain thread and round number, so no two conversions write to the same
// file.
TEST_F(CImgConvertTest, FourEnginesOnFourThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> converted { 0 };
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const std::string out = m_dir.File("t" + std::to_string(t) + "-" + std::to_string(i) + ".jpg");
        auto engine = NewEngine();
        // A failed step leaves the count alone, and the total is compared in the main thread after
        // the joins: 4 threads x 5 rounds = 20.
        if (engine->LoadImage(m_source.c_str()) && engine->ResizeImage(80, 60) && engine->SetOutputFormat("JPG") &&
            engine->SaveImage(out.c_str()))
          ++converted;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(converted.load(), 20);
}

TEST_F(CImgConvertTest, EngineStaysUsableAfterBatchEnd) {
  // A new engine must still load afterwards, so this call may not close down anything for good
  // that later engines in the process need.
  OnOverMagick();
  auto engine = NewEngine();
  EXPECT_TRUE(engine->LoadImage(m_source.c_str()));
}

}  // namespace
