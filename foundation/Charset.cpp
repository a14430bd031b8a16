#include "foundation/Charset.h"

#include "win/codepage.h"

#include <vector>

namespace {

// Size query including the terminator, then the conversion; a differing second count means
// the text changed meaning between the passes and is refused.
bool MultiToWide(UINT codePage, const std::string& in, std::wstring& out) {
  // Length -1 makes the system read up to the terminator and count it, so even an empty text gives
  // 1 and 0 can only mean failure.
  int size = MultiByteToWideChar(codePage, 0, in.c_str(), -1, nullptr, 0);
  if (size == 0) return false;
  std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, 0, in.c_str(), -1, buffer.data(), size) != size) return false;
  // Assigning from the pointer stops at the terminator, which keeps it out of the string's length:
  // "ab" needs a buffer of 3 and gives a string of 2.
  out.assign(buffer.data());
  return true;
}

bool WideToMulti(UINT codePage, const std::wstring& in, std::string& out) {
  int size = WideCharToMultiByte(codePage, 0, in.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size == 0) return false;
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, 0, in.c_str(), -1, buffer.data(), size, nullptr, nullptr) !=
      size)
    return false;
  out.assign(buffer.data());
  return true;
}

}  // namespace

// Paths pass through these two: the layer's byte-keeping codec, up to the first 0 unit.
bool Utf8ToWide(const std::string& utf8, std::wstring& wide) {
  wide = WinWideFromUtf8Bytes(utf8.substr(0, utf8.find('\0')));
  return true;
}
bool WideToUtf8(const std::wstring& wide, std::string& utf8) {
  utf8 = WinUtf8BytesFromWide(wide.substr(0, wide.find(L'\0')));
  return true;
}
bool NarrowToWide(const std::string& ansi, std::wstring& wide) { return MultiToWide(CP_ACP, ansi, wide); }
bool WideToNarrow(const std::wstring& wide, std::string& ansi) { return WideToMulti(CP_ACP, wide, ansi); }

// If the first step fails the second is not run, so the output keeps its old content.
bool Utf8ToNarrow(const std::string& utf8, std::string& ansi) {
  std::wstring wide;
  return Utf8ToWide(utf8, wide) && WideToNarrow(wide, ansi);
}

bool NarrowToUtf8(const std::string& ansi, std::string& utf8) {
  std::wstring wide;
  return NarrowToWide(ansi, wide) && WideToUtf8(wide, utf8);
}

// A failed conversion leaves the local string empty, so callers cannot tell failure from an empty
// text.
std::wstring Utf8ToWideStr(const std::string& utf8) {
  std::wstring wide;
  Utf8ToWide(utf8, wide);
  return wide;
}

std::string WideToUtf8Str(const std::wstring& wide) {
  std::string utf8;
  WideToUtf8(wide, utf8);
  return utf8;
}

std::wstring NarrowToWideStr(const std::string& ansi) {
  std::wstring wide;
  NarrowToWide(ansi, wide);
  return wide;
}

std::string WideToNarrowStr(const std::wstring& wide) {
  std::string ansi;
  WideToNarrow(wide, ansi);
  return ansi;
}

std::string Utf8ToNarrowStr(const std::string& utf8) {
  std::string ansi;
  Utf8ToNarrow(utf8, ansi);
  return ansi;
}

std::string NarrowToUtf8Str(const std::string& ansi) {
  std::string utf8;
  NarrowToUtf8(ansi, utf8);
  return utf8;
}

std::wstring CopyWide(const std::wstring& wide) { return wide; }

std::string Utf16ToUtf8(const std::wstring& wide) {
  int length = static_cast<int>(wide.size());
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  // With an explicit length the conversion writes no terminator; the extra zeroed element supplies
  // the one that the return line relies on.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, buffer.data(), size, nullptr, nullptr);
  return std::string(buffer.data());
}

std::wstring Utf8ToUtf16(const std::string& utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (size <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(size) + 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, buffer.data(), size);
  return std::wstring(buffer.data());
}

// Called inside catch blocks, so it must not throw in turn: without memory for the copy the
// text is given up and the caller reports its failure without it.
std::wstring ExceptionTextToWide(const std::exception& error) noexcept {
  try {
    const char* what = error.what();
    // A std::string must not be built from a null pointer, so a missing message becomes an empty
    // one.
    return NarrowToWideStr(what != nullptr ? what : "");
  } catch (...) {
    return {};
  }
}

std::wstring ExceptionTextUtf8ToWide(const std::exception& error) noexcept {
  try {
    const char* what = error.what();
    return Utf8ToWideStr(what != nullptr ? what : "");
  } catch (...) {
    return {};
  }
}
