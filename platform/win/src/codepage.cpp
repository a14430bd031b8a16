#include "win/codepage.h"

#include "win/error.h"

#include "utf8.h"

#include <QChar>

#include <cstring>
#include <string>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Lone low surrogates U+DC80..U+DCFF stand for the bytes 0x80..0xFF of malformed UTF-8.
constexpr char32_t kEscapeLow = 0xDC80;
constexpr char32_t kEscapeHigh = 0xDCFF;

bool IsUtf8CodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP ||
         codePage == CP_UTF8;
}

// Excludes surrogates and values above 0x10FFFF, which UTF-8 cannot encode.
bool IsValidScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Decodes one character at text[pos] and advances pos. Malformed input yields U+FFFD for
// each maximal invalid subpart, the replacement practice Unicode recommends.
char32_t DecodeUtf8(const unsigned char* text, size_t size, size_t& pos, bool& invalid) {
  // Needs pos < size. At least one byte is consumed per call, so the callers' loops end. invalid
  // is set but never cleared, so one flag covers a whole text.
  unsigned char lead = text[pos++];
  if (lead < 0x80) return lead;

  int more = 0;
  // Range allowed for the next byte. Some leads narrow it for the second byte only; the loop then
  // widens it again.
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the invalid branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    invalid = true;
    return kReplacement;
  }

  for (int i = 0; i < more; ++i) {
    // The offending byte is not consumed and gets decoded afresh: E2 82 41 gives U+FFFD, then "A".
    if (pos >= size || text[pos] < low || text[pos] > high) {
      invalid = true;
      return kReplacement;
    }
    // Each byte adds 6 bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (text[pos++] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return value;
}

// Does not check c; callers pass valid scalars or the replacement. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Hands a converted text to the caller's buffer under the Windows size rules.
template <typename Char>
int Deliver(const std::basic_string<Char>& converted, Char* dst, int dstSize) {
  if (converted.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(converted.size());
  // Size 0 is the measuring call: dst is not touched and may be null.
  if (dstSize == 0) return needed;
  if (needed > dstSize) {
    // A short buffer is filled to its end, without a terminator and perhaps cutting a UTF-8
    // sequence, before the call fails. With 5 needed and room for 3, 3 units are copied and 0 is
    // returned.
    std::memcpy(dst, converted.data(), sizeof(Char) * static_cast<size_t>(dstSize));
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(dst, converted.data(), sizeof(Char) * converted.size());
  return needed;
}

// Maps one UTF-8 character in place when its mapping has the same encoded length.
template <typename Map>
LPSTR MapUtf8InPlace(LPSTR text, Map map) {
  if (text == nullptr) return nullptr;
  // A pointer value below 0x10000 is a single character, not an address. Only ASCII is mapped, as
  // a lone byte from 0x80 up is no complete UTF-8 character.
  if ((reinterpret_cast<ULONG_PTR>(text) >> 16) == 0) {
    auto c = static_cast<unsigned char>(reinterpret_cast<ULONG_PTR>(text));
    if (c < 0x80) c = static_cast<unsigned char>(map(c));
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(c));
  }
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  size_t size = std::strlen(text);
  size_t pos = 0;
  while (pos < size) {
    size_t start = pos;
    bool invalid = false;
    char32_t c = DecodeUtf8(bytes, size, pos, invalid);
    // Malformed bytes stay as they are; pos has already moved past them.
    if (invalid) continue;
    char32_t mapped = map(c);
    if (mapped == c) continue;
    std::string encoded;
    AppendUtf8(encoded, mapped);
    // The string cannot grow or shrink in place, so other mappings are dropped: the Kelvin sign (3
    // bytes) stays, since its lower case "k" takes 1.
    if (encoded.size() == pos - start) std::memcpy(bytes + start, encoded.data(), encoded.size());
  }
  return text;
}

template <typename Map>
LPWSTR MapWideInPlace(LPWSTR text, Map map) {
  if (text == nullptr) return nullptr;
  if ((reinterpret_cast<ULONG_PTR>(text) >> 16) == 0) {
    auto c = static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(text));
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(map(c))));
  }
  for (wchar_t* p = text; *p != 0; ++p) *p = map(*p);
  return text;
}

template <typename Char, typename Fold>
int CompareWith(const Char* a, const Char* b, Fold fold) {
  // Null equals null and sorts before every string, even an empty one.
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  for (;; ++a, ++b) {
    auto ca = fold(*a), cb = fold(*b);
    // Tested before the terminator, so the shorter string's 0 decides: "ab" sorts before "abc".
    // This needs a fold that returns unsigned values and maps only 0 to 0.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

}  // namespace

wchar_t WinCharToLower(wchar_t c) {
  auto u = static_cast<char32_t>(c);
  if (!IsValidScalar(u)) return c;
  return static_cast<wchar_t>(QChar::toLower(u));
}

wchar_t WinCharToUpper(wchar_t c) {
  auto u = static_cast<char32_t>(c);
  if (!IsValidScalar(u)) return c;
  return static_cast<wchar_t>(QChar::toUpper(u));
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars) {
  if (!IsUtf8CodePage(codePage)) return Fail(ERROR_INVALID_PARAMETER);
  // MB_PRECOMPOSED is accepted for the ANSI aliases, where it changes nothing, but refused for
  // CP_UTF8.
  DWORD allowed = MB_ERR_INVALID_CHARS | (codePage == CP_UTF8 ? 0 : MB_PRECOMPOSED);
  if ((flags & ~allowed) != 0) return Fail(ERROR_INVALID_FLAGS);
  if (src == nullptr || srcBytes == 0 || srcBytes < -1 || dstChars < 0 ||
      (dstChars > 0 && dst == nullptr))
    return Fail(ERROR_INVALID_PARAMETER);

  // With -1 the terminator is converted and counted: "abc" yields 4. An explicit count converts
  // exactly that much, zeros included, and adds no terminator.
  size_t size = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  std::wstring converted;
  converted.reserve(size);
  bool invalid = false;
  for (size_t pos = 0; pos < size;) converted += static_cast<wchar_t>(DecodeUtf8(bytes, size, pos, invalid));
  // Checked before Deliver, so a strict failure leaves dst untouched.
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  return Deliver(converted, dst, dstChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!IsUtf8CodePage(codePage)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = WC_ERR_INVALID_CHARS | (codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS);
  if ((flags & ~allowed) != 0) return Fail(ERROR_INVALID_FLAGS);
  if (src == nullptr || srcChars == 0 || srcChars < -1 || dstBytes < 0 ||
      (dstBytes > 0 && dst == nullptr))
    return Fail(ERROR_INVALID_PARAMETER);
  // CP_UTF8 refuses both default-character arguments; the ANSI aliases honour them.
  if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))
    return Fail(ERROR_INVALID_PARAMETER);

  size_t size = srcChars == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcChars);
  std::string converted;
  converted.reserve(size);
  bool invalid = false;
  for (size_t i = 0; i < size; ++i) {
    auto c = static_cast<char32_t>(src[i]);
    if (IsValidScalar(c)) {
      AppendUtf8(converted, c);
      continue;
    }
    invalid = true;
    // The whole default string is inserted for each invalid character, not just its first byte.
    if (defaultChar != nullptr)
      converted += defaultChar;
    else
      AppendUtf8(converted, kReplacement);
  }
  if (invalid && (flags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  // Set on measuring calls too, and even when Deliver then finds the buffer too small.
  if (usedDefaultChar != nullptr) *usedDefaultChar = invalid ? TRUE : FALSE;
  return Deliver(converted, dst, dstBytes);
}

LPWSTR CharLowerW(LPWSTR text) { return MapWideInPlace(text, WinCharToLower); }
LPWSTR CharUpperW(LPWSTR text) { return MapWideInPlace(text, WinCharToUpper); }

LPSTR CharLowerA(LPSTR text) {
  return MapUtf8InPlace(text, [](char32_t c) { return static_cast<char32_t>(WinCharToLower(static_cast<wchar_t>(c))); });
}
LPSTR CharUpperA(LPSTR text) {
  return MapUtf8InPlace(text, [](char32_t c) { return static_cast<char32_t>(WinCharToUpper(static_cast<wchar_t>(c))); });
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
  if (text == nullptr) return 0;
  // Goes by the count alone; a 0 inside the buffer does not stop it.
  for (DWORD i = 0; i < length; ++i) text[i] = WinCharToLower(text[i]);
  return length;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
  if (text == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = WinCharToUpper(text[i]);
  return length;
}

int lstrlenW(LPCWSTR text) { return text == nullptr ? 0 : static_cast<int>(std::wcslen(text)); }
int lstrlenA(LPCSTR text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  return CompareWith(a, b, [](wchar_t c) { return static_cast<uint32_t>(c); });
}
int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  // Folding to lower case affects the order: "_" (0x5F) sorts before "A", which compares as 0x61.
  return CompareWith(a, b, [](wchar_t c) { return static_cast<uint32_t>(WinCharToLower(c)); });
}
int lstrcmpA(LPCSTR a, LPCSTR b) {
  return CompareWith(a, b, [](char c) { return static_cast<unsigned char>(c); });
}
int lstrcmpiA(LPCSTR a, LPCSTR b) {
  return CompareWith(a, b, [](char c) {
    auto u = static_cast<unsigned char>(c);
    // Only ASCII letters fold ("Z", 90, becomes 122); bytes of longer UTF-8 sequences compare
    // unchanged.
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
  });
}

namespace winlayer {

std::string Utf8FromWide(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if (c >= kEscapeLow && c <= kEscapeHigh) out += static_cast<char>(c - 0xDC00);  // an escaped byte
    else AppendUtf8(out, IsValidScalar(c) ? c : kReplacement);
  }
  return out;
}

std::wstring WideFromUtf8(const char* text, size_t length) {
  std::wstring out;
  out.reserve(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t pos = 0; pos < length;) {
    const size_t start = pos;
    bool invalid = false;
    const char32_t c = DecodeUtf8(bytes, length, pos, invalid);
    if (!invalid) {
      out += static_cast<wchar_t>(c);
      continue;
    }
    // Each byte of a malformed sequence (all 0x80 and above) keeps its value.
    for (size_t i = start; i < pos; ++i) out += static_cast<wchar_t>(0xDC00 + bytes[i]);
  }
  return out;
}

}  // namespace winlayer

std::wstring WinWideFromUtf8Bytes(const std::string& bytes) { return winlayer::WideFromUtf8(bytes.data(), bytes.size()); }
std::string WinUtf8BytesFromWide(const std::wstring& text) { return winlayer::Utf8FromWide(text.data(), text.size()); }
