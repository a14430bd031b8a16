#pragma once
// printf-style formatting with the Windows meaning of the conversions.
//
// Wide formats (W): %s and %c take wide arguments (const wchar_t*, wint_t); %S and %C take
// 8-bit ones (UTF-8, widened). 8-bit formats (A): %s and %c take 8-bit arguments; %S, %C,
// %ls, %lc, %ws, %wc take wide ones (written as UTF-8). In both, %hs/%hc are 8-bit and
// %ls/%lc/%ws/%wc wide.
// Integer sizes are Windows sizes: no modifier and "l" are 32-bit (LONG, DWORD), "ll", "I64"
// and "j" 64-bit, "I", "z", "t" pointer-sized, "I32" 32-bit, "h" short, "hh" char.
// Floats are formatted in the "C" locale whatever the process locale is. %p prints the value as
// 16 upper-case hex digits. A NULL string prints "(null)". A string's precision bounds what is
// read from the argument in the argument's own units (bytes of an 8-bit string, never cutting
// a UTF-8 sequence; wchar_t of a wide one); width counts units of the output.
// %n, unknown conversions and a truncated conversion are format errors.
// The formatter never asks the C library to format a wide string, so no length is measured
// with vswprintf (which cannot measure on glibc).

#include <cstdarg>
#include <string>

// Empty on a format error (use the Try form to tell an error from an empty result).
std::wstring WinVFormatW(const wchar_t* format, va_list args);
std::wstring WinFormatW(const wchar_t* format, ...);
std::string WinVFormatA(const char* format, va_list args);
std::string WinFormatA(const char* format, ...);

// False on a format error (NULL format, %n, unknown or truncated conversion); out is then
// left empty.
bool WinTryVFormatW(std::wstring& out, const wchar_t* format, va_list args);
bool WinTryVFormatA(std::string& out, const char* format, va_list args);
