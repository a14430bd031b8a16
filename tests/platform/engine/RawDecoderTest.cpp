#include "EngineFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using enginetest::NewEngine;

// A small DNG as a camera writes one: an uncompressed 16-bit Bayer (RGGB) picture in a
// little-endian TIFF with the DNG tags. Its camera space is linear sRGB (the colour matrix maps
// XYZ to it), so the developed picture shows the scene's colours.
class DngBuilder {
 public:
  // Linear scene colours of the quadrants: top-left, top-right, bottom-left, bottom-right.
  struct Linear {
    double r, g, b;
  };

  DngBuilder(int width, int height, const Linear (&quadrants)[4], int orientation) {
    constexpr int kBlack = 256;
    constexpr int kWhite = 16383;
    std::string pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Linear& c = quadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
        const double v = (y % 2 == 0) ? (x % 2 == 0 ? c.r : c.g) : (x % 2 == 0 ? c.g : c.b);  // RGGB
        Le(pixels, static_cast<uint32_t>(kBlack + v * (kWhite - kBlack) + 0.5), 2);
      }
    }
    Short(254, {0});  // NewSubfileType: the main image
    Long(256, {static_cast<uint32_t>(width)});
    Long(257, {static_cast<uint32_t>(height)});
    Short(258, {16});
    Short(259, {1});      // no compression
    Short(262, {32803});  // colour filter array
    Ascii(271, "Qpx");
    Ascii(272, "Test Camera");
    Short(274, {static_cast<uint16_t>(orientation)});
    Short(277, {1});
    Long(278, {static_cast<uint32_t>(height)});
    Long(279, {static_cast<uint32_t>(pixels.size())});
    Short(284, {1});
    Short(33421, {2, 2});                     // CFA repeat pattern
    Byte(33422, {0, 1, 1, 2});                // CFA pattern: R G / G B
    Byte(50706, {1, 4, 0, 0});                // DNG version
    Byte(50707, {1, 1, 0, 0});                // backward version
    Ascii(50708, "Qpx Test Camera");          // unique camera model
    Short(50714, {kBlack});                   // black level
    Long(50717, {kWhite});                    // white level
    // XYZ (D65) to linear sRGB, the inverse of sRGB's primaries.
    SRational(50721, {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108, 0.0415560, 0.0556434,
                      -0.2040259, 1.0572252});
    Rational(50728, {1, 1, 1});  // as-shot neutral
    Short(50778, {21});          // calibration illuminant: D65
    m_pixels = pixels;
  }

  std::string Bytes() const {
    // Header, IFD, out-of-line values, then the strip.
    const size_t ifdSize = 2 + m_entries.size() * 12 + 4;
    size_t dataOffset = 8 + ifdSize;
    std::string ifd;
    std::string data;
    Le(ifd, m_entries.size(), 2);
    size_t stripOffsetAt = 0;
    for (const auto& [tag, entry] : m_entries) {
      Le(ifd, tag, 2);
      Le(ifd, entry.type, 2);
      Le(ifd, entry.count, 4);
      if (tag == 273) stripOffsetAt = 8 + ifd.size();
      if (entry.value.size() <= 4) {
        ifd += entry.value + std::string(4 - entry.value.size(), '\0');
      } else {
        Le(ifd, dataOffset + data.size(), 4);
        data += entry.value;
        if (data.size() % 2) data += '\0';
      }
    }
    Le(ifd, 0, 4);
    std::string file = std::string("II*\0", 4);
    Le(file, 8, 4);
    file += ifd + data;
    const size_t strip = file.size();
    file += m_pixels;
    for (int i = 0; i < 4; ++i) file[stripOffsetAt + static_cast<size_t>(i)] = static_cast<char>((strip >> (8 * i)) & 0xFF);
    return file;
  }

 private:
  struct Entry {
    uint16_t type;
    uint32_t count;
    std::string value;
  };

  static void Le(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void Byte(uint16_t tag, std::vector<uint8_t> values) {
    m_entries[tag] = {1, static_cast<uint32_t>(values.size()), std::string(values.begin(), values.end())};
  }
  void Ascii(uint16_t tag, const std::string& text) {
    m_entries[tag] = {2, static_cast<uint32_t>(text.size() + 1), text + '\0'};
  }
  void Short(uint16_t tag, std::vector<uint16_t> values) {
    std::string v;
    for (const uint16_t s : values) Le(v, s, 2);
    m_entries[tag] = {3, static_cast<uint32_t>(values.size()), v};
  }
  void Long(uint16_t tag, std::vector<uint32_t> values) {
    std::string v;
    for (const uint32_t l : values) Le(v, l, 4);
    m_entries[tag] = {4, static_cast<uint32_t>(values.size()), v};
    if (tag == 279) m_entries[273] = {4, 1, std::string(4, '\0')};  // strip offset, set in Bytes()
  }
  void Rational(uint16_t tag, std::vector<uint32_t> numerators) {
    std::string v;
    for (const uint32_t n : numerators) {
      Le(v, n, 4);
      Le(v, 1, 4);
    }
    m_entries[tag] = {5, static_cast<uint32_t>(numerators.size()), v};
  }
  void SRational(uint16_t tag, std::vector<double> values) {
    std::string v;
    for (const double d : values) {
      Le(v, static_cast<uint32_t>(static_cast<int32_t>(d * 10000 + (d < 0 ? -0.5 : 0.5))), 4);
      Le(v, 10000, 4);
    }
    m_entries[tag] = {10, static_cast<uint32_t>(values.size()), v};
  }

  std::map<uint16_t, Entry> m_entries;  // TIFF wants them in tag order
  std::string m_pixels;
};

enum Hue { kRed, kGreen, kBlue, kWhite };

// Whether an 8-bit colour is about the hue: the named channels clearly above the others.
bool LooksLike(const Magick::ColorRGB& c, Hue hue) {
  const double r = c.red(), g = c.green(), b = c.blue();
  switch (hue) {
    case kRed: return r > 0.5 && g < 0.35 && b < 0.35;
    case kGreen: return g > 0.5 && r < 0.35 && b < 0.35;
    case kBlue: return b > 0.5 && r < 0.35 && g < 0.35;
    case kWhite: return r > 0.7 && g > 0.7 && b > 0.7;
  }
  return false;
}

const DngBuilder::Linear kScene[4] = {{0.6, 0.03, 0.03}, {0.03, 0.6, 0.03}, {0.03, 0.03, 0.6}, {0.6, 0.6, 0.6}};

TEST(RawDecoderTest, DngConvertsToJpgWithItsSizeOrientationAndColours) {
  struct Case {
    const char* name;
    int orientation;
    size_t width, height;  // as shown
    Hue shown[4];          // top-left, top-right, bottom-left, bottom-right
  } const kCases[] = {
      {"Upright", 1, 96, 64, {kRed, kGreen, kBlue, kWhite}},
      {"TurnedRight", 6, 64, 96, {kBlue, kRed, kWhite, kGreen}},
  };
  qpxtest::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dng = dir.Write(std::string(c.name) + ".dng", DngBuilder(96, 64, kScene, c.orientation).Bytes());
    auto engine = NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, dng.c_str(), 0, 0);
    ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    const std::string out = dir.File(std::string(c.name) + ".jpg");
    ASSERT_TRUE(engine->LoadImage(dng.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
    Magick::Image written(out);
    ASSERT_EQ(written.columns(), c.width);
    ASSERT_EQ(written.rows(), c.height);
    for (int q = 0; q < 4; ++q) {
      const Magick::ColorRGB pixel = written.pixelColor(static_cast<ssize_t>(c.width * (q % 2 ? 3 : 1) / 4),
                                                        static_cast<ssize_t>(c.height * (q / 2 ? 3 : 1) / 4));
      EXPECT_TRUE(LooksLike(pixel, c.shown[q])) << "quadrant " << q << ": " << pixel.red() << "," << pixel.green()
                                                << "," << pixel.blue();
    }
  }
}

TEST(RawDecoderTest, TruncatedRawFailsWithAText) {
  qpxtest::TempDir dir;
  const std::string whole = DngBuilder(96, 64, kScene, 1).Bytes();
  struct Case {
    size_t keep;
    const char* text;
  } const kCases[] = {
      {whole.size() - whole.size() / 4, "文件不完整"},  // inside the pixels
      {whole.size() / 2, "文件不完整"},
      {300, "RAW"},  // inside the tags
      {16, "RAW"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keep);
    const std::string dng = dir.Write("cut.dng", whole.substr(0, c.keep));
    const std::string out = dir.File("cut.jpg");
    auto engine = NewEngine();
    testing::internal::CaptureStderr();
    ImgInfo info {};
    engine->ProbeImage(&info, dng.c_str(), 0, 0);
    EXPECT_EQ(info.failed, 1);
    EXPECT_FALSE(engine->LoadImage(dng.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the reason is in the text, not on the terminal
    EXPECT_NE(std::string(engine->GetLastErrorText()).find(c.text), std::string::npos) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat("JPG"));
    EXPECT_FALSE(engine->SaveImage(out.c_str()));
    EXPECT_FALSE(qpxtest::FileExists(out));
  }
}

}  // namespace
