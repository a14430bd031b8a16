#pragma once
// Percent-encoding of request addresses and form bodies, on 8-bit text (UTF-8 or ANSI).

#include <map>
#include <string>

// Address mode keeps the reserved characters & / : = ? and escapes already present; strict
// mode keeps only letters, digits and * - . _ (a space is %20 and a plus sign %2B in both).
std::string UrlEncode(const std::string& text, bool addressMode);
// Resolves "+" and the escapes of characters that need escaping; escapes of letters, digits
// and reserved characters stay as written, so their meaning in an address is kept.
std::string UrlDecode(const std::string& text);
// Decode, make UTF-8 (ANSI text is converted), encode in address mode.
std::string UrlNormalize(const std::string& address);
std::string UrlDecodeToUtf8(const std::string& text);

// key=value pairs in key order joined by "&"; with encode, keys and values in strict mode.
std::string BuildQueryString(const std::map<std::string, std::string>& pairs, bool encode);
std::string AppendQueryString(const std::string& address,
                              const std::map<std::string, std::string>& pairs, bool encode);

// Well-formed multi-byte text with at least one byte of 0x80 or above (pure ASCII is false).
bool IsUtf8Text(const std::string& text);
