/*
 * Decodes the primary image of a FITS file held in memory into a gray or RGB Magick image.
 * ReadHeader collects the text cards, validates type and size and fills a FitsHeader, which is all
 * that ProbeFits needs. DecodeFits goes on to turn the stored samples into physical values, asks
 * Range which values stand for black and white, and scales everything to 16 bits. Range may look
 * at the values themselves, so they are all computed before the first pixel is written.
 */
#include "FitsDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace tkm {
namespace {

constexpr size_t kCard = 80;
constexpr size_t kBlock = 2880;
constexpr uint64_t kMaxPixels = 1ull << 28;  // far above any FITS photo; bounds the allocation

// The defaults suit a header without the optional cards: one plane, and a BZERO and BSCALE that
// leave samples unchanged.
struct FitsHeader {
  int bitpix { 0 };
  uint32_t width { 0 };
  uint32_t height { 0 };
  uint32_t planes { 1 };
  double bzero { 0 };
  double bscale { 1 };
  std::optional<double> dataMin;
  std::optional<double> dataMax;
  size_t dataOffset { 0 };
};

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Keyword -> value text of every "KEY     = value / comment" card up to END.
bool ReadCards(const std::string& bytes, std::map<std::string, std::string>& cards, size_t& dataOffset) {
  for (size_t at = 0; at + kCard <= bytes.size(); at += kCard) {
    const std::string card = bytes.substr(at, kCard);
    const std::string key = Trimmed(card.substr(0, 8));
    if (key == "END") {
      // Pixel data starts at the next block boundary after the END card: END at byte 800 or 2800
      // gives 2880, END at 2880 gives 5760.
      dataOffset = (at / kBlock + 1) * kBlock;
      return true;
    }
    // Cards without a value indicator, such as COMMENT or HISTORY, are skipped.
    if (card.compare(8, 2, "= ") != 0) continue;
    std::string value = card.substr(10);
    const size_t slash = value.find('/');
    // A slash starts the comment, but inside a quoted string it may be text, so values with a
    // quote are kept whole.
    if (slash != std::string::npos && value.find('\'') == std::string::npos) value.resize(slash);
    // emplace keeps the first card when a keyword is repeated.
    cards.emplace(key, Trimmed(value));
  }
  return false;
}

// The whole text must be a number: "16" passes, while "16.0" or an empty value fails.
bool Integer(const std::map<std::string, std::string>& cards, const char* key, long long& value) {
  const auto it = cards.find(key);
  if (it == cards.end()) return false;
  char* end = nullptr;
  value = std::strtoll(it->second.c_str(), &end, 10);
  return end && *end == '\0' && !it->second.empty();
}

std::optional<double> Real(const std::map<std::string, std::string>& cards, const char* key) {
  const auto it = cards.find(key);
  if (it == cards.end() || it->second.empty()) return std::nullopt;
  std::string text = it->second;
  // "1.5D3" becomes "1.5E3", which strtod reads as 1500.
  std::replace(text.begin(), text.end(), 'D', 'E');  // Fortran exponents
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool ReadHeader(const std::string& bytes, FitsHeader& header, std::string& error) {
  std::map<std::string, std::string> cards;
  if (!LooksLikeFits(bytes) || !ReadCards(bytes, cards, header.dataOffset)) {
    error = "FITS 文件头不完整";
    return false;
  }
  long long bitpix = 0, axes = 0, width = 0, height = 0, planes = 1;
  if (!Integer(cards, "BITPIX", bitpix) || !Integer(cards, "NAXIS", axes) || !Integer(cards, "NAXIS1", width) ||
      !Integer(cards, "NAXIS2", height)) {
    error = "FITS 文件头缺少图像尺寸";
    return false;
  }
  // Three axes without a readable NAXIS3 set planes to 0, which the size check below rejects.
  if (axes == 3 && !Integer(cards, "NAXIS3", planes)) planes = 0;
  if (bitpix != 8 && bitpix != 16 && bitpix != 32 && bitpix != -32 && bitpix != -64) {
    error = "不支持的 FITS 像素类型";
    return false;
  }
  // The sign tests come first, so the unsigned casts only see positive values.
  if ((axes != 2 && axes != 3) || width <= 0 || height <= 0 || planes <= 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    error = "不支持的 FITS 图像尺寸";
    return false;
  }
  header.bitpix = static_cast<int>(bitpix);
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
  header.planes = static_cast<uint32_t>(planes);
  // A missing or unreadable scaling card is not an error; the neutral value is used.
  header.bzero = Real(cards, "BZERO").value_or(0);
  header.bscale = Real(cards, "BSCALE").value_or(1);
  header.dataMin = Real(cards, "DATAMIN");
  header.dataMax = Real(cards, "DATAMAX");
  return true;
}

// The caller must guarantee abs(bitpix) / 8 readable bytes at p. 8-bit samples are unsigned, wider
// integers signed: the bytes FF FE with bitpix 16 give -2.
double Sample(const unsigned char* p, int bitpix) {
  uint64_t bits = 0;
  const int size = std::abs(bitpix) / 8;
  for (int i = 0; i < size; ++i) bits = (bits << 8) | p[i];  // big-endian
  switch (bitpix) {
    case 8: return static_cast<double>(bits);
    case 16: return static_cast<double>(static_cast<int16_t>(bits));
    case 32: return static_cast<double>(static_cast<int32_t>(bits));
    case -32: {
      const uint32_t word = static_cast<uint32_t>(bits);
      float f;
      // Copies the bit pattern into the float; a cast would convert the integer's value instead.
      std::memcpy(&f, &word, sizeof f);
      return f;
    }
    default: {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
}

// The physical range that maps onto black..white.
void Range(const FitsHeader& header, const std::vector<double>& values, double& low, double& high) {
  // The header's limits count only as a pair in rising order; otherwise the range is worked out
  // below.
  if (header.dataMin && header.dataMax && *header.dataMax > *header.dataMin) {
    low = *header.dataMin;
    high = *header.dataMax;
    return;
  }
  if (header.bitpix > 0) {
    // The stored type's own range, offset as BZERO says (unsigned data is stored signed).
    const double bits = header.bitpix;
    const double storedLow = header.bitpix == 8 ? 0 : -std::pow(2.0, bits - 1);
    low = header.bzero + header.bscale * storedLow;
    // With bitpix 16, BZERO 32768 and BSCALE 1, low is 32768 - 32768 = 0 and high is 32768 + 32767
    // = 65535.
    high = header.bzero + header.bscale * (storedLow + std::pow(2.0, bits) - 1);
    return;
  }
  // Floating-point samples have no natural range, so the finite values set it. Starting with the
  // limits reversed lets the first one replace both.
  low = std::numeric_limits<double>::max();
  high = std::numeric_limits<double>::lowest();
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // Reached when all finite values are equal or there are none; a range of 0..1 avoids a division
  // by zero. An image filled with 5.0 then comes out white.
  if (!(high > low)) {
    low = 0;
    high = 1;
  }
}

}  // namespace

bool LooksLikeFits(const std::string& bytes) {
  return bytes.size() >= kCard && bytes.compare(0, 9, "SIMPLE  =") == 0 && Trimmed(bytes.substr(10, 20)) == "T";
}

// Looks at the header only, so a file whose pixel data is cut short still reports its size.
bool ProbeFits(const std::string& bytes, FitsSize& size, std::string& error) {
  FitsHeader header;
  if (!ReadHeader(bytes, header, error)) return false;
  size.width = header.width;
  size.height = header.height;
  return true;
}

bool DecodeFits(const std::string& bytes, Magick::Image& out, std::string& error) {
  FitsHeader header;
  if (!ReadHeader(bytes, header, error)) return false;
  // Two planes are treated as gray using the first, and planes after the third are ignored.
  const uint32_t channels = header.planes >= 3 ? 3 : 1;
  const size_t sampleSize = static_cast<size_t>(std::abs(header.bitpix) / 8);
  const size_t planePixels = static_cast<size_t>(header.width) * header.height;
  // Checked before the buffers are allocated and read. 100 x 50 pixels in three 16-bit planes need
  // 30000 bytes after the header.
  if (header.dataOffset + planePixels * channels * sampleSize > bytes.size()) {
    error = "FITS 图像数据不完整";
    return false;
  }
  std::vector<double> values(planePixels * channels);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + header.dataOffset;
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = header.bzero + header.bscale * Sample(data + i * sampleSize, header.bitpix);
  double low = 0, high = 1;
  Range(header, values, low, high);

  // Planes bottom row first -> interleaved top row first.
  std::vector<uint16_t> pixels(values.size());
  for (uint32_t c = 0; c < channels; ++c)
    for (uint32_t y = 0; y < header.height; ++y)
      for (uint32_t x = 0; x < header.width; ++x) {
        // Each plane is stored whole, one after another. With a height of 3, output row 0 reads
        // stored row 2.
        const double v = values[c * planePixels + static_cast<size_t>(header.height - 1 - y) * header.width + x];
        // NaN and infinite samples become black; values outside the range are clamped to its ends.
        const double unit = std::isfinite(v) ? std::clamp((v - low) / (high - low), 0.0, 1.0) : 0.0;
        pixels[(static_cast<size_t>(y) * header.width + x) * channels + c] =
            static_cast<uint16_t>(std::lround(unit * 65535.0));
      }
  out = Magick::Image(header.width, header.height, channels == 3 ? "RGB" : "I", Magick::ShortPixel, pixels.data());
  if (channels == 1) out.type(Magick::GrayscaleType);
  out.depth(header.bitpix == 8 ? 8 : 16);
  out.magick("FITS");
  return true;
}

}  // namespace tkm
