// The message box: the window layer's real box when a GUI application runs on this thread;
// otherwise the text goes to standard error so that nothing a user should see is lost.
#include "utf8.h"
#include "win/misc.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string ToUtf8(LPCWSTR text) { return text == nullptr ? std::string() : winlayer::Utf8FromWide(text); }
std::wstring FromUtf8(LPCSTR text) { return text == nullptr ? std::wstring() : winlayer::WideFromUtf8(text); }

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
