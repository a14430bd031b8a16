/*
 * Builds formatted texts and does plain text work: trimming, splitting, replacing and changing
 * case. The variadic formatters only wrap the va_list ones, which turn a failed format into an
 * empty text. The trimming helpers rest on TrimChars, and their 8-bit forms convert to wide text,
 * trim and convert back. The functions share no state. Some return a new text, while others change
 * or append to the caller's object, so a caller has to clear a list of pieces before reusing it.
 */
#include "foundation/StringUtil.h"

#include "foundation/Charset.h"
#include "win/codepage.h"
#include "win/wformat.h"

// The layer's formatter measures and writes in one go; glibc's vswprintf cannot measure and
// reads %s in a wide format as an 8-bit text.
std::wstring FormatWStrV(const wchar_t* format, va_list args) {
  std::wstring text;
  if (!WinTryVFormatW(text, format, args)) return {};
  return text;
}

std::wstring FormatWStr(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The text is kept in a local because va_end has to run in this function, after the arguments
  // were read and before the return.
  std::wstring text = FormatWStrV(format, args);
  va_end(args);
  return text;
}

std::string FormatStrV(const char* format, va_list args) {
  std::string text;
  if (!WinTryVFormatA(text, format, args)) return {};
  return text;
}

std::string FormatStr(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatStrV(format, args);
  va_end(args);
  return text;
}

std::wstring FormatErrorCode(uint32_t code) {
  return FormatWStr(L"ErrorCode:%u", code);
}

std::wstring FormatDecodeTableError(int code) {
  return FormatWStr(L"Err:DecodeTable 索引越界,%d,%d", code, 123);
}

// The set is a list of single characters, not a word. For "xxabx" and the set "x", first is 2 and
// last is 3, so substr(2, 2) gives "ab". Once a first character outside the set is found, a last
// one must exist too, so only the first search needs the npos test.
std::wstring TrimChars(const std::wstring& text, const std::wstring& set) {
  if (text.empty() || set.empty()) return text;
  size_t first = text.find_first_not_of(set);
  if (first == std::wstring::npos) return {};
  size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

// The order of the passes shows in mixed ends: for a space, a tab, a space and "a", the first pass
// drops the outer space, the second the tab, and the inner space stays.
std::wstring TrimSpaces(const std::wstring& text) {
  std::wstring trimmed = TrimChars(text, L" ");
  trimmed = TrimChars(trimmed, L"\t");
  trimmed = TrimChars(trimmed, L"\r");
  return TrimChars(trimmed, L"\n");
}

std::string TrimCharsNarrow(const std::string& text, const std::string& set) {
  return WideToNarrowStr(TrimChars(NarrowToWideStr(text), NarrowToWideStr(set)));
}

std::string TrimSpacesNarrow(const std::string& text) {
  return WideToNarrowStr(TrimSpaces(NarrowToWideStr(text)));
}

void SplitTrimmed(const std::wstring& text, const std::wstring& delimiter,
                  std::vector<std::wstring>& pieces) {
  size_t start = 0;
  size_t pos = text.find_first_of(delimiter, 0);
  while (pos != std::wstring::npos) {
    pieces.push_back(TrimSpaces(text.substr(start, pos - start)));
    start = pos + delimiter.size();
    pos = start < text.size() ? text.find_first_of(delimiter, start) : std::wstring::npos;
  }
  if (start < text.size()) pieces.push_back(TrimSpaces(text.substr(start)));
}

std::wstring ReplaceFirst(const std::wstring& text, const std::wstring& pattern,
                          const std::wstring& replacement) {
  // find would report an empty pattern at position 0, and the replacement would then be put in
  // front of the text.
  if (text.empty() || pattern.empty()) return text;
  size_t pos = text.find(pattern);
  if (pos == std::wstring::npos) return text;
  std::wstring result = text;
  result.replace(pos, pattern.size(), replacement);
  return result;
}

void ReplaceAll(std::wstring& text, const std::wstring& pattern, const std::wstring& replacement) {
  if (pattern.empty()) return;  // every position would match, forever
  size_t pos = text.find(pattern, 0);
  while (pos != std::wstring::npos) {
    text.replace(pos, pattern.size(), replacement);
    // Searching on behind the inserted text lets a replacement contain its own pattern: "a" to
    // "aa" turns "aa" into "aaaa" and ends.
    pos = text.find(pattern, pos + replacement.size());
  }
}

void ReplaceAllRescan(std::wstring& text, const std::wstring& pattern,
                      const std::wstring& replacement) {
  if (pattern.empty()) return;
  if (replacement.find(pattern) != std::wstring::npos) {
    ReplaceAll(text, pattern, replacement);
    return;
  }
  size_t pos = text.find(pattern);
  while (pos != std::wstring::npos) {
    text.replace(pos, pattern.size(), replacement);
    // The search restarts at the beginning because a replacement can form a new match with the
    // characters to its left. With "aa" to "a", "aaaa" shrinks to "aaa", "aa" and at last "a",
    // where ReplaceAll would stop at "aa".
    pos = text.find(pattern);
  }
}

std::wstring ChangeCase(const std::wstring& text, bool lower) {
  // The case functions write in place into a null-terminated buffer, so they work on a copy and
  // the caller's text stays as it was.
  std::wstring result = text;
  if (result.empty()) return result;
  if (lower)
    CharLowerW(result.data());
  else
    CharUpperW(result.data());
  return result;
}

std::string ChangeCaseNarrow(const std::string& text, bool lower) {
  std::string result = text;
  if (result.empty()) return result;
  if (lower)
    CharLowerA(result.data());
  else
    CharUpperA(result.data());
  return result;
}

void SplitIntoChunks(const std::wstring& text, size_t size, std::vector<std::wstring>& pieces) {
  // A size of 0 must leave here, as the loop below would never advance. An empty text with a
  // nonzero size also ends here and adds one empty piece.
  if (size == 0 || text.size() < size) {
    pieces.push_back(text);
    return;
  }
  // Seven characters in pieces of 3 give 3, 3 and 1, since substr stops at the end of the text.
  // Six give exactly two pieces, with no empty one after them.
  for (size_t pos = 0; pos < text.size(); pos += size) pieces.push_back(text.substr(pos, size));
}
