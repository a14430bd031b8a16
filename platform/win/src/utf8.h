#pragma once
// The layer's one UTF-8 codec for paths and names (WinWideFromUtf8Bytes in codepage.h).
// Linux names are bytes: each byte of malformed UTF-8 becomes the lone surrogate
// U+DC00 + byte and goes back to the same byte, so every name survives the round trip.
// Other wide values that are not characters become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace winlayer {

std::string Utf8FromWide(const wchar_t* text, size_t length);
std::wstring WideFromUtf8(const char* text, size_t length);

inline std::string Utf8FromWide(std::wstring_view text) { return Utf8FromWide(text.data(), text.size()); }
inline std::wstring WideFromUtf8(std::string_view text) { return WideFromUtf8(text.data(), text.size()); }

}  // namespace winlayer
