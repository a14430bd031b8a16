/*
 * Opens web addresses and tells the user when that fails. OpenProductSite picks an address for
 * OpenUrlOrDefault, whose failures end in TellCannotOpen.
 */
#include "shell/OpenUrl.h"

#include "services/ServiceMessage.h"
#include "uiext/SDlgTipChina.h"

#include "services/ServicesModule.h"
#include "services/WebAddress.h"
#include "shell/CBLLMain.h"
#include "shell/ShellSystem.h"

bool OpenUrlOrDefault(HWND parent, const std::wstring& address, const std::wstring& defaultAddress) {
  // The default replaces an empty address, not one that is refused or fails to open.
  const std::wstring& chosen = address.empty() ? defaultAddress : address;
  // Tested first, so what IsHttpAddress rejects never reaches OpenAddress.
  if (!IsHttpAddress(chosen)) {
    ::OutputDebugStringW((L"refused to open a non-web address: " + chosen + L"\n").c_str());
    TellCannotOpen(parent, OpenTarget::Address, chosen);
    return false;
  }
  if (CBLLMain::System().OpenAddress(parent, chosen)) return true;
  TellCannotOpen(parent, OpenTarget::Address, chosen);
  return false;
}

bool OpenProductSite(HWND parent) {
  ServicesModule& services = ServicesModule::Instance();
  // Stays empty when there is no configuration or it has no address; the address from the settings
  // is then used.
  std::wstring address;
  if (IServerConfig* config = services.Config())
    if (const wchar_t* fromServer = config->GetProductSiteUrl()) address = fromServer;
  return OpenUrlOrDefault(parent, address, services.Settings().productSiteUrl);
}

void TellCannotOpen(HWND owner, OpenTarget kind, const std::wstring& target) {
  SOUI::SDlgTipChina dialog(L"提示", L"确定", L"");
  switch (kind) {
    case OpenTarget::Address:
      dialog.AddText(target.empty() ? L"该链接暂不可用。" : L"无法打开以下网址，可复制后在浏览器中打开：");
      break;
    case OpenTarget::Folder: dialog.AddText(L"无法打开以下文件夹，可复制路径后在文件管理器中打开："); break;
    case OpenTarget::ServicePage: dialog.AddText(kServicePageFailedText); break;
  }
  // The target gets its own line, which the user can copy; an empty one adds none.
  if (!target.empty()) dialog.AddText(SOUI::SStringW(target.c_str()));
  dialog.SetEditableText(true);  // the line can be selected and copied
  CBLLMain::System().RunMessage(dialog, owner);
}
