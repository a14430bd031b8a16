#include "foundation/Base64Ex.h"

#include "foundation/Charset.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned kTableSize = 123;

struct DecodeTable {
  unsigned char value[kTableSize] = {};
  DecodeTable() {
    for (unsigned char i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
  }
};

const DecodeTable& Table() {
  static const DecodeTable table;
  return table;
}

// Whole-file binary read; false when the file cannot be opened, sized or read whole. Only
// regular files count: a folder opens on Linux but has no bytes of its own.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  std::string utf8 = WideToUtf8Str(path);
  if (utf8.empty()) return false;
  std::FILE* file = std::fopen(utf8.c_str(), "rb");
  if (file == nullptr) return false;
  struct stat info {};
  bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  try {
    if (ok) bytes.resize(static_cast<size_t>(info.st_size));
  } catch (const std::exception&) {
    ok = false;  // too large to hold: reported as a failed read
  }
  if (ok) ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  return ok;
}

// Creates or replaces the file; false for an empty path or no bytes, or when any byte is
// not written.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  if (path.empty() || bytes.empty()) return false;
  std::string utf8 = WideToUtf8Str(path);
  if (utf8.empty()) return false;
  std::FILE* file = std::fopen(utf8.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace

std::string CBase64Ex::Encode(const void* data, size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < length; i += 3) {
    text += kAlphabet[bytes[i] >> 2];
    text += kAlphabet[(bytes[i] & 3) << 4 | bytes[i + 1] >> 4];
    text += kAlphabet[(bytes[i + 1] & 15) << 2 | bytes[i + 2] >> 6];
    text += kAlphabet[bytes[i + 2] & 63];
  }
  if (length - i == 1) {
    text += kAlphabet[bytes[i] >> 2];
    text += kAlphabet[(bytes[i] & 3) << 4];
    text += "==";
  } else if (length - i == 2) {
    text += kAlphabet[bytes[i] >> 2];
    text += kAlphabet[(bytes[i] & 3) << 4 | bytes[i + 1] >> 4];
    text += kAlphabet[(bytes[i + 1] & 15) << 2];
    text += '=';
  }
  return text;
}

std::wstring CBase64Ex::EncodeToWide(const void* data, size_t length) {
  return Utf8ToWideStr(Encode(data, length));
}

std::wstring CBase64Ex::EncodeWide(const std::wstring& text) {
  std::string utf8 = WideToUtf8Str(text);
  return EncodeToWide(utf8.data(), utf8.size());
}

std::wstring CBase64Ex::EncodeFile(const std::wstring& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    m_errText.Format(L"Err:FileRead,%s", path.c_str());
    return {};
  }
  if (bytes.empty()) {
    m_errText.Format(L"Err:FileGetSize,%s", path.c_str());
    return {};
  }
  return EncodeToWide(bytes.data(), bytes.size());
}

std::string CBase64Ex::Decode(const char* text, size_t count) {
  const DecodeTable& table = Table();
  std::string bytes;
  size_t p = 0;
  while (p < count) {
    if (text[p] == '\r' || text[p] == '\n') {
      ++p;
      continue;
    }
    // A short final group ends at the input's end: missing characters count as padding.
    size_t available = count - p < 4 ? count - p : 4;
    unsigned char group[4] = {'=', '=', '=', '='};
    for (size_t k = 0; k < available; ++k) group[k] = static_cast<unsigned char>(text[p + k]);
    p += 4;
    if (available < 2) break;  // one character carries no whole byte

    // Only the characters that give bits are looked up, as the bytes are produced.
    unsigned lookups = 2;
    if (group[2] != '=') lookups = group[3] != '=' ? 4 : 3;
    unsigned values[4] = {};
    for (unsigned k = 0; k < lookups; ++k) {
      if (group[k] >= kTableSize) {
        m_errText.FormatDecodeTableError(group[k]);
        return {};
      }
      values[k] = table.value[group[k]];
    }
    bytes += static_cast<char>(values[0] << 2 | values[1] >> 4);
    if (lookups >= 3) bytes += static_cast<char>((values[1] & 15) << 4 | values[2] >> 2);
    if (lookups == 4) bytes += static_cast<char>((values[2] & 3) << 6 | values[3]);
  }
  return bytes;
}

std::wstring CBase64Ex::DecodeToWide(const char* text, size_t count) {
  return Utf8ToWideStr(Decode(text, count));
}

std::wstring CBase64Ex::DecodeWide(const std::wstring& text) {
  std::string utf8 = WideToUtf8Str(text);
  return DecodeToWide(utf8.data(), utf8.size());
}

bool CBase64Ex::DecodeToFile(const std::wstring& text, const std::wstring& path) {
  std::string utf8 = WideToUtf8Str(text);
  std::string bytes = Decode(utf8.data(), utf8.size());
  if (bytes.empty()) return false;
  if (!WriteWholeFile(path, bytes)) {
    m_errText.Format(L"Err:FileUpdate,%s", path.c_str());
    return false;
  }
  return true;
}
