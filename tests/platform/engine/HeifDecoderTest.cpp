/*
 * Builds HEIC files in memory, sound ones and deliberately broken ones, writes them to a temporary
 * directory and runs them through the engine's probe, load and save calls. Sound files are judged
 * by reading the output back with Magick++ and sampling pixels or comparing sizes; broken ones
 * must leave an error text in the engine. Files that could stop the process inside a library go
 * through ProbeAndLoadInChild, which forks and sends the result back over a pipe. Within an engine
 * the order is load, then resize or output settings, then save, because saving needs a loaded
 * picture. The HeifFile tests edit a sound item graph before serialising it, so a failure can be
 * traced to that one edit.
 */
#include "EngineFixture.h"
#include "HeifContainer.h"
#include "HeifFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>
#include <unistd.h>

namespace {

using enginetest::AssembleHeic;
using enginetest::EncodeHeic;
using enginetest::HeicLayout;
using enginetest::NewEngine;
using enginetest::Picture;
using enginetest::Quadrants;
using enginetest::Rgba;

// The order matters: the values index the rows of kRgb in Near. kClear stands for full
// transparency rather than for a colour.
enum Colour { kRed, kGreen, kBlue, kWhite, kClear };

// True when the pixel is within 0.2 of the expected colour on each channel, a margin that absorbs
// lossy HEVC and JPEG coding. A coloured quadrant must also be opaque, so a red pixel with
// transparency 0.5 does not count as red. For kClear the colour is ignored, since it means nothing
// where the pixel is invisible.
bool Near(const Magick::ColorRGB& c, Colour expected) {
  static const double kRgb[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}};
  if (expected == kClear) return c.alpha() > 0.9;  // ImageMagick 6: alpha is transparency
  for (int i = 0; i < 3; ++i) {
    const double v = i == 0 ? c.red() : i == 1 ? c.green() : c.blue();
    if (std::abs(v - kRgb[expected][i]) > 0.2) return false;
  }
  return c.alpha() < 0.1;
}

// The colours at the centres of the four quadrants of a written file.
void ExpectQuadrants(const std::string& path, size_t width, size_t height, const Colour (&expected)[4]) {
  Magick::Image image(path);
  image.classType(Magick::DirectClass);  // Magick++ 6 reads palette pixels from a stale index
  ASSERT_EQ(image.columns(), width);
  ASSERT_EQ(image.rows(), height);
  // A quarter and three quarters of each side hit the quadrant centres, far from the edges where
  // compression mixes neighbouring colours. For 96 x 64 the columns are 24 and 72 and the rows 16
  // and 48.
  const ssize_t xs[] = {static_cast<ssize_t>(width / 4), static_cast<ssize_t>(width * 3 / 4)};
  const ssize_t ys[] = {static_cast<ssize_t>(height / 4), static_cast<ssize_t>(height * 3 / 4)};
  for (int q = 0; q < 4; ++q) {
    // q runs top-left, top-right, bottom-left, bottom-right: q = 2 gives column index 0 and row
    // index 1, the bottom-left quadrant. The expected arrays are written in the same order.
    const Magick::ColorRGB c = image.pixelColor(xs[q % 2], ys[q / 2]);
    EXPECT_TRUE(Near(c, expected[q])) << "quadrant " << q << ": " << c.red() << "," << c.green() << ","
                                      << c.blue() << " alpha " << c.alpha();
  }
}

// One row of the conversion table: how to build the file and what a viewer must see. The layout
// values are, in order, rotation in anticlockwise quarter turns, mirror axis (negative for none),
// grid columns and grid rows.
struct HeicCase {
  const char* name;
  HeicLayout layout;
  bool alpha;
  // The size after rotation, so a quarter turn of the 96 x 64 source is listed as 64 x 96.
  size_t width, height;  // as shown
  Colour shown[4];       // what ends up in each quadrant when shown (top-left, top-right, ...)
};

// Source pictures are 96 x 64 quadrants (red, green / blue, white); grids are 4 x 2 tiles of
// 64 x 64 (libheif's encoder wraps smaller pictures) coloured by the quadrant they fall in, so
// every case shows the same picture before transforming.
const HeicCase kCases[] = {
    {"Plain", {}, false, 96, 64, {kRed, kGreen, kBlue, kWhite}},
    {"Alpha", {}, true, 96, 64, {kRed, kGreen, kBlue, kClear}},
    {"RotatedQuarterAnticlockwise", {1, -1, 1, 1}, false, 64, 96, {kGreen, kWhite, kRed, kBlue}},
    {"RotatedHalf", {2, -1, 1, 1}, false, 96, 64, {kWhite, kBlue, kGreen, kRed}},
    {"RotatedQuarterClockwise", {3, -1, 1, 1}, false, 64, 96, {kBlue, kRed, kWhite, kGreen}},
    // libheif (and so every libheif-based viewer) reads imir axis 0 as top-bottom.
    {"MirrorAxisZeroFlipsTopBottom", {0, 0, 1, 1}, false, 96, 64, {kBlue, kWhite, kRed, kGreen}},
    {"MirrorAxisOneFlipsLeftRight", {0, 1, 1, 1}, false, 96, 64, {kGreen, kRed, kWhite, kBlue}},
    {"Grid", {0, -1, 4, 2}, false, 256, 128, {kRed, kGreen, kBlue, kWhite}},
    {"GridRotatedClockwise", {3, -1, 4, 2}, false, 128, 256, {kBlue, kRed, kWhite, kGreen}},
};

// Picks one of three ways to build the file: a plain encode when there is nothing to transform,
// one picture with transform properties, or a grid of flat tiles. The grid path does not look at
// c.alpha, because its tile colours are opaque.
std::string MakeHeic(const HeicCase& c) {
  const bool grid = c.layout.columns * c.layout.rows > 1;
  if (!grid && c.layout.rotation == 0 && c.layout.mirror < 0) return EncodeHeic(Quadrants(96, 64, c.alpha));
  if (!grid) return AssembleHeic({Quadrants(96, 64, c.alpha)}, c.layout);
  const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  // Tiles are collected row by row, left to right, which is the order in which a HEIF grid places
  // its inputs.
  std::vector<Picture> tiles;
  for (int row = 0; row < c.layout.rows; ++row) {
    for (int column = 0; column < c.layout.columns; ++column) {
      // Maps a tile to the quadrant it lies in. In a 4 x 2 grid the tile at row 1, column 2 gets 2
      // + 1 = 3, white; the one at row 0, column 1 gets 0, red.
      const int quadrant = (row >= c.layout.rows / 2 ? 2 : 0) + (column >= c.layout.columns / 2 ? 1 : 0);
      tiles.push_back(enginetest::Flat(64, 64, colours[quadrant]));
    }
  }
  return AssembleHeic(tiles, c.layout);
}

// The size is checked three times, in the probe, in the loaded picture and in the written file, so
// a rotation applied twice or left out in one stage shows up. The quadrant colours then tell apart
// transforms that give the same size, such as the two mirrors.
TEST(HeifDecoderTest, ConvertsHeicToJpgAndPngUprightWithTheRightSize) {
  qpxtest::TempDir dir;
  for (const HeicCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string heic = dir.Write(std::string(c.name) + ".heic", MakeHeic(c));
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, heic.c_str(), 0, 0);
    ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    for (const char* format : {"PNG", "JPG"}) {
      SCOPED_TRACE(format);
      const std::string out = dir.File(std::string(c.name) + "." + format);
      enginetest::Reserve(out);
      // Converting with an engine of its own for each format keeps the probe and the previous
      // format's settings out of the result.
      auto convert = NewEngine();
      ASSERT_TRUE(convert->LoadImage(heic.c_str())) << convert->GetLastErrorText();
      convert->PrepareLoadedImage();
      EXPECT_EQ(convert->GetImageInfo()->width, info.width);
      EXPECT_EQ(convert->GetImageInfo()->height, info.height);
      ASSERT_TRUE(convert->SetOutputFormat(format));
      ASSERT_TRUE(convert->SetQuality(95, format, 0));
      ASSERT_TRUE(convert->SaveImage(out.c_str())) << convert->GetLastErrorText();
      // A copy, because the table is const and the PNG and JPG passes expect different colours in
      // the transparent quadrant.
      Colour shown[4];
      std::copy(std::begin(c.shown), std::end(c.shown), shown);
      // JPEG has no alpha: what is transparent shows white.
      if (std::string(format) == "JPG") std::replace(std::begin(shown), std::end(shown), kClear, kWhite);
      ExpectQuadrants(out, c.width, c.height, shown);
    }
  }
}

// JPEG holds no transparency: an alpha HEIC goes onto white, its half-transparent colours
// blended, whether the file codes its colour straight or premultiplied by alpha.
TEST(HeifDecoderTest, AlphaHeicIsComposedOntoWhiteForJpgAndKeptForPng) {
  // Opacity here is 1 for solid and 0 for invisible, the reverse of what Magick++ 6 reports. In
  // the JPG row, half-transparent red over white keeps red at 1, while green and blue become 1 -
  // 128/255, about 0.5.
  struct Expected {
    double r, g, b, opacity;
  };
  struct Case {
    const char* format;
    Expected shown[4];
  } const kCases[] = {
      {"JPG", {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0.5, 0.5, 1}}},
      {"PNG", {{1, 0, 0, 1}, {0, 1, 0, 1}, {-1, -1, -1, 0}, {1, 0, 0, 0.5}}},  // -1: any colour
  };
  qpxtest::TempDir dir;
  // Both codings are held to the same expected values. Treating premultiplied colour as straight
  // would darken the half-red quadrant: red would be read as about 0.5 instead of 1.
  for (const bool premultiplied : {false, true}) {
    Picture picture = Quadrants(128, 128, true);
    picture.quadrant[2] = {0, 0, 0, 0};      // black where nothing is: shows if alpha is dropped
    picture.quadrant[3] = {255, 0, 0, 128};  // half red
    picture.premultiplied = premultiplied;
    const std::string heic = dir.Write("sticker.heic", EncodeHeic(picture));
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.format) + (premultiplied ? " premultiplied" : " straight"));
      const std::string out = dir.File(std::string("sticker.") + c.format);
      auto engine = NewEngine();
      ASSERT_TRUE(engine->LoadImage(heic.c_str())) << engine->GetLastErrorText();
      ASSERT_TRUE(engine->SetOutputFormat(c.format));
      ASSERT_TRUE(engine->SetQuality(95, c.format, 0));
      ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
      Magick::Image written(out);
      written.classType(Magick::DirectClass);
      for (int q = 0; q < 4; ++q) {
        // The picture is 128 x 128, so 32 and 96 are the quadrant centres.
        const Magick::ColorRGB pixel = written.pixelColor(q % 2 ? 96 : 32, q / 2 ? 96 : 32);
        // Turns transparency into opacity. An image without a matte channel, as read from a JPEG,
        // counts as fully opaque.
        const double got[] = {pixel.red(), pixel.green(), pixel.blue(), written.matte() ? 1 - pixel.alpha() : 1};
        const Expected& e = c.shown[q];
        const double want[] = {e.r, e.g, e.b, e.opacity};
        for (int i = 0; i < 4; ++i) {
          // A negative expectation matches any value; it is used for the colour of the fully
          // transparent PNG quadrant, where only the opacity counts.
          if (want[i] < 0) continue;
          EXPECT_NEAR(got[i], want[i], 0.07) << "quadrant " << q << " channel " << i;
        }
      }
    }
  }
}

// Decodes the same bytes once with libheif directly and once through the engine, and demands
// identical pixels. The picture carries a quarter turn, so the comparison covers the transform as
// well as the colours.
TEST(HeifDecoderTest, OrdinaryFilesNeedNoRepairAndDecodeAsLibheifDoes) {
  qpxtest::TempDir dir;
  const std::string bytes = MakeHeic(kCases[2]);
  tkm::heif::Container container;
  std::string error;
  ASSERT_TRUE(tkm::heif::ParseContainer(bytes, container, error)) << error;
  std::string repaired;
  // Unchanged means the repair step found nothing to rewrite, so both decodes start from the same
  // data.
  EXPECT_EQ(tkm::heif::RepairForLibheif(bytes, container, repaired, error), tkm::heif::RepairOutcome::Unchanged);

  // libheif on its own, for comparison.
  heif_context* ctx = heif_context_alloc();
  // libheif keeps a pointer to the buffer here instead of copying it, so bytes must stay alive and
  // unmodified until the context is freed.
  ASSERT_EQ(heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr).code, heif_error_Ok);
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(ctx, &handle);
  heif_image* image = nullptr;
  ASSERT_EQ(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
            heif_error_Ok);
  int stride = 0;
  // The plane belongs to the decoded image and is valid only until that is released. The stride is
  // the distance in bytes between rows and can exceed width * 3 because of padding.
  const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);

  const std::string heic = dir.Write("plain.heic", bytes);
  // PPM stores samples uncompressed, so a difference found below comes from decoding and not from
  // the output format.
  const std::string out = dir.File("plain.ppm");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(heic.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("PPM"));
  ASSERT_TRUE(engine->SaveImage(out.c_str()));
  Magick::Image written(out);
  written.classType(Magick::DirectClass);
  ASSERT_EQ(static_cast<int>(written.columns()), heif_image_get_width(image, heif_channel_interleaved));
  int differences = 0;
  for (size_t y = 0; y < written.rows(); ++y) {
    for (size_t x = 0; x < written.columns(); ++x) {
      const Magick::ColorRGB c = written.pixelColor(static_cast<ssize_t>(x), static_cast<ssize_t>(y));
      // Rows are stepped by stride and pixels by three bytes, for interleaved RGB.
      const uint8_t* p = plane + y * static_cast<size_t>(stride) + x * 3;
      // Scales the 0..1 channel back to a byte. Adding 0.5 rounds to nearest; plain truncation
      // could turn 127.999 into 127 and report a false difference.
      if (static_cast<int>(c.red() * 255 + 0.5) != p[0] || static_cast<int>(c.green() * 255 + 0.5) != p[1] ||
          static_cast<int>(c.blue() * 255 + 0.5) != p[2])
        ++differences;
    }
  }
  // Mismatches are counted and checked once, so a wrong decode gives one failure instead of one
  // for each pixel.
  EXPECT_EQ(differences, 0);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(ctx);
}

// After the refused load the engine must still accept an output format, yet saving has to fail and
// create no file, since there is no picture to write.
TEST(HeifDecoderTest, NalLengthSizeZeroFailsWithATextAndNoOutput) {
  qpxtest::TempDir dir;
  const std::string heic = dir.Write("zero.heic", enginetest::SharedHeic("hvcc_nal_length_zero.heic"));
  const std::string out = dir.File("zero.jpg");
  auto engine = NewEngine();
  ImgInfo info {};
  engine->ProbeImage(&info, heic.c_str(), 0, 0);
  EXPECT_FALSE(engine->LoadImage(heic.c_str()));
  EXPECT_STRNE(engine->GetLastErrorText(), "");
  ASSERT_TRUE(engine->SetOutputFormat("JPG"));
  EXPECT_FALSE(engine->SaveImage(out.c_str()));
  EXPECT_FALSE(qpxtest::FileExists(out));
}

}  // namespace

namespace {

// Asks for cancellation as soon as one progress report has arrived. OnProgress itself returns
// true, so the stop comes from IsCancelled, and the counter proves that the operation had begun.
class CancelOnSave : public IMonitorProgress {
 public:
  bool OnProgress(const char*, int32_t, int32_t) override {
    ++reports;
    return true;
  }
  bool IsCancelled() override { return reports > 0; }
  int reports { 0 };
};

TEST(HeifDecoderTest, HeicToJpegHonoursDensityResizeAndCancel) {
  qpxtest::TempDir dir;
  const std::string heic = dir.Write("photo.heic", EncodeHeic(Quadrants(256, 128)));
  {
    const std::string out = dir.File("dense.jpg");
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(heic.c_str()));
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    ASSERT_TRUE(engine->SetDensity(300, 1));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    Magick::Image written(out);
    EXPECT_NEAR(written.xResolution(), 300, 0.5);
  }
  {
    const std::string out = dir.File("small.jpg");
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(heic.c_str()));
    // The source is 256 x 128, so 64 x 16 changes the proportions from 2:1 to 4:1. The size must
    // be taken as given, not fitted to the aspect ratio.
    ASSERT_TRUE(engine->ResizeImage(64, 16));
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    Magick::Image written(out);
    EXPECT_EQ(written.columns(), 64u);
    EXPECT_EQ(written.rows(), 16u);
  }
  {
    const std::string out = dir.File("cancelled.jpg");
    enginetest::Reserve(out);
    // Declared before the engine so that it is destroyed after it; the engine is handed its
    // address.
    CancelOnSave save;
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(heic.c_str()));
    // Installed after loading, so the reports counted below come from the later calls and the
    // cancellation hits the save.
    engine->SetProgressMonitor(1, &save);
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    EXPECT_FALSE(engine->SaveImage(out.c_str()));
    EXPECT_GT(save.reports, 0);
    // A cancelled save must not leave part of a JPEG behind.
    EXPECT_EQ(qpxtest::ReadFileBytes(out).size(), 0u);
  }
}

}  // namespace

#include <zip.h>

namespace {

// A live photo as phones export it: a ZIP with the still picture and a movie.
std::string MakeLivp(const std::string& heic) {
  // The process id keeps test processes running at the same time from writing to the same archive.
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qpx-livp-" +
                           std::to_string(getpid()) + ".zip";
  int err = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  static const std::string movie = "not really a movie";
  // libzip does not copy these buffers; it reads them in zip_close. Both strings must therefore
  // outlive that call. The movie is added first, so a reader that simply takes the first entry
  // would not find the photo.
  zip_file_add(zip, "IMG_0001.MOV", zip_source_buffer(zip, movie.data(), movie.size(), 0), ZIP_FL_OVERWRITE);
  zip_file_add(zip, "IMG_0001.HEIC", zip_source_buffer(zip, heic.data(), heic.size(), 0), ZIP_FL_OVERWRITE);
  // The archive is written to disk only here, so the file can be read back only afterwards.
  zip_close(zip);
  std::string bytes = qpxtest::ReadFileBytes(path);
  std::remove(path.c_str());
  return bytes;
}

TEST(HeifDecoderTest, LivpReadsThePhotoInside) {
  qpxtest::TempDir dir;
  const std::string livp = dir.Write("IMG_0001.livp", MakeLivp(EncodeHeic(Quadrants(96, 64))));
  auto engine = NewEngine();
  ImgInfo info {};
  engine->ProbeImage(&info, livp.c_str(), 0, 0);
  ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
  EXPECT_EQ(info.width, 96u);
  // The reported file size is that of the whole archive, not of the picture inside it.
  EXPECT_EQ(info.fileSize, qpxtest::ReadFileBytes(livp).size());
  const std::string out = dir.File("IMG_0001.png");
  ASSERT_TRUE(engine->LoadImage(livp.c_str())) << engine->GetLastErrorText();
  ASSERT_TRUE(engine->SetOutputFormat("PNG"));
  ASSERT_TRUE(engine->SaveImage(out.c_str()));
  ExpectQuadrants(out, 96, 64, {kRed, kGreen, kBlue, kWhite});

  // The archive itself is valid but its photo entry has zero bytes. Loading must fail with a text,
  // even on an engine that has just converted another file.
  const std::string empty = dir.Write("empty.livp", MakeLivp(""));
  EXPECT_FALSE(engine->LoadImage(empty.c_str()));
  EXPECT_STRNE(engine->GetLastErrorText(), "");
}

}  // namespace

namespace {

// Overwrites the first occurrence of `find` in bytes; fails the test when it is missing.
void Patch(std::string& bytes, const std::string& find, const std::string& replacement) {
  const size_t at = bytes.find(find);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, replacement.size(), replacement);
}

// Two 16-bit numbers in big-endian order, as the grid descriptor stores them: Be16(128, 64) gives
// the bytes 00 80 00 40.
std::string Be16(uint16_t a, uint16_t b) {
  return {static_cast<char>(a >> 8), static_cast<char>(a), static_cast<char>(b >> 8), static_cast<char>(b)};
}

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

TEST(HeifDecoderTest, TinyGridDeclaringAHugeCanvasFailsBeforeDecoding) {
  // libheif 1.15 allocates a grid's canvas by its descriptor (gigabytes here) before it looks
  // at the tiles; the probe reports the item's ispe, so the two must also agree.
  struct Case {
    const char* name;
    bool patchIspe;
  } const cases[] = {{"canvas and ispe", true}, {"canvas only", false}};
  qpxtest::TempDir dir;
  const std::string grid =
      AssembleHeic({Quadrants(64, 64), Quadrants(64, 64)}, HeicLayout {0, -1, 2, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = grid;
    // Descriptor: version 0, flags 0, rows - 1, columns - 1, 16-bit width and height.
    Patch(bytes, std::string("\0\0\0\1", 4) + Be16(128, 64), std::string("\0\0\0\1", 4) + Be16(32000, 32000));
    // Including the old size in the search picks the grid's own ispe box; those of the 64 x 64
    // tiles do not match.
    if (c.patchIspe) Patch(bytes, "ispe" + std::string(4, '\0') + Be32(128) + Be32(64),
                           "ispe" + std::string(4, '\0') + Be32(32000) + Be32(32000));
    const std::string heic = dir.Write("huge.heic", bytes);
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, heic.c_str(), 0, 0);
    EXPECT_EQ(info.failed, 1);
    EXPECT_FALSE(engine->LoadImage(heic.c_str()));
    EXPECT_NE(std::string(engine->GetLastErrorText()).find("HEIF"), std::string::npos) << engine->GetLastErrorText();
  }
}

}  // namespace

#include <sys/wait.h>

namespace {

using enginetest::BuildHeif;
using enginetest::HeifFile;
using enginetest::HeifItem;
using enginetest::OverlayOfTwoTiles;

// The defaults describe a child that never reported: status stays -1 when the pipe, the fork or
// the wait fails, which no exit code or signal can produce.
struct ChildOutcome {
  int status { -1 };      // exit code, or 128 + signal
  bool probeFailed { false };
  bool loaded { false };
  std::string loadError;
};

// Probe and load in a child process, so that an abort inside a library fails this test alone.
ChildOutcome ProbeAndLoadInChild(const std::string& path) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, path.c_str(), 0, 0);
    const char probe = info.failed ? 'f' : 'o';
    const char load = engine->LoadImage(path.c_str()) ? 'o' : 'f';
    const std::string report = std::string(1, probe) + load + engine->GetLastErrorText();
    // _exit leaves without running destructors or exit handlers, so the child cannot delete the
    // parent's temporary directory or continue the test run.
    if (write(pipeFds[1], report.data(), report.size()) < 0) _exit(3);
    _exit(0);
  }
  // The parent has to close its copy of the write end, or the read loop would never see end of
  // file.
  close(pipeFds[1]);
  std::string report;
  char buffer[512];
  // Reads until the child closes the pipe, and does so before waiting: a child blocked on a full
  // pipe would never exit.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  ChildOutcome outcome;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return outcome;
  // A child stopped by an assertion raises SIGABRT, signal 6, and gives 134.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // A child that died early sent nothing, so the flags keep their defaults and the status tells
  // what happened.
  if (report.size() >= 2) {
    outcome.probeFailed = report[0] == 'f';
    outcome.loaded = report[1] == 'o';
    outcome.loadError = report.substr(2);
  }
  return outcome;
}

TEST(HeifDecoderTest, OverlayOfTilesConverts) {
  qpxtest::TempDir dir;
  const std::string heic = dir.Write("overlay.heic", BuildHeif(OverlayOfTwoTiles()));
  const std::string out = dir.File("overlay.png");
  auto engine = NewEngine();
  ASSERT_TRUE(engine->LoadImage(heic.c_str())) << engine->GetLastErrorText();
  ASSERT_TRUE(engine->SetOutputFormat("PNG"));
  ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
  // The two tiles lie side by side, red on the left and green on the right, so the upper and lower
  // quadrants of each half match.
  ExpectQuadrants(out, 128, 64, {kRed, kGreen, kRed, kGreen});
}

// libheif 1.15 stops the process on an assertion when a derived image names something it
// cannot decode; the engine must refuse such files itself, in probe and load alike.
TEST(HeifDecoderTest, DamagedItemGraphFailsWithATextInsteadOfAborting) {
  struct Case {
    const char* name;
    std::function<void(HeifFile&)> damage;
    const char* reason;  // part of the text
  };
  // In the sound file items[2] is the overlay, with id 3, and references[0] lists the images it is
  // made of. Each entry changes one aspect of that graph and names the words its refusal must
  // contain.
  const Case kCases[] = {
      {"TileOfUnknownType", [](HeifFile& f) { f.items[1].type = "hvc9"; }, "no image"},
      {"TileThatDoesNotExist", [](HeifFile& f) { f.references[0].to = {1, 9}; }, "does not exist"},
      {"TileThatIsMetadata",
       [](HeifFile& f) {
         f.items.push_back(HeifItem {4, "Exif", std::string(4, '\0') + "II*", {}, true});
         f.references[0].to = {1, 4};
       },
       "no image"},
      {"FewerOffsetsThanImages", [](HeifFile& f) { f.items[2].data = enginetest::OverlayData(128, 64, {{0, 0}}); },
       "offset"},
      {"GridOfMoreTilesThanNamed",
       [](HeifFile& f) {
         f.items[2].type = "grid";
         // A 2 x 2 grid needs four inputs while the reference still names two.
         f.items[2].data = enginetest::GridData(2, 2, 128, 128);
         f.items[2].properties = {{enginetest::IspeBox(128, 128), false}};
       },
       "tiles"},
      {"DerivesFromItself", [](HeifFile& f) { f.references[0].to = {1, 3}; }, "itself"},
      {"DerivesFromItselfThroughAnother",
       [](HeifFile& f) {
         f.items.push_back(HeifItem {4, "iden", "", {}, true});
         f.references[0].to = {1, 4};
         // Closes a loop of two steps: item 3 derives from 4, and 4 from 3. A check that looks
         // only for an item naming itself would miss it.
         f.references.push_back({"dimg", 4, {3}});
       },
       "itself"},
      {"IdenOfTwoImages",
       [](HeifFile& f) {
         f.items.push_back(HeifItem {4, "iden", "", {{enginetest::IspeBox(64, 64), false}}, false});
         f.references.push_back({"dimg", 4, {1, 2}});
         // The new item becomes the primary image, so that it is the one the engine has to
         // resolve.
         f.primary = 4;
       },
       "instead of one"},
      {"OverlayOfNothing", [](HeifFile& f) { f.references.clear(); }, "no image"},
  };
  qpxtest::TempDir dir;
  const HeifFile good = OverlayOfTwoTiles();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Damages a copy, so the cases do not add up.
    HeifFile file = good;
    c.damage(file);
    const std::string heic = dir.Write(std::string(c.name) + ".heic", BuildHeif(file));
    const ChildOutcome outcome = ProbeAndLoadInChild(heic);
    EXPECT_EQ(outcome.status, 0);
    // After a crash there is no report worth checking, so the remaining expectations would only
    // repeat the failure.
    if (outcome.status != 0) continue;
    EXPECT_TRUE(outcome.probeFailed);
    EXPECT_FALSE(outcome.loaded);
    EXPECT_NE(outcome.loadError.find("文件结构无效"), std::string::npos) << outcome.loadError;
    EXPECT_NE(outcome.loadError.find(c.reason), std::string::npos) << outcome.loadError;
  }
}

// libheif 1.15 reads past a buffer for an overlay image left of its canvas, and recurses (and
// re-decodes) along derivation chains until its stack runs out; the engine refuses those files,
// while what stays in bounds still converts.
TEST(HeifDecoderTest, DerivedImagesPastTheLimitsFailWithATextOthersConvert) {
  const HeifItem red = enginetest::TileItem(1, enginetest::EncodeTile(enginetest::Flat(64, 64, {255, 0, 0, 255})), true);
  HeifFile leftOfCanvas;
  // An offset of -1 puts the tile one pixel left of the canvas, the smallest step out of bounds on
  // that side.
  leftOfCanvas.items = {red, HeifItem {2, "iovl", enginetest::OverlayData(200, 200, {{-1, 0}}),
                                       {{enginetest::IspeBox(200, 200), false}}, false}};
  leftOfCanvas.references = {{"dimg", 2, {1}}};
  leftOfCanvas.primary = 2;
  HeifFile pastTheRightEdge = OverlayOfTwoTiles();
  // The second tile covers columns 64 to 127 of a canvas 100 wide, so only its first 36 columns
  // show. The right-hand sample at column 75 still falls on green.
  pastTheRightEdge.items[2].data = enginetest::OverlayData(100, 64, {{0, 0}, {64, 0}});
  pastTheRightEdge.items[2].properties = {{enginetest::IspeBox(100, 64), false}};
  struct Case {
    const char* name;
    HeifFile file;
    const char* refusal;  // nullptr: converts
    size_t width, height;
    Colour shown[4];
  };
  // Eight levels of iden must convert and twelve must be refused, so the limit may be moved within
  // that range without touching this table.
  const Case kCases[] = {
      {"OverlayTileLeftOfTheCanvas", leftOfCanvas, "outside its canvas", 0, 0, {}},
      {"IdenChainOfTwelve", enginetest::DerivationChain(red, 64, 64, "iden", 12, false), "levels", 0, 0, {}},
      {"GridChainOfHundred", enginetest::DerivationChain(red, 64, 64, "grid", 100, true), "levels", 0, 0, {}},
      {"IdenChainOfEight", enginetest::DerivationChain(red, 64, 64, "iden", 8, false), nullptr, 64, 64,
       {kRed, kRed, kRed, kRed}},
      {"OverlayTilePastTheRightEdge", pastTheRightEdge, nullptr, 100, 64, {kRed, kGreen, kRed, kGreen}},
  };
  qpxtest::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string heic = dir.Write(std::string(c.name) + ".heic", BuildHeif(c.file));
    // Refusals are tested in a child because a missed check could crash the process; files that
    // convert run here, where the output can be compared.
    if (c.refusal) {
      const ChildOutcome outcome = ProbeAndLoadInChild(heic);
      ASSERT_EQ(outcome.status, 0);
      EXPECT_TRUE(outcome.probeFailed);
      EXPECT_FALSE(outcome.loaded);
      // rfind with position 0 matches only at the start, so this checks the prefix of the text.
      EXPECT_EQ(outcome.loadError.rfind("Err:HEIF: 文件结构无效", 0), 0u) << outcome.loadError;
      EXPECT_NE(outcome.loadError.find(c.refusal), std::string::npos) << outcome.loadError;
      continue;
    }
    const std::string out = dir.File(std::string(c.name) + ".png");
    auto engine = NewEngine();
    ASSERT_TRUE(engine->LoadImage(heic.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat("PNG"));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    ExpectQuadrants(out, c.width, c.height, c.shown);
  }
}

// libheif answers "maybe" for files whose major brand is mif1 or msf1 (most phone photos);
// every file naming a HEIF brand must still reach the engine's own checks and repairs, never
// ImageMagick's HEIC coder.
TEST(HeifDecoderTest, EveryFileNamingAHeifBrandTakesTheEnginesPath) {
  struct Case {
    const char* name;
    const char* major;
    std::vector<std::string> brands;
  };
  const Case kCases[] = {
      {"MajorMif1", "mif1", {"mif1"}},
      {"MajorMsf1", "msf1", {"msf1", "mif1"}},
      {"MajorMif1WithMiaf", "mif1", {"mif1", "miaf", "MiHE"}},
      {"ForeignMajorCompatibleHeic", "abcd", {"heic", "mif1"}},
      {"MajorHeic", "heic", {"mif1", "heic"}},
  };
  qpxtest::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeifFile file = OverlayOfTwoTiles();
    file.majorBrand = c.major;
    file.brands = c.brands;
    const std::string good = dir.Write(std::string(c.name) + ".heic", BuildHeif(file));
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, good.c_str(), 0, 0);
    ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
    EXPECT_EQ(info.width, 128u);
    ASSERT_TRUE(engine->LoadImage(good.c_str())) << engine->GetLastErrorText();

    // Reuses the same brands and changes only the type of one tile, so the two files differ in
    // nothing else that matters.
    file.items[1].type = "hvc9";
    const std::string damaged = dir.Write(std::string(c.name) + "-damaged.heic", BuildHeif(file));
    const ChildOutcome outcome = ProbeAndLoadInChild(damaged);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.loadError.find("文件结构无效"), std::string::npos) << outcome.loadError;
  }
}

}  // namespace

namespace {

// A HEIC whose colour profile box holds only zeros: ImageMagick throws when the profile reaches
// an image, which for a picture kept in the decoder's planes happens only in the operation that
// needs pixels. Each must fail with a text instead of throwing out of the engine.
TEST(HeifDecoderTest, ZeroedColourProfileFailsWithATextInsteadOfThrowing) {
  HeifFile file = enginetest::LayOutHeic({Quadrants(64, 64)}, HeicLayout {});
  const std::string colr = "colrprof" + std::string(132, '\0');
  // A box starts with its 32-bit length, which counts the length field itself: 4 + 8 + 132 = 144
  // bytes here.
  file.items[0].properties.push_back({Be32(static_cast<uint32_t>(4 + colr.size())) + colr, false});
  qpxtest::TempDir dir;
  const std::string heic = dir.Write("zero-icc.heic", BuildHeif(file));
  const std::string png = dir.File("out.png");
  struct Case {
    const char* name;
    std::function<bool(IImgConvert&)> operation;
  };
  const Case kCases[] = {
      {"Resize", [](IImgConvert& e) { return e.ResizeImage(32, 32); }},
      {"SaveAsPng", [&](IImgConvert& e) { return e.SetOutputFormat("PNG") && e.SaveImage(png.c_str()); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto engine = NewEngine();
    bool ok = false;
    try {
      // Either step may be the one that refuses the profile. What counts is that the whole
      // sequence reports false, whether the pixels are needed at load or only later.
      ok = engine->LoadImage(heic.c_str()) && c.operation(*engine);
    } catch (...) {
      // The exception is caught so that it is recorded against this case and the next one still
      // runs.
      ADD_FAILURE() << "an exception left the engine";
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::string(engine->GetLastErrorText()).rfind("Err:", 0), 0u) << engine->GetLastErrorText();
    EXPECT_FALSE(qpxtest::FileExists(png));
  }
}

}  // namespace
