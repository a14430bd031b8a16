// The message box: the window layer's real box when a GUI application runs on this thread;
// otherwise the text goes to standard error so that nothing a user should see is lost.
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

std::wstring FromUtf8(LPCSTR text) {
  if (text == nullptr || *text == 0) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

int WriteBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  return IDOK;
}

}  // namespace

// The real box of the window layer (dialogs.cpp); 0 when no GUI runs on this thread.
int WinShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (int id = WinShowMessageBox(owner, text, caption, type)) return id;
  return WriteBox(ToUtf8(text), caption == nullptr ? std::string("Error") : ToUtf8(caption));
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::wstring wtext = FromUtf8(text), wcaption = FromUtf8(caption);
  if (int id = WinShowMessageBox(owner, text ? wtext.c_str() : nullptr, caption ? wcaption.c_str() : nullptr, type))
    return id;
  return WriteBox(text == nullptr ? std::string() : std::string(text),
                  caption == nullptr ? std::string("Error") : std::string(caption));
}
