#pragma once
// Formatting into strings and small text-cleaning helpers over standard strings.
// The 8-bit forms go through the wide form with the ANSI code page.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Windows printf meaning: in a wide format %s takes a wide text, %I64d a 64-bit value.
// Empty on a format error.
std::wstring FormatWStr(const wchar_t* format, ...);
std::wstring FormatWStrV(const wchar_t* format, va_list args);
std::string FormatStr(const char* format, ...);
std::string FormatStrV(const char* format, va_list args);

// "ErrorCode:<code>".
std::wstring FormatErrorCode(uint32_t code);
// The base64 decoder's error for a character code beyond its table.
std::wstring FormatDecodeTableError(int code);

std::wstring TrimChars(const std::wstring& text, const std::wstring& set);
// Space, tab, carriage return and line feed are trimmed one after another, each pass seeing
// only the ends the passes before it left.
std::wstring TrimSpaces(const std::wstring& text);
// The text, or empty for null (the companion libraries answer null for "none").
inline std::wstring CopyText(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }
std::string TrimCharsNarrow(const std::string& text, const std::string& set);
std::string TrimSpacesNarrow(const std::string& text);

// Appends the trimmed pieces between any of the delimiter characters to pieces (not cleared).
// A delimiter at the end adds no empty last piece.
void SplitTrimmed(const std::wstring& text, const std::wstring& delimiter,
                  std::vector<std::wstring>& pieces);

std::wstring ReplaceFirst(const std::wstring& text, const std::wstring& pattern,
                          const std::wstring& replacement);
// Left to right, continuing after each inserted replacement. An empty pattern changes nothing.
void ReplaceAll(std::wstring& text, const std::wstring& pattern, const std::wstring& replacement);
// Replaces until no occurrence is left, also those a replacement creates. An empty pattern
// changes nothing; a replacement that contains the pattern gets one left-to-right pass only,
// since rescanning would never end.
void ReplaceAllRescan(std::wstring& text, const std::wstring& pattern,
                      const std::wstring& replacement);

std::wstring ChangeCase(const std::wstring& text, bool lower);
std::string ChangeCaseNarrow(const std::string& text, bool lower);

// Appends pieces of size characters, the last one shorter; a text shorter than size (or a size
// of 0) is appended whole as one piece.
void SplitIntoChunks(const std::wstring& text, size_t size, std::vector<std::wstring>& pieces);
