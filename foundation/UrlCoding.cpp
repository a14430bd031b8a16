/*
 * Percent-encodes and decodes 8-bit text and builds query strings from it. UrlNormalize chains the
 * parts: UrlDecode resolves the escapes, UrlDecodeToUtf8 converts the bytes if IsUtf8Text does not
 * accept them, and UrlEncode escapes the result in address mode. Escapes that the decoder leaves
 * in place pass through that last step unchanged, because address mode copies existing escapes.
 */
#include "foundation/UrlCoding.h"

#include "foundation/Charset.h"

#include <cstring>

namespace {

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

bool IsAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsKeptStrict(unsigned char c) {
  return IsAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_';
}

bool IsKeptInAddress(unsigned char c) {
  return IsKeptStrict(c) || c == '&' || c == '/' || c == ':' || c == '=' || c == '?';
}

// Characters whose escape the decoder leaves as written: they are safe or meaningful as they
// stand in an address.
bool KeepsEscape(unsigned char c) {
  // The zero test is needed because strchr also finds the terminator, which would count a zero
  // byte as listed.
  return IsAlnum(c) || (c != 0 && std::strchr("!$&'()*,-./:;=?_@", c) != nullptr);
}

}  // namespace

std::string UrlEncode(const std::string& text, bool addressMode) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three characters per byte is the worst case, so the loop never reallocates.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      out += "%20";
      continue;
    }
    // A bare plus would come back from UrlDecode as a space.
    if (c == '+') {
      out += "%2B";
      continue;
    }
    // Only a percent sign with two hex digits after it counts as an escape: "%2F" is copied whole,
    // while "100%" becomes "100%25".
    if (addressMode && c == '%' && i + 2 < text.size() &&
        IsHexDigit(static_cast<unsigned char>(text[i + 1])) &&
        IsHexDigit(static_cast<unsigned char>(text[i + 2]))) {
      out.append(text, i, 3);
      i += 2;
      continue;
    }
    if (addressMode ? IsKeptInAddress(c) : IsKeptStrict(c)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    // High four bits first: byte 0xE9 gives "%E9".
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string UrlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '+') {
      out += ' ';
      continue;
    }
    if (c == '%' && i + 2 < text.size() && IsHexDigit(static_cast<unsigned char>(text[i + 1])) &&
        IsHexDigit(static_cast<unsigned char>(text[i + 2]))) {
      auto value = static_cast<unsigned char>(HexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                                              HexValue(static_cast<unsigned char>(text[i + 2])));
      // "%20" becomes a space, but "%2F" stays, since a decoded slash would split the path
      // differently.
      if (KeepsEscape(value))
        out.append(text, i, 3);
      else
        out += static_cast<char>(value);
      i += 2;
      continue;
    }
    // A percent sign without two hex digits lands here and is copied as it is.
    out += static_cast<char>(c);
  }
  return out;
}

std::string UrlDecodeToUtf8(const std::string& text) {
  std::string decoded = UrlDecode(text);
  if (IsUtf8Text(decoded)) return decoded;
  return NarrowToUtf8Str(decoded);
}

std::string UrlNormalize(const std::string& address) {
  // For example, "a+b%2F" decodes to "a b%2F" and is encoded as "a%20b%2F".
  return UrlEncode(UrlDecodeToUtf8(address), true);
}

std::string BuildQueryString(const std::map<std::string, std::string>& pairs, bool encode) {
  std::string out;
  bool first = true;
  for (const auto& [key, value] : pairs) {
    if (!first) out += '&';
    first = false;
    out += encode ? UrlEncode(key, false) : key;
    out += '=';
    out += encode ? UrlEncode(value, false) : value;
  }
  return out;
}

std::string AppendQueryString(const std::string& address,
                              const std::map<std::string, std::string>& pairs, bool encode) {
  // The "?" is added even when pairs is empty, so address should not carry a query already.
  return address + "?" + BuildQueryString(pairs, encode);
}

bool IsUtf8Text(const std::string& text) {
  if (text.empty()) return false;
  // Continuation bytes still owed to the current character. E4 BD A0 sets it to 2 and counts down
  // to 0; a text cut after BD ends with 1 and is rejected.
  int expected = 0;
  bool highByte = false;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) highByte = true;
    if (expected > 0) {
      if ((c & 0xC0) != 0x80) return false;
      --expected;
      continue;
    }
    if (c < 0x80) continue;
    // A continuation byte with no lead byte before it.
    if (c <= 0xBF) return false;
    if (c <= 0xDF)
      expected = 1;
    else if (c <= 0xEF)
      expected = 2;
    else if (c <= 0xF7)
      expected = 3;
    else if (c == 0xFC || c == 0xFD)
      expected = 5;
    else
      expected = 4;
  }
  return expected == 0 && highByte;
}
