/*
 * Converts text between wide strings, UTF-8, JSON literals, percent-encoding and hex, and wraps
 * OpenSSL's HMAC and random generator. The only state is the per-thread slot array of KeepText,
 * which lets a function return a plain pointer to text that would otherwise die with a local
 * string. The HMAC and random helpers send raw bytes through HexLower and return an empty string
 * when OpenSSL fails.
 */
#include "SvcText.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <strings.h>

namespace svc {

// Takes each wchar_t as a whole code point and stops at the first zero character. Surrogates and
// values above 0x10FFFF have no UTF-8 form and become U+FFFD.
std::string ToUtf8(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto c = static_cast<uint32_t>(wc);
    if (c == 0) break;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring FromUtf8(const std::string& utf8) {
  std::wstring out;
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(utf8[i]);
    uint32_t c = 0xFFFD;
    size_t extra = 0;
    if (b < 0x80) { c = b; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { out += wchar_t(0xFFFD); ++i; continue; }
    // The last byte needed is utf8[i + extra]. With 2 bytes left of a 3-byte sequence, i + 2
    // equals n, so the loop below would read past the end.
    if (i + extra >= n && extra > 0) {  // cut short at the end
      out += wchar_t(0xFFFD);
      break;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      auto cb = static_cast<unsigned char>(utf8[i + k]);
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    // Only the lead byte is given up, so a plain character that broke the sequence is kept: C3 41
    // becomes U+FFFD and "A".
    if (!ok) { out += wchar_t(0xFFFD); ++i; continue; }
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return out;
}

const wchar_t* KeepText(Slot slot, std::wstring text) {
  // Each thread has its own array, so no lock is needed and threads cannot overwrite each other's
  // text. Count only sizes the array.
  thread_local std::array<std::wstring, static_cast<size_t>(Slot::Count)> slots;
  auto& kept = slots[static_cast<size_t>(slot)];
  kept = std::move(text);
  return kept.c_str();
}

std::string JsonString(const std::string& utf8) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string PercentEncode(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 0x7F positive; a negative value would index outside the
  // hex table.
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string HexLower(const unsigned char* data, size_t length) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += hex[data[i] >> 4];
    out += hex[data[i] & 15];
  }
  return out;
}

std::string HmacSha256Hex(const std::string& key, const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 yields 32 bytes, so the result has 64 digits.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
            &length)) {
    return std::string();
  }
  return HexLower(digest, length);
}

// count is in bytes, and the text is twice as long: 16 gives 32 digits.
std::string RandomHex(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    return std::string();
  return HexLower(reinterpret_cast<const unsigned char*>(bytes.data()), count);
}

// Looks at the scheme only, in either letter case; the host is not examined.
bool IsHttpUrl(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace svc
