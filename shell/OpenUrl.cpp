#include "shell/OpenUrl.h"

#include <cwctype>

#include "services/ServicesModule.h"
#include "shell/CBLLMain.h"
#include "shell/ShellSystem.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

bool IsWebAddress(const std::wstring& address) {
  size_t hostStart = 0;
  if (StartsWithNoCase(address, L"https://")) hostStart = 8;
  else if (StartsWithNoCase(address, L"http://")) hostStart = 7;
  else return false;
  if (hostStart >= address.size()) return false;
  const wchar_t first = address[hostStart];
  if (first == L'/' || first == L'?' || first == L'#') return false;
  // No control characters or blanks anywhere: the browser gets one address, nothing else.
  for (wchar_t c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool OpenUrlOrDefault(HWND parent, const std::wstring& address, const std::wstring& defaultAddress) {
  const std::wstring& chosen = address.empty() ? defaultAddress : address;
  if (!IsWebAddress(chosen)) {
    ::OutputDebugStringW((L"refused to open a non-web address: " + chosen + L"\n").c_str());
    return false;
  }
  return CBLLMain::System().OpenAddress(parent, chosen);
}

bool OpenProductSite(HWND parent) {
  ServicesModule& services = ServicesModule::Instance();
  std::wstring address;
  if (IServerConfig* config = services.Config())
    if (const wchar_t* fromServer = config->GetProductSiteUrl()) address = fromServer;
  return OpenUrlOrDefault(parent, address, services.Settings().productSiteUrl);
}
