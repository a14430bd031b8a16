#include "shell/OpenUrl.h"

#include "services/ServicesModule.h"
#include "services/WebAddress.h"
#include "shell/CBLLMain.h"
#include "shell/ShellSystem.h"

bool OpenUrlOrDefault(HWND parent, const std::wstring& address, const std::wstring& defaultAddress) {
  const std::wstring& chosen = address.empty() ? defaultAddress : address;
  if (!IsHttpAddress(chosen)) {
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
