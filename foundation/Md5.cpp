/*
 * Computes MD5 digests piece by piece and formats them as hexadecimal text for memory blocks,
 * strings and files. A context goes through Md5Init, then Md5Update as often as needed, then
 * Md5Final; it carries the four chaining words, the message length in bits and up to 63 pending
 * bytes, so the way input is split into calls does not change the digest. Full 64-byte blocks go
 * to Transform, and Md5Final sends its padding and the length through Md5Update too.
 */
#include "foundation/Md5.h"

#include "foundation/Charset.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// n must lie in 1..31, because shifting by 32 is undefined; the entries of kShift run from 4 to
// 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t m[16];
  // Words are built low byte first, whatever the host's byte order or the block's alignment: bytes
  // 01 02 03 04 give 0x04030201.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 |
           uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // Each round of 16 steps visits every message word once in its own order; here i = 16, 17,
      // 18 picks words 1, 6, 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The old d is saved before the shift overwrites it, and b changes last because both c and the
    // sum need its old value.
    uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(m, 0, sizeof(m));
}

std::FILE* OpenForReading(const std::wstring& path) {
  std::string utf8 = WideToUtf8Str(path);
  if (utf8.empty()) return nullptr;
  return std::fopen(utf8.c_str(), "rb");
}

std::wstring HexToWide(const char* hex) {
  std::wstring wide;
  for (const char* p = hex; *p != '\0'; ++p) wide += static_cast<wchar_t>(*p);
  return wide;
}

}  // namespace

void Md5Init(Md5Context* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void Md5Update(Md5Context* context, const unsigned char* input, uint32_t length) {
  // Bytes already waiting in the buffer: after 70 bytes the count is 560 bits, and 70 mod 64
  // leaves 6.
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  uint32_t bits = length << 3;
  context->count[0] += bits;
  // A sum smaller than its addend has wrapped, so one is carried; the next line adds the three top
  // bits that length << 3 dropped.
  if (context->count[0] < bits) ++context->count[1];
  context->count[1] += length >> 29;

  uint32_t room = 64 - index;
  uint32_t i = 0;
  if (length >= room) {
    // With 60 bytes pending and 100 arriving, room is 4: those complete one block, the next 64 are
    // hashed straight from the input, and the last 32 wait in the buffer.
    std::memcpy(&context->buffer[index], input, room);
    Transform(context->state, context->buffer);
    for (i = room; i + 63 < length; i += 64) Transform(context->state, &input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&context->buffer[index], &input[i], length - i);
}

void Md5Final(unsigned char digest[16], Md5Context* context) {
  unsigned char bits[8];
  // The length is captured before padding, since the Md5Update calls below advance the count.
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(context->count[i / 4] >> (8 * (i % 4)));
  static const unsigned char kPadding[64] = {0x80};
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  // Fills up to 56 mod 64, leaving 8 bytes for the length: index 10 gives 46, index 60 gives 60.
  // At least the 0x80 byte is needed, so index 56 gives 64, which is also the most kPadding holds.
  uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  Md5Update(context, kPadding, padLength);
  Md5Update(context, bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(context->state[i / 4] >> (8 * (i % 4)));
  std::memset(context, 0, sizeof(*context));
}

void Md5OfBytes(const void* data, uint32_t length, unsigned char digest[16]) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, static_cast<const unsigned char*>(data), length);
  Md5Final(digest, &context);
}

bool Md5OfFile(const std::wstring& path, unsigned char digest[16]) {
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return false;
  Md5Context context;
  Md5Init(&context);
  unsigned char block[1024];
  size_t got;
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
    Md5Update(&context, block, static_cast<uint32_t>(got));
  // A read error (a folder, a failing disk) must not pass for the digest of a shorter file.
  bool complete = std::ferror(file) == 0;
  std::fclose(file);
  if (!complete) return false;
  Md5Final(digest, &context);
  return true;
}

void Md5DigestToHex(const unsigned char digest[16], char hex[260], bool lower) {
  std::memset(hex, 0, 260);
  // The size 3 covers two digits and a terminator, which the next pair overwrites.
  for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, lower ? "%02x" : "%02X", digest[i]);
}

std::string Md5HexOfData(const void* data, uint32_t length, bool lower) {
  unsigned char digest[16];
  char hex[260];
  Md5OfBytes(data, length, digest);
  Md5DigestToHex(digest, hex, lower);
  return hex;
}

std::string Md5HexOfBytes(const char* text, bool lower) {
  if (text == nullptr) text = "";
  return Md5HexOfData(text, static_cast<uint32_t>(std::strlen(text)), lower);
}

std::wstring Md5HexOfWide(const std::wstring& text, bool lower) {
  std::string ansi = WideToNarrowStr(text);
  return HexToWide(Md5HexOfData(ansi.data(), static_cast<uint32_t>(ansi.size()), lower).c_str());
}

std::wstring Md5HexOfFile(const std::wstring& path) {
  unsigned char digest[16] = {};
  char hex[260];
  Md5OfFile(path, digest);
  Md5DigestToHex(digest, hex, true);
  return HexToWide(hex);
}

bool SameFileContent(const std::wstring& first, const std::wstring& second) {
  unsigned char a[16];
  unsigned char b[16];
  // The digests are compared only after both reads succeed, so two unreadable files do not count
  // as equal.
  if (!Md5OfFile(first, a) || !Md5OfFile(second, b)) return false;
  return std::memcmp(a, b, sizeof(a)) == 0;
}
