#pragma once
// Conversions between wide text and 8-bit text (UTF-8 or the ANSI code page), the one place
// where the program changes the encoding of a text.
//
// Strict forms convert up to the first 0 unit: the out-parameter form returns success and
// assigns the output only then; the value form returns an empty string on failure.
// Malformed UTF-8 becomes U+FFFD and still succeeds, except in the UTF-8 forms, which paths
// go through: there each malformed byte becomes a lone surrogate U+DC80..U+DCFF and comes back
// as that byte (WinWideFromUtf8Bytes), so a file name survives the round trip.

#include <exception>
#include <string>

bool Utf8ToWide(const std::string& utf8, std::wstring& wide);
bool WideToUtf8(const std::wstring& wide, std::string& utf8);
bool NarrowToWide(const std::string& ansi, std::wstring& wide);
bool WideToNarrow(const std::wstring& wide, std::string& ansi);
bool Utf8ToNarrow(const std::string& utf8, std::string& ansi);
bool NarrowToUtf8(const std::string& ansi, std::string& utf8);

std::wstring Utf8ToWideStr(const std::string& utf8);
std::string WideToUtf8Str(const std::wstring& wide);
std::wstring NarrowToWideStr(const std::string& ansi);
std::string WideToNarrowStr(const std::wstring& wide);
std::string Utf8ToNarrowStr(const std::string& utf8);
std::string NarrowToUtf8Str(const std::string& ansi);
std::wstring CopyWide(const std::wstring& wide);

// Loose forms: Utf16ToUtf8 converts the whole length (the result ends at its first 0 byte);
// Utf8ToUtf16 converts up to the terminator. Empty when nothing converts.
std::string Utf16ToUtf8(const std::wstring& wide);
std::wstring Utf8ToUtf16(const std::string& utf8);

// The message of a caught exception, read as ANSI or as UTF-8; empty when it does not convert.
std::wstring ExceptionTextToWide(const std::exception& error) noexcept;
std::wstring ExceptionTextUtf8ToWide(const std::exception& error) noexcept;
