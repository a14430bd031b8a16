#pragma once
// The layer's one UTF-8 codec, for areas that convert text internally (paths, names).
// Malformed input and non-characters become U+FFFD, as in MultiByteToWideChar.

#include <cstddef>
#include <string>

namespace winlayer {

std::string Utf8FromWide(const wchar_t* text, size_t length);
std::wstring WideFromUtf8(const char* text, size_t length);

}  // namespace winlayer
