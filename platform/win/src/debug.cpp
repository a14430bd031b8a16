#include "win/debug.h"

#include "win/codepage.h"

#include <cstdio>
#include <string>

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::fputs(text, stderr);
}

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return;
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  std::fputs(utf8.c_str(), stderr);
}
