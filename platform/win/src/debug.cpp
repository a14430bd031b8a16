/*
 * Writes debug text to standard error, wide text as UTF-8, and ignores null pointers.
 */
#include "win/debug.h"

#include "utf8.h"

#include <cstdio>
#include <cwchar>

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::fputs(text, stderr);
}

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::fputs(winlayer::Utf8FromWide(text, std::wcslen(text)).c_str(), stderr);
}
