#include "PngPlaneWriter.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tkm {
namespace {

// With per-row filters, level 5 gives real photos files close to ImageMagick's (level 7) and
// far smaller than an unfiltered level-6 stream, at a fraction of the time of either.
constexpr int kDeflateLevel = 5;
// One IDAT chunk holds the whole stream; its length field is 31 bits.
constexpr uint64_t kMaxChunk = 0x7FFFFFFF;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

void PutBig32(std::string& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

void PutBig32At(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v >> 24);
  out[at + 1] = static_cast<char>(v >> 16);
  out[at + 2] = static_cast<char>(v >> 8);
  out[at + 3] = static_cast<char>(v);
}

// Appends a chunk whose body is already in `out` from `bodyStart` on (after a placeholder
// length and the type).
void CloseChunk(std::string& out, size_t lengthAt) {
  const size_t typeAt = lengthAt + 4;
  PutBig32At(out, lengthAt, static_cast<uint32_t>(out.size() - typeAt - 4));
  PutBig32(out, libdeflate_crc32(0, out.data() + typeAt, out.size() - typeAt));
}

void Chunk(std::string& out, const char* type, const std::string& body) {
  const size_t at = out.size();
  PutBig32(out, 0);
  out.append(type, 4);
  out += body;
  CloseChunk(out, at);
}

std::string Big32(uint32_t v) {
  std::string s;
  PutBig32(s, v);
  return s;
}

// zlib data of bytes, or "" when compression fails.
std::string Zlib(libdeflate_compressor* compressor, const std::string& bytes) {
  std::string z(libdeflate_zlib_compress_bound(compressor, bytes.size()), '\0');
  z.resize(libdeflate_zlib_compress(compressor, bytes.data(), bytes.size(), z.data(), z.size()));
  return z;
}

// A profile other than ICC and Exif the way ImageMagick keeps it in PNG (and reads it back): a
// compressed text "Raw profile type <name>" holding the bytes in hex, 36 to a line.
std::string RawProfileChunk(libdeflate_compressor* compressor, const char* name, const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  char length[24];
  std::snprintf(length, sizeof length, "%8lu", static_cast<unsigned long>(bytes.size()));
  std::string text = std::string("\n") + name + "\n" + length;
  text.reserve(text.size() + bytes.size() * 2 + bytes.size() / 36 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 36 == 0) text += '\n';
    const auto b = static_cast<uint8_t>(bytes[i]);
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  text += '\n';
  const std::string z = Zlib(compressor, text);
  if (z.empty()) return "";
  return std::string("Raw profile type ") + name + std::string("\0\0", 2) + z;
}

// iCCP: a name, a compression method and the zlib-compressed profile.
bool IccChunk(libdeflate_compressor* compressor, const std::string& icc, std::string& body) {
  const std::string z = Zlib(compressor, icc);
  if (z.empty()) return false;
  body = std::string("icc\0\0", 5) + z;
  return true;
}

// The loops below are written without branches so that the compiler vectorises them.
uint64_t CostOf(const uint8_t* t, size_t n) {
  uint64_t total = 0;
  for (size_t start = 0; start < n; start += 65536) {  // 32-bit lanes never overflow
    const size_t end = std::min(n, start + 65536);
    uint32_t sum = 0;
    for (size_t i = start; i < end; ++i) sum += static_cast<uint32_t>(std::abs(static_cast<int8_t>(t[i])));
    total += sum;
  }
  return total;
}

// Filters one row (bpp bytes per pixel, n bytes) into out[0] (the filter type) and out[1..n],
// choosing the filter whose output has the smallest sum of absolute signed values. `prior` is
// the previous row, all zero for the first.
void FilterRow(const uint8_t* row, const uint8_t* prior, size_t n, size_t bpp, uint8_t* out,
               std::vector<uint8_t> (&trial)[5]) {
  uint8_t* sub = trial[1].data();
  uint8_t* up = trial[2].data();
  uint8_t* average = trial[3].data();
  uint8_t* paeth = trial[4].data();
  const size_t head = std::min(bpp, n);
  for (size_t i = 0; i < head; ++i) {  // no left neighbour: a = c = 0
    sub[i] = row[i];
    up[i] = static_cast<uint8_t>(row[i] - prior[i]);
    average[i] = static_cast<uint8_t>(row[i] - (prior[i] >> 1));
    paeth[i] = static_cast<uint8_t>(row[i] - prior[i]);
  }
  for (size_t i = head; i < n; ++i) sub[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
  for (size_t i = head; i < n; ++i) up[i] = static_cast<uint8_t>(row[i] - prior[i]);
  for (size_t i = head; i < n; ++i)
    average[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prior[i]) >> 1));
  for (size_t i = head; i < n; ++i) {
    const int a = row[i - bpp];
    const int b = prior[i];
    const int c = prior[i - bpp];
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    paeth[i] = static_cast<uint8_t>(row[i] - predicted);
  }
  const uint8_t* candidates[5] = {row, sub, up, average, paeth};
  int chosen = 0;
  uint64_t best = CostOf(row, n);
  for (int f = 1; f < 5; ++f) {
    const uint64_t cost = CostOf(candidates[f], n);
    if (cost < best) {
      best = cost;
      chosen = f;
    }
  }
  out[0] = static_cast<uint8_t>(chosen);
  std::memcpy(out + 1, candidates[chosen], n);
}

}  // namespace

bool PngTakes(const YCbCrPlanes& planes, std::string& why) {
  const uint64_t channels = planes.cb ? 3 : 1;
  const uint64_t filtered = static_cast<uint64_t>(planes.height) * (1 + channels * planes.width);
  if (filtered + filtered / 8 + 1024 > kMaxChunk) {
    why = "PNG: 图像过大，由 ImageMagick 写入";
    return false;
  }
  return true;
}

bool WritePngFromPlanes(const YCbCrPlanes& planes, const PlaneMetadata& meta, const RowProgressFn& progress,
                        std::string& out, std::string& error) {
  const Rgb8Rows rows(planes, To8Bits::Truncate);
  const int channels = rows.Channels();
  const size_t rowBytes = static_cast<size_t>(planes.width) * channels;
  const size_t height = static_cast<size_t>(planes.height);
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(kDeflateLevel));
  if (!compressor) {
    error = "PNG: 内存不足";
    return false;
  }

  // Filtered rows, one filter byte each, for the one-shot compressor (not zeroed: every byte
  // is written).
  const size_t filteredSize = height * (rowBytes + 1);
  std::unique_ptr<uint8_t[]> filtered(new uint8_t[filteredSize]);
  {
    std::vector<uint8_t> current(rowBytes), previous(rowBytes, 0);
    std::vector<uint8_t> trial[5];
    for (auto& t : trial) t.resize(rowBytes);
    for (size_t y = 0; y < height; ++y) {
      rows.Row(static_cast<int>(y), current.data());
      FilterRow(current.data(), previous.data(), rowBytes, static_cast<size_t>(channels),
                &filtered[y * (rowBytes + 1)], trial);
      std::swap(current, previous);
      if ((y % 16 == 15 || y + 1 == height) && progress &&
          !progress(static_cast<int>(y + 1), static_cast<int>(height))) {
        error = kPlaneWriteCancelled;
        return false;
      }
    }
  }
  // Compressed into a buffer of the worst-case size, of which only what is written becomes
  // resident; the filtered rows go before the file is put together.
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
  std::unique_ptr<char, decltype(&std::free)> compressed(static_cast<char*>(std::malloc(bound)), &std::free);
  if (!compressed) {
    error = "PNG: 内存不足";
    return false;
  }
  const size_t compressedSize =
      libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, compressed.get(), bound);
  filtered.reset();
  if (compressedSize == 0) {
    error = "PNG: 压缩失败";
    return false;
  }
  if (progress && !progress(static_cast<int>(height), static_cast<int>(height))) {
    error = kPlaneWriteCancelled;
    return false;
  }

  // The chunks ImageMagick writes for such an image, in its order.
  out.clear();
  out.append("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr = Big32(static_cast<uint32_t>(planes.width)) + Big32(static_cast<uint32_t>(planes.height));
  ihdr += std::string("\x08", 1) + static_cast<char>(channels == 3 ? 2 : 0) + std::string(3, '\0');
  Chunk(out, "IHDR", ihdr);
  if (!meta.icc.empty()) {
    std::string body;
    if (!IccChunk(compressor.get(), meta.icc, body)) {
      error = "PNG: ICC 压缩失败";
      return false;
    }
    Chunk(out, "iCCP", body);
  } else {
    Chunk(out, "gAMA", Big32(45455));
  }
  if (channels == 3) {
    // sRGB primaries and white point, as ImageMagick states them.
    std::string chrm;
    for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) chrm += Big32(v);
    Chunk(out, "cHRM", chrm);
  }
  // Background white, in 16-bit sample units as ImageMagick writes it.
  Chunk(out, "bKGD", channels == 3 ? std::string("\0\xff\0\xff\0\xff", 6) : std::string("\0\xff", 2));
  if (meta.dpi > 0) {
    const double dpi = static_cast<double>(static_cast<uint64_t>(meta.dpi + 0.5));
    const uint32_t perMetre = static_cast<uint32_t>(dpi * 100.0 / 2.54 + 0.5);
    Chunk(out, "pHYs", Big32(perMetre) + Big32(perMetre) + std::string("\x01", 1));
  }

  const size_t idat = out.size();
  out.reserve(idat + 12 + compressedSize + 64 + meta.xmp.size() * 2 + meta.exif.size());
  PutBig32(out, 0);
  out.append("IDAT", 4);
  out.append(compressed.get(), compressedSize);
  compressed.reset();
  CloseChunk(out, idat);
  if (!meta.xmp.empty()) {
    const std::string body = RawProfileChunk(compressor.get(), "xmp", meta.xmp);
    if (body.empty()) {
      error = "PNG: XMP 压缩失败";
      return false;
    }
    Chunk(out, "zTXt", body);
  }
  if (!meta.exif.empty()) Chunk(out, "eXIf", meta.exif);
  Chunk(out, "IEND", "");
  return true;
}

}  // namespace tkm
