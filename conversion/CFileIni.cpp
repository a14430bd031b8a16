/*
 * Stores every setting as text and converts it on the way in and out, keeping no values in the
 * object, only the path and section each call uses. The typed getters fetch the text through
 * ReadValue and fall back to the default when it is empty; GetProfileInt instead leaves reading
 * and parsing to the profile call. The writers turn numbers into text with FormatText and end in
 * WriteString, which reports success. SetFile and SelectParamSection must therefore come before
 * the first read or write.
 */
#include "conversion/CFileIni.h"

#include "foundation/Charset.h"
#include "win/profile.h"
#include "win/wformat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cwchar>
#include <locale.h>

namespace {

// Spaces, then tabs, then carriage returns, then line feeds, each from both ends.
std::wstring TrimPiece(std::wstring text) {
  // Each character gets one pass, so the order shows: a tab followed by a space before the text
  // loses the tab but keeps the space.
  for (wchar_t ch : {L' ', L'\t', L'\r', L'\n'}) {
    size_t first = text.find_first_not_of(ch);
    if (first == std::wstring::npos) {
      text.clear();
      continue;
    }
    text = text.substr(first, text.find_last_not_of(ch) - first + 1);
  }
  return text;
}

// _wtoi/_wtoi64: leading blanks, sign, decimal digits; out of range saturates.
long long ParseInteger(const std::wstring& text) {
  // Text without leading digits gives 0, and anything after the digits is ignored, so "12abc"
  // gives 12.
  errno = 0;
  return wcstoll(text.c_str(), nullptr, 10);
}

// _wtof reads a full stop whatever the user's locale (a Qt program runs in it).
double ParseDouble(const std::wstring& text) {
  // Created once and kept for the life of the process. In a locale with a decimal comma, plain
  // wcstod would stop at the full stop and read "1.5" as 1.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return wcstod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

void CFileIni::SetFile(const wchar_t* path) {
  m_file = path ? path : L"";
  if (m_file.empty()) return;
  // Exclusive create: an existing file is never touched, also one that appears meanwhile.
  int fd = open(WideToUtf8Str(m_file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // This is also the normal way out when the file already exists, so its contents stay as they
  // are.
  if (fd < 0) return;
  static const unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
  ssize_t written = write(fd, kUtf16LeMark, sizeof kUtf16LeMark);
  (void)written;  // a failed creation is not reported; the profile calls then write UTF-8
  close(fd);
}

// A missing key and a key with an empty value look the same to the callers.
std::wstring CFileIni::ReadValue(const wchar_t* key) const {
  std::wstring value;
  WinGetPrivateProfileValue(m_section.c_str(), key, value, m_file.c_str());  // missing: empty
  return value;
}

std::wstring CFileIni::GetString(const wchar_t* key, const std::wstring& defaultValue) const {
  std::wstring value = ReadValue(key);
  return value.empty() ? defaultValue : value;
}

int32_t CFileIni::GetInt(const wchar_t* key, int32_t defaultValue) const {
  std::wstring value = ReadValue(key);
  if (value.empty()) return defaultValue;
  long long number = ParseInteger(value);
  // Clamped before the cast, which would otherwise wrap: 3000000000 becomes 2147483647, not
  // -1294967296.
  if (number > INT32_MAX) return INT32_MAX;
  if (number < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(number);
}

int64_t CFileIni::GetInt64(const wchar_t* key, int64_t defaultValue) const {
  std::wstring value = ReadValue(key);
  return value.empty() ? defaultValue : ParseInteger(value);
}

bool CFileIni::GetBool(const wchar_t* key, bool defaultValue) const {
  std::wstring value = ReadValue(key);
  // Only a number above zero is true. "-1" and the word "true", which parses as 0, are both false;
  // the default applies to an empty value alone.
  return value.empty() ? defaultValue : ParseInteger(value) > 0;
}

double CFileIni::GetDouble(const wchar_t* key, double defaultValue) const {
  std::wstring value = ReadValue(key);
  return value.empty() ? defaultValue : ParseDouble(value);
}

float CFileIni::GetFloat(const wchar_t* key, float defaultValue) const {
  std::wstring value = ReadValue(key);
  return value.empty() ? defaultValue : static_cast<float>(ParseDouble(value));
}

int32_t CFileIni::GetProfileInt(const wchar_t* key, int32_t defaultValue) const {
  return static_cast<int32_t>(GetPrivateProfileIntW(m_section.c_str(), key, defaultValue, m_file.c_str()));
}

std::vector<std::wstring> CFileIni::GetStringList(const wchar_t* key, const wchar_t* delimiters) const {
  std::vector<std::wstring> pieces;
  std::wstring value = GetString(key, L"");
  // Without this, an empty value would give a list holding one empty piece.
  if (value.empty()) return pieces;
  // Null delimiters match nothing, so the whole value comes back as one trimmed piece.
  std::wstring delims = delimiters ? delimiters : L"";

  size_t start = 0;
  size_t found = value.find_first_of(delims, start);
  while (found != std::wstring::npos) {
    // With ", " as delimiters, "10, 20" matches at 2, goes on at 4 and gives "10" and "20".
    pieces.push_back(TrimPiece(value.substr(start, found - start)));
    // A longer delimiter text can step past the end: stop there instead of reading beyond.
    start = std::min(found + delims.size(), value.size());
    found = value.find_first_of(delims, start);
  }
  // The rest is added even when empty, so "a," split at "," gives "a" and an empty piece.
  pieces.push_back(TrimPiece(value.substr(start)));
  return pieces;
}

bool CFileIni::WriteString(const wchar_t* key, const std::wstring& text) {
  return WritePrivateProfileStringW(m_section.c_str(), key, text.c_str(), m_file.c_str()) == 1;
}

// String literals choose this overload. A null text is passed on to the profile call as it is,
// which the overload above cannot do.
bool CFileIni::WriteString(const wchar_t* key, const wchar_t* text) {
  return WritePrivateProfileStringW(m_section.c_str(), key, text, m_file.c_str()) == 1;
}

bool CFileIni::WriteInt(const wchar_t* key, int32_t value) {
  std::wstring text;
  // A failed format ends here, before anything is written.
  return FormatText(text, L"%d", value) >= 0 && WriteString(key, text);
}

bool CFileIni::WriteInt64(const wchar_t* key, int64_t value) {
  std::wstring text;
  return FormatText(text, L"%I64i", static_cast<long long>(value)) >= 0 && WriteString(key, text);
}

// The byte is stored as a number, not reduced to 0 or 1; GetBool reads any value above zero as
// true.
bool CFileIni::WriteBool(const wchar_t* key, uint8_t value) { return WriteByte(key, value); }

bool CFileIni::WriteByte(const wchar_t* key, uint8_t value) {
  std::wstring text;
  return FormatText(text, L"%d", static_cast<int>(value)) >= 0 && WriteString(key, text);
}

bool CFileIni::WriteDouble(const wchar_t* key, double value) {
  std::wstring text;
  // Fixed notation drops small values: 0.0000001 is stored as zero.
  return FormatText(text, L"%f", value) >= 0 && WriteString(key, text);
}

bool CFileIni::WriteFloat(const wchar_t* key, float value) { return WriteDouble(key, static_cast<double>(value)); }

bool CFileIni::WriteStringList(const wchar_t* key, const std::vector<std::wstring>& texts) {
  std::wstring joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    // A comma inside a text reads back as a separator: "a,b" and "c" return as three pieces when
    // split at ",". An empty list and a list of one empty text are stored alike and both read back
    // as an empty list.
    if (i > 0) joined += L',';
    joined += texts[i];
  }
  return WriteString(key, joined);
}

int CFileIni::FormatText(std::wstring& out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // Built in a local string so that a failure leaves out unchanged. An empty result is a success
  // with length 0, which is why callers test for >= 0.
  std::wstring text;
  bool ok = WinTryVFormatW(text, format, args);
  va_end(args);
  if (!ok) return -1;
  out = text;
  return static_cast<int>(out.size());
}
