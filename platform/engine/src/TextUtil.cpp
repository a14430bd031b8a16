/*
 * Cleans and reshapes text byte by byte, without consulting a locale. SanitizeUtf8 is the base: it
 * walks the input with ValidSequenceLength, and OneLine and CopyUtf8 run it first so they can
 * treat its result as well formed. The extension and case helpers change ASCII letters only and do
 * not validate their input.
 */
#include "TextUtil.h"

#include <cstring>

namespace tkm {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is invalid.
size_t ValidSequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t length = 0;
  uint32_t min = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) { length = 2; cp = c & 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { length = 3; cp = c & 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { length = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text is invalid; this check also keeps the loop below
  // within bounds.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // min rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values past
  // U+10FFFF are refused too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = ValidSequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Skip one byte only, so a good character after a broken lead survives: E4 41 becomes U+FFFD
      // and "A".
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string OneLine(std::string_view text) {
  std::string out = SanitizeUtf8(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return out;
}

void CopyUtf8(char* dest, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  const std::string clean = SanitizeUtf8(text);
  // Measured on the cleaned text, which can be longer than the input. With two 3-byte characters
  // and capacity 5, n starts at 4 and backs off to 3.
  size_t n = std::min(clean.size(), capacity - 1);
  // Back off to the start of a character so the record never ends in half a sequence.
  while (n > 0 && n < clean.size() && (static_cast<unsigned char>(clean[n]) & 0xC0) == 0x80) --n;
  std::memcpy(dest, clean.data(), n);
  dest[n] = '\0';
}

std::string LowerExtension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "a.b/c" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string ErrText(std::string_view text) {
  constexpr std::string_view kMark = "Err:";
  if (text.substr(0, kMark.size()) == kMark) return std::string(text);
  return std::string(kMark) + std::string(text);
}

}  // namespace tkm
