#pragma once
// MD5 digests of bytes, texts and files, as hexadecimal text.

#include <cstdint>
#include <string>

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // bit count modulo 2^64, low word first
  unsigned char buffer[64];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const unsigned char* input, uint32_t length);
// Writes the 16-byte digest, then wipes the context.
void Md5Final(unsigned char digest[16], Md5Context* context);

void Md5OfBytes(const void* data, uint32_t length, unsigned char digest[16]);
// False, digest untouched, when the file cannot be opened or read to its end.
bool Md5OfFile(const std::wstring& path, unsigned char digest[16]);

// Zeroes the 260-byte buffer and writes the 32 hex characters into it.
void Md5DigestToHex(const unsigned char digest[16], char hex[260], bool lower);
std::string Md5HexOfData(const void* data, uint32_t length, bool lower);
std::string Md5HexOfBytes(const char* text, bool lower);
// Digest of the text's ANSI bytes.
std::wstring Md5HexOfWide(const std::wstring& text, bool lower);
// Lower case; 32 zeros when the file cannot be read.
std::wstring Md5HexOfFile(const std::wstring& path);
// True only when both files can be read and their digests agree.
bool SameFileContent(const std::wstring& first, const std::wstring& second);
