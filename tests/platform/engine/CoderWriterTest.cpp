/*
 * Pushes a generated four-colour picture through tkm::WriteWithCoder and tkm::EncodeWithCoder,
 * then judges the result by what ImageMagick reads back, by the error text and by the folder's
 * contents. Each case works in a fresh TempDir, so a folder listing shows exactly what the calls
 * left behind.
 */
#include "CoderWriter.h"

#include "EngineFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using enginetest::PixelRgb;
using enginetest::QuadrantImage;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Holds only for a 40 x 30 QuadrantImage: its colours meet at x = 20 and y = 15, and each sample
// lies well inside one quadrant. A flipped or mirrored picture therefore fails.
void ExpectQuadrants(const Magick::Image& image) {
  EXPECT_EQ(image.columns(), 40u);
  EXPECT_EQ(image.rows(), 30u);
  EXPECT_EQ(PixelRgb(image, 5, 5), "255,0,0");
  EXPECT_EQ(PixelRgb(image, 35, 5), "0,255,0");
  EXPECT_EQ(PixelRgb(image, 5, 25), "0,0,255");
  EXPECT_EQ(PixelRgb(image, 35, 25), "255,255,255");
}

// The file path runs for every coder that some build may hand an empty blob, so it stays
// covered whatever ImageMagick does next.
TEST(CoderWriterTest, TheFilePathWritesTheSamePictureAsTheBlobPath) {
  for (const char* coder : {"PNG", "TIFF", "BMP", "PPM", "MIFF"}) {
    SCOPED_TRACE(coder);
    qpxtest::TempDir dir;
    Magick::Image image = QuadrantImage(40, 30);
    image.magick(coder);
    const std::string out = dir.File("out.img");
    std::string error;
    ASSERT_TRUE(tkm::WriteWithCoder(image, out, nullptr, error, tkm::CoderOutput::FileOnly)) << error;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"out.img"});  // no temporary left
    Magick::Image back;
    // The prefix names the reader explicitly, since the .img ending says nothing about the format.
    back.read(std::string(coder) + ":" + out);
    ExpectQuadrants(back);

    std::string encoded;
    ASSERT_TRUE(tkm::EncodeWithCoder(image, dir.Path(), encoded, error, tkm::CoderOutput::FileOnly)) << error;
    // The encode gets this same folder, so out.img from the write above must still be the only
    // entry.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"out.img"});
    Magick::Image decoded;
    decoded.read(Magick::Blob(encoded.data(), encoded.size()), std::string(coder));
    ExpectQuadrants(decoded);
  }
}

TEST(CoderWriterTest, TheFilePathReplacesTheReservedTarget) {
  qpxtest::TempDir dir;
  // Creates the target first, so the write meets an existing file and has to replace it.
  const std::string out = dir.Write("out.bmp", "");
  Magick::Image image = QuadrantImage(40, 30);
  image.magick("BMP");
  std::string error;
  ASSERT_TRUE(tkm::WriteWithCoder(image, out, nullptr, error, tkm::CoderOutput::FileOnly)) << error;
  Magick::Image back(out);
  ExpectQuadrants(back);
}

TEST(CoderWriterTest, ACancelLeavesNothingUnderTheFinalNameOnEitherPath) {
  for (const tkm::CoderOutput output : {tkm::CoderOutput::BlobFirst, tkm::CoderOutput::FileOnly}) {
    qpxtest::TempDir dir;
    Magick::Image image = QuadrantImage(40, 30);
    image.magick("PNG");
    std::string error;
    // The callback asks to cancel from its very first call.
    EXPECT_FALSE(tkm::WriteWithCoder(image, dir.File("out.png"), [] { return true; }, error, output));
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
  }
}

TEST(CoderWriterTest, AFolderThatCannotBeOpenedIsAnErrText) {
  qpxtest::TempDir dir;
  Magick::Image image = QuadrantImage(40, 30);
  image.magick("PNG");
  std::string error;
  EXPECT_FALSE(tkm::WriteWithCoder(image, dir.File("missing/out.png"), nullptr, error, tkm::CoderOutput::FileOnly));
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(error.rfind("Err:", 0), 0u) << error;
  std::string bytes;
  // Without this, text left by the first call could satisfy the second check.
  error.clear();
  EXPECT_FALSE(tkm::EncodeWithCoder(image, dir.File("missing"), bytes, error, tkm::CoderOutput::FileOnly));
  EXPECT_EQ(error.rfind("Err:", 0), 0u) << error;
}

}  // namespace
