#pragma once
// The layer's one UTF-8 codec, for areas that convert text internally (paths, names).
// Malformed input and non-characters become U+FFFD, as in MultiByteToWideChar.

#include <cstddef>
#include <string>
#include <string_view>

namespace winlayer {

std::string Utf8FromWide(const wchar_t* text, size_t length);
std::wstring WideFromUtf8(const char* text, size_t length);

inline std::string Utf8FromWide(std::wstring_view text) { return Utf8FromWide(text.data(), text.size()); }
inline std::wstring WideFromUtf8(std::string_view text) { return WideFromUtf8(text.data(), text.size()); }

}  // namespace winlayer
