// Stand-in message box until the window layer brings a real one: the text goes to standard
// error so that nothing a user should see is lost.
#include "win/codepage.h"
#include "win/misc.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string ToUtf8(LPCWSTR text) {
  if (text == nullptr || *text == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

int WriteBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  return IDOK;
}

}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  return WriteBox(ToUtf8(text), caption == nullptr ? std::string("Error") : ToUtf8(caption));
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  return WriteBox(text == nullptr ? std::string() : std::string(text),
                  caption == nullptr ? std::string("Error") : std::string(caption));
}
