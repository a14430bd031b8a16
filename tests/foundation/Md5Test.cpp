/*
 * Checks the MD5 code from the raw digest up to file comparison. Known digests pin the algorithm,
 * and the other ways in are compared with it: data in pieces, wide text and files. The streaming
 * calls go Init, then Update as often as needed, then Final. The file tests look mainly at
 * failure, where a file that cannot be read must not pass as equal to another.
 */
#include "foundation/Md5.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

TEST(Md5Test, RfcTestSuiteInBothCases) {
  struct Case { std::string text, digest; } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    // One call takes a C string and ends at its terminator, the other takes an explicit length.
    // The flag selects lower-case digits.
    EXPECT_EQ(Md5HexOfBytes(c.text.c_str(), true), c.digest) << c.text;
    std::string upper = c.digest;
    for (char& ch : upper) ch = static_cast<char>(toupper(ch));
    EXPECT_EQ(Md5HexOfData(c.text.data(), static_cast<uint32_t>(c.text.size()), false), upper);
  }
}

TEST(Md5Test, UpdatesInPiecesGiveTheSameDigestAsOneUpdate) {
  std::string data(1000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  unsigned char whole[16];
  Md5OfBytes(data.data(), static_cast<uint32_t>(data.size()), whole);
  // MD5 works on blocks of 64 bytes and keeps the last 8 for the length, so sizes around 56 and 64
  // meet the edges of the block buffer. 300 spans several blocks in one call.
  for (size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 300u}) {
    Md5Context context;
    Md5Init(&context);
    for (size_t at = 0; at < data.size(); at += piece) {
      // The last piece may be shorter: 1000 bytes in steps of 300 end with 100.
      size_t n = std::min(piece, data.size() - at);
      Md5Update(&context, reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<uint32_t>(n));
    }
    unsigned char digest[16];
    Md5Final(digest, &context);
    // Strings built from both ends compare all 16 bytes, zeros included.
    EXPECT_EQ(std::string(digest, digest + 16), std::string(whole, whole + 16)) << piece;
  }
}

TEST(Md5Test, DigestToHexZeroesTheWholeBuffer) {
  unsigned char digest[16] = {0xAB, 0x01};
  // The text needs 33 characters, but the call clears 260, so a buffer passed to it must be that
  // large.
  char hex[260];
  memset(hex, 'z', sizeof(hex));
  Md5DigestToHex(digest, hex, false);
  EXPECT_STREQ(hex, "AB010000000000000000000000000000");
  EXPECT_EQ(hex[259], '\0');
}

TEST(Md5Test, WideTextHashesItsAnsiBytes) {
  EXPECT_EQ(Md5HexOfWide(L"abc", true), L"900150983cd24fb0d6963f7d28e17f72");
  // The character is hashed as its three UTF-8 bytes, so wide and narrow text give the same
  // digest.
  EXPECT_EQ(Md5HexOfWide(L"中", true), std::wstring(L"") + [] {
    std::string hex = Md5HexOfBytes("\xE4\xB8\xAD", true);
    return std::wstring(hex.begin(), hex.end());
  }());
}

TEST(Md5FileTest, FileOfWholeBlocksMatchesTheBytes) {
  qpxtest::TempDir dir;
  // 2048 bytes are exactly 32 blocks, so no partial block is left when the file ends. The pattern
  // repeats after 251 bytes and never lines up with the blocks.
  std::string data(2048, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  dir.Write("blocks.bin", data);
  std::string hex = Md5HexOfData(data.data(), static_cast<uint32_t>(data.size()), true);
  EXPECT_EQ(Md5HexOfFile(dir.WFile("blocks.bin")), std::wstring(hex.begin(), hex.end()));
}

TEST(Md5FileTest, MissingFileGivesZerosAndLeavesTheDigest) {
  qpxtest::TempDir dir;
  // A failed read still gives 32 digits, so callers cannot recognise the failure by an empty
  // string. Md5OfFile reports it by its return value.
  EXPECT_EQ(Md5HexOfFile(dir.WFile("missing")), std::wstring(32, L'0'));
  unsigned char digest[16] = {7};
  EXPECT_FALSE(Md5OfFile(dir.WFile("missing"), digest));
  EXPECT_EQ(digest[0], 7);
}

TEST(Md5FileTest, SameFileContentComparesReadableFilesOnly) {
  qpxtest::TempDir dir;
  dir.Write("a", "same bytes");
  dir.Write("b", "same bytes");
  dir.Write("c", "other bytes");
  EXPECT_TRUE(SameFileContent(dir.WFile("a"), dir.WFile("b")));
  EXPECT_FALSE(SameFileContent(dir.WFile("a"), dir.WFile("c")));
  EXPECT_FALSE(SameFileContent(dir.WFile("a"), dir.WFile("missing")));
  // Both files would give the same 32 zeros, so comparing the hex texts alone would call them
  // equal.
  EXPECT_FALSE(SameFileContent(dir.WFile("missing"), dir.WFile("missing2")));
  // Folders exist but cannot be read as files: their "digests" must not compare equal.
  dir.Write("d1/x", "");
  dir.Write("d2/x", "");
  EXPECT_FALSE(SameFileContent(dir.WFile("d1"), dir.WFile("d2")));
}

TEST(Md5FileTest, UnreadableFilesAreNotTheSame) {
  qpxtest::RunUnprivileged([] {  // root reads every file
    qpxtest::TempDir dir;
    dir.Write("p", "one");
    dir.Write("q", "two");
    // Mode 0 takes read permission from the owner as well, so the files exist but cannot be
    // opened.
    chmod(dir.File("p").c_str(), 0);
    chmod(dir.File("q").c_str(), 0);
    EXPECT_FALSE(SameFileContent(dir.WFile("p"), dir.WFile("q")));
  });
}

}  // namespace
