// The GIF writer of the GDI+ layer (Qt reads GIF but does not write it).

#include <array>
#include <unordered_map>
#include <vector>

#include "gdiplus_internal.h"

namespace winimpl {
namespace {

// Turns a QImage into the bytes of a single-frame GIF. EncodeGif first looks for pixels that count
// as transparent, then tries to collect the picture's own colours, and falls back to a fixed
// colour cube with dithering when there are too many. Each pixel becomes one palette index, and
// LzwWriter packs those indices into the length-prefixed blocks that GIF requires. The palette
// must be settled before the pixels are mapped, since the transparent index is the entry after the
// last colour.
struct Palette {
  std::vector<QRgb> colours;  // opaque RGB, at most 256 with the transparent entry
  int transparentIndex = -1;
};

constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;  // 255 / (kCubeLevels - 1)

// The picture's own colours when they fit, else an empty list (the fixed palette is used).
bool ExactColours(const QImage& argb, bool transparent, std::vector<QRgb>* out,
                  std::unordered_map<QRgb, int>* index) {
  // One of the 256 slots is held back for the transparent entry when it is needed.
  const size_t room = transparent ? 255 : 256;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) < 128) continue;
      // Alpha is forced to full, so pixels that differ only in alpha share one palette entry.
      const QRgb rgb = row[x] | 0xff000000u;
      if (index->count(rgb)) continue;
      // Only a new colour gets this far, so exactly `room` colours still fit. On false the output
      // is left partly filled and the caller clears it.
      if (out->size() == room) return false;
      (*index)[rgb] = static_cast<int>(out->size());
      out->push_back(rgb);
    }
  }
  return true;
}

// 4 x 4 ordered-dither thresholds, centred on zero, in units of one cube step / 16.
constexpr std::array<int, 16> kBayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Maps a channel value to a cube level 0 to 5, shifted by a threshold that depends on the pixel's
// position. Value 128 lies between levels 2 (102) and 3 (153): at (0,0) the shift is -23, giving
// 105 and level 2; at (1,0) it is 1, giving 129 and level 3. The shift never exceeds 23, under
// half a step, so values already on a cube level keep it.
int CubeLevel(int value, int x, int y) {
  const int dither = (kBayer[(y & 3) * 4 + (x & 3)] * 2 - 15) * kCubeStep / 32;
  const int v = std::clamp(value + dither, 0, 255);
  return (v + kCubeStep / 2) / kCubeStep;
}

// Writes variable-width LZW codes, lowest bits first, in blocks of up to 255 bytes. The output
// array is borrowed and must outlive the writer.
class LzwWriter {
 public:
  explicit LzwWriter(QByteArray* out) : m_out(out) {}

  void Encode(const std::vector<uint8_t>& pixels) {
    Reset();
    Emit(kClear);
    if (pixels.empty()) {
      Emit(kEnd);
      Flush();
      return;
    }
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      const int c = pixels[i];
      // Prefix codes stay below 4096 and c below 256, so each pair of them gives a distinct key.
      const int key = (prefix << 8) | c;
      auto it = m_table.find(key);
      if (it != m_table.end()) {
        prefix = it->second;
        continue;
      }
      Emit(prefix);
      if (m_next < 4096) {
        m_table[key] = m_next++;
        // The decoder's table runs one entry behind, so the width grows only after code 512 has
        // been assigned (m_next is 513), not when m_next reaches 512.
        if (m_next > (1 << m_width) && m_width < 12) ++m_width;
      } else {
        // The clear code must go out at the old width, before Reset drops back to 9 bits.
        Emit(kClear);
        Reset();
      }
      prefix = c;
    }
    Emit(prefix);
    // The decoder widens one code later than the table grows; match it for the end code.
    if (m_next == (1 << m_width) && m_width < 12) ++m_width;
    Emit(kEnd);
    Flush();
  }

 private:
  static constexpr int kClear = 256;
  static constexpr int kEnd = 257;

  void Reset() {
    m_table.clear();
    m_next = 258;
    m_width = 9;
  }
  void Emit(int code) {
    // At most 7 bits are left over from the last call and a code has at most 12, so 32 bits are
    // enough.
    m_bits |= static_cast<uint32_t>(code) << m_bitCount;
    m_bitCount += m_width;
    while (m_bitCount >= 8) {
      Byte(static_cast<uint8_t>(m_bits & 0xff));
      m_bits >>= 8;
      m_bitCount -= 8;
    }
  }
  void Byte(uint8_t b) {
    m_block.push_back(static_cast<char>(b));
    // A block's length is stored in one byte, so 255 is the most it can hold.
    if (m_block.size() == 255) EndBlock();
  }
  void EndBlock() {
    if (m_block.isEmpty()) return;
    m_out->append(static_cast<char>(m_block.size()));
    m_out->append(m_block);
    m_block.clear();
  }
  void Flush() {
    // The last partial byte goes out padded with zero bits; the zero-length block below ends the
    // image data.
    if (m_bitCount > 0) Byte(static_cast<uint8_t>(m_bits & 0xff));
    m_bits = 0;
    m_bitCount = 0;
    EndBlock();
    m_out->append('\0');
  }

  QByteArray* m_out;
  QByteArray m_block;
  std::unordered_map<int, int> m_table;
  int m_next = 258;
  int m_width = 9;
  uint32_t m_bits = 0;
  int m_bitCount = 0;
};

void Word(QByteArray* out, int value) {
  out->append(static_cast<char>(value & 0xff));
  out->append(static_cast<char>((value >> 8) & 0xff));
}

}  // namespace

QByteArray EncodeGif(const QImage& image) {
  // GIF stores width and height in 16 bits each.
  if (image.isNull() || image.width() > 0xffff || image.height() > 0xffff) return QByteArray();
  // Straight, not premultiplied, alpha is needed here: the colour channels are used as they are.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  bool transparent = false;
  for (int y = 0; y < argb.height() && !transparent; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) < 128) {
        transparent = true;
        break;
      }
    }
  }

  std::vector<QRgb> colours;
  std::unordered_map<QRgb, int> exact;
  const bool useExact = ExactColours(argb, transparent, &colours, &exact);
  if (!useExact) {
    colours.clear();
    for (int r = 0; r < kCubeLevels; ++r)
      for (int g = 0; g < kCubeLevels; ++g)
        for (int b = 0; b < kCubeLevels; ++b) colours.push_back(qRgb(r * kCubeStep, g * kCubeStep, b * kCubeStep));
  }
  // At most 255 with exact colours and 216 with the cube, so the index fits in a byte.
  const int transparentIndex = transparent ? static_cast<int>(colours.size()) : -1;
  if (transparent) colours.push_back(qRgb(0, 0, 0));

  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(argb.width()) * argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = row[x];
      if (qAlpha(p) < 128) {
        pixels.push_back(static_cast<uint8_t>(transparentIndex));
      } else if (useExact) {
        // ExactColours has seen each of these pixels, so the lookup finds an entry and never
        // inserts one.
        pixels.push_back(static_cast<uint8_t>(exact[p | 0xff000000u]));
      } else {
        const int r = CubeLevel(qRed(p), x, y), g = CubeLevel(qGreen(p), x, y), b = CubeLevel(qBlue(p), x, y);
        // Same order as the loops that filled the cube, red outermost: levels (5, 0, 0) give index
        // 180.
        pixels.push_back(static_cast<uint8_t>((r * kCubeLevels + g) * kCubeLevels + b));
      }
    }
  }

  // The colour table is always 256 entries: the LZW minimum code size stays 8.
  QByteArray out("GIF89a");
  Word(&out, argb.width());
  Word(&out, argb.height());
  out.append(static_cast<char>(0xF7));  // global table, 8-bit colour resolution, 256 entries
  out.append('\0');                     // background index
  out.append('\0');                     // no aspect ratio
  for (int i = 0; i < 256; ++i) {
    const QRgb c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  // The control block applies to the image that follows it, so it must come before the image
  // descriptor.
  if (transparentIndex >= 0) {
    const char control[] = {'\x21', '\xF9', '\x04', '\x01', '\0', '\0', static_cast<char>(transparentIndex), '\0'};
    out.append(control, sizeof control);
  }
  out.append('\x2C');
  Word(&out, 0);
  Word(&out, 0);
  Word(&out, argb.width());
  Word(&out, argb.height());
  out.append('\0');  // no local table, not interlaced
  out.append('\x08');  // LZW minimum code size
  LzwWriter(&out).Encode(pixels);
  out.append('\x3B');
  return out;
}

}  // namespace winimpl
