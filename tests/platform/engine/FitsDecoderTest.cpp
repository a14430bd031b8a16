/*
 * Builds small FITS files in memory and hands them to tkm::DecodeFits, checking pixel colours for
 * sound files and a refusal with an error text for damaged ones. Card and Value format single
 * header cards, and Fits joins them with the pixel data into padded blocks.
 */
#include "FitsDecoder.h"

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pads to the fixed 80 characters of a header card. Longer text would wrap the unsigned
// subtraction and make the string constructor throw.
std::string Card(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Right-aligns the value to end at column 30: "16" gets 18 spaces after the "= ". The min keeps
// the space count from wrapping for values over 20 characters.
std::string Value(const char* key, const std::string& value) {
  std::string card = key;
  card.resize(8, ' ');
  card += "= " + std::string(20 - std::min<size_t>(20, value.size()), ' ') + value;
  return Card(card);
}

// A FITS file as a writer lays it out: header blocks, then big-endian planes, bottom row first.
std::string Fits(int bitpix, int width, int height, int planes, const std::vector<std::string>& extra,
                 const std::string& data) {
  std::string header = Card("SIMPLE  =                    T") + Value("BITPIX", std::to_string(bitpix)) +
                       Value("NAXIS", planes > 1 ? "3" : "2") + Value("NAXIS1", std::to_string(width)) +
                       Value("NAXIS2", std::to_string(height));
  if (planes > 1) header += Value("NAXIS3", std::to_string(planes));
  for (const std::string& card : extra) header += Card(card);
  header += Card("END");
  // Rounds up to whole 2880-byte blocks: six cards are 480 bytes and become 2880. Headers are
  // filled with spaces, data with zero bytes, and empty data stays empty.
  header.resize((header.size() + 2879) / 2880 * 2880, ' ');
  std::string body = data;
  body.resize((body.size() + 2879) / 2880 * 2880, '\0');
  return header + body;
}

TEST(FitsDecoderTest, ReadsRowsBottomUpAndScalesEveryStoredType) {
  enginetest::InitEngineOnce();
  // 2 x 2 grey: stored bottom row (dark, dark), then top row (white, dark).
  struct Case {
    const char* name;
    int bitpix;
    std::vector<std::string> extra;
    std::string data;
  };
  // Lengths are given explicitly because the data contains zero bytes, which would end a plain
  // literal early. In the 16-bit case, 0x8000 is -32768 and becomes 0 after BZERO, while 0x7FFF
  // becomes 65535, full white.
  const Case cases[] = {
      {"8-bit", 8, {}, std::string("\x00\x00\xFF\x00", 4)},
      {"16-bit unsigned through BZERO", 16, {"BZERO   =              32768.0"},
       std::string("\x80\x00\x80\x00\x7F\xFF\x80\x00", 8)},
      {"float with DATAMIN/DATAMAX", -32, {"DATAMIN =                  0.0", "DATAMAX =                  2.0"},
       std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00", 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Magick::Image image;
    std::string error;
    ASSERT_TRUE(tkm::DecodeFits(Fits(c.bitpix, 2, 2, 1, c.extra, c.data), image, error)) << error;
    ASSERT_EQ(image.columns(), 2u);
    ASSERT_EQ(image.rows(), 2u);
    // The white value is stored third, at the start of the second row, and must come out at the
    // top left.
    EXPECT_EQ(enginetest::PixelRgb(image, 0, 0), "255,255,255");
    EXPECT_EQ(enginetest::PixelRgb(image, 1, 0), "0,0,0");
    EXPECT_EQ(enginetest::PixelRgb(image, 0, 1), "0,0,0");
  }
}

TEST(FitsDecoderTest, ThreePlanesAreRedGreenBlue) {
  enginetest::InitEngineOnce();
  Magick::Image image;
  std::string error;
  // With one pixel per plane, each byte is a whole plane, so swapped planes would change the
  // colour.
  ASSERT_TRUE(tkm::DecodeFits(Fits(8, 1, 1, 3, {}, std::string("\xFF\x80\x00", 3)), image, error)) << error;
  EXPECT_EQ(enginetest::PixelRgb(image, 0, 0), "255,128,0");
}

TEST(FitsDecoderTest, RefusesDamagedHeadersAndShortData) {
  const std::string good = Fits(8, 4, 4, 1, {}, std::string(16, '\x10'));
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The good file is 5760 bytes, one header block and one data block. Five cards stop just before
  // END, the sixth; 2880 bytes keep the full header and no pixels. The last case declares 10^12
  // pixels.
  const Case cases[] = {
      {"no END card", good.substr(0, 80 * 5)},
      {"data cut short", good.substr(0, 2880)},
      {"odd BITPIX", Fits(12, 4, 4, 1, {}, std::string(16, '\0'))},
      {"zero width", Fits(8, 0, 4, 1, {}, "")},
      {"absurd size", Fits(8, 1000000, 1000000, 1, {}, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Magick::Image image;
    std::string error;
    EXPECT_FALSE(tkm::DecodeFits(c.bytes, image, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
