#pragma once
// Small text helpers of the engine: every text handed back to the program must be valid UTF-8.

#include <string>
#include <string_view>

namespace tkm {

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string SanitizeUtf8(std::string_view text);
// The same, with line breaks and tabs turned into blanks (one log line per entry).
std::string OneLine(std::string_view text);
// Copies text into a fixed buffer, NUL-terminated, cut at a character boundary.
void CopyUtf8(char* dest, size_t capacity, std::string_view text);
// Lower-case extension of a path without the dot ("" when none).
std::string LowerExtension(std::string_view path);
std::string ToUpperAscii(std::string_view text);
// A failure as the program shows it: "Err:" and the text (a text that has the mark keeps it).
std::string ErrText(std::string_view text);

}  // namespace tkm
