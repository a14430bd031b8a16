#include "shell/OpenUrl.h"

#include "services/ServicesModule.h"
#include "services/WebAddress.h"

namespace {

std::function<bool(HWND, const std::wstring&)>& Opener() {
  static std::function<bool(HWND, const std::wstring&)> opener;
  return opener;
}

}  // namespace

bool OpenUrlOrDefault(HWND parent, const std::wstring& address, const std::wstring& defaultAddress) {
  const std::wstring& chosen = address.empty() ? defaultAddress : address;
  if (!IsHttpAddress(chosen)) {
    ::OutputDebugStringW((L"refused to open a non-web address: " + chosen + L"\n").c_str());
    return false;
  }
  if (Opener()) return Opener()(parent, chosen);
  HINSTANCE result = ::ShellExecuteW(parent, L"open", chosen.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool OpenProductSite(HWND parent) {
  ServicesModule& services = ServicesModule::Instance();
  std::wstring address;
  if (IServerConfig* config = services.Config())
    if (const wchar_t* fromServer = config->GetProductSiteUrl()) address = fromServer;
  return OpenUrlOrDefault(parent, address, services.Settings().productSiteUrl);
}

void SetUrlOpenerForTests(std::function<bool(HWND, const std::wstring&)> opener) { Opener() = std::move(opener); }
