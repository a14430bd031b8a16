#pragma once
// INI files through the profile calls, with the Windows rules the program relies on.
//
// - Sections and keys match without regard to case; blanks (space, tab) around names and
//   values are dropped; a value wrapped in matching quotes (" or ') loses them.
// - The first of two sections or keys with one name is the one read and written.
// - Writing replaces a value on its own line, so the order of lines stays; a new key goes
//   after the last line of its section, a new section at the end of the file.
// - Lines end with CR LF when written; LF, CR LF and CR are read.
// - A file that starts with the UTF-16LE mark FF FE is read and written as UTF-16LE; any
//   other file as UTF-8 (a UTF-8 mark is kept). A new file is UTF-8 without a mark.
// - Every write builds the whole file in a temporary file beside it and renames it over the
//   old one, so a crash leaves either the old or the new file, never a torn one.
//
// Linux differences: the file name is a path (a bare name is relative to the current
// folder, not the Windows folder); a NULL file name fails with ERROR_INVALID_PARAMETER.
// Texts holding a line break cannot be stored on one line, so such a write fails with
// ERROR_INVALID_PARAMETER instead of splitting the file into foreign keys.

#include "win/types.h"

#include <string>

// Copies the value of key in section into buffer (at most size - 1 characters plus the
// terminator) and returns the characters copied. A missing key gives defaultValue (NULL:
// empty; its trailing blanks dropped) and ERROR_FILE_NOT_FOUND. A value cut to fit sets
// ERROR_MORE_DATA.
// section NULL: the names of all sections; key NULL: the keys of the section. A list is
// each name followed by 0 and one more 0 at the end; the count excludes that last 0. A list
// that does not fit is cut, ends with two 0s, and the result is size - 2.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                               LPWSTR buffer, DWORD size, LPCWSTR fileName);

// Linux addition: the whole value of key in section, however long, from one read of the
// file (GetPrivateProfileStringW cuts at its buffer, so callers would read again and again).
// false, with value empty, when the file, section or key is missing.
bool WinGetPrivateProfileValue(LPCWSTR section, LPCWSTR key, std::wstring& value, LPCWSTR fileName);

// The value read as an integer: optional sign, decimal or "0x" hexadecimal digits, up to the
// first other character ("12abc" is 12, "abc" is 0). A missing or empty value gives
// defaultValue. Negative values come back as their 32-bit two's complement.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);

// Writes key=value into section, creating the section and the file when they are missing.
// value NULL deletes the key; key NULL deletes the section with all its lines. Deleting
// something absent succeeds and writes nothing. section NULL with key and value NULL
// succeeds (nothing is cached, so there is nothing to flush).
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
