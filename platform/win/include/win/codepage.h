#pragma once
// Code-page conversions, case mapping and string lengths.
// Wide text is UTF-32 wchar_t; the ANSI and OEM code pages are UTF-8, so CP_ACP and CP_UTF8
// convert alike. Other code pages fail with ERROR_INVALID_PARAMETER.

#include "win/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

// Windows rules: a length of -1 converts up to and including the terminator (and counts it);
// an output size of 0 asks for the size needed; 0 is failure (ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS, ERROR_NO_UNICODE_TRANSLATION).
// Malformed UTF-8 and invalid wide values (surrogates, beyond U+10FFFF) become U+FFFD and
// the call succeeds, unless MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS is given.
// For CP_UTF8 defaultChar and usedDefaultChar must be NULL, as on Windows; for CP_ACP
// usedDefaultChar reports whether a replacement was made.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

#ifdef __cplusplus
#include <string>
// UTF-8 and wide text for paths and file names (our own; Linux names are bytes, not text):
// each byte of malformed UTF-8 becomes the lone surrogate U+DC80..U+DCFF and comes back as
// that byte, so any name converts to wide and back byte for byte. Such a name shows with a
// replacement glyph. Other wide values that are not characters become U+FFFD.
std::wstring WinWideFromUtf8Bytes(const std::string& bytes);
std::string WinUtf8BytesFromWide(const std::wstring& text);
#endif

// Case mapping in place, returning the argument. A "pointer" whose upper bits are all zero
// carries one character instead, and the mapped character comes back the same way.
// Simple (one-to-one) Unicode case mapping, independent of the process locale.
LPWSTR CharLowerW(LPWSTR text);
LPWSTR CharUpperW(LPWSTR text);
// The 8-bit forms map UTF-8 characters whose mapping keeps the byte length (ASCII, most
// accented Latin, Greek, Cyrillic); other bytes stay as they are.
LPSTR CharLowerA(LPSTR text);
LPSTR CharUpperA(LPSTR text);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);

// Lengths in units, 0 for NULL.
int lstrlenW(LPCWSTR text);
int lstrlenA(LPCSTR text);
// Comparisons returning <0, 0, >0; the i forms ignore case (simple case mapping).
// NULL sorts before any string.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// One-character case mapping shared by the layers above (not a Windows call).
wchar_t WinCharToLower(wchar_t c);
wchar_t WinCharToUpper(wchar_t c);
