#include "shell/SPartBottom.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "foundation/StringUtil.h"
#include "services/CheckForUpdate.h"
#include "services/ProductVersion.h"
#include "services/SWkeWebkit.h"
#include "services/WkeLibrary.h"
#include "services/ServicesModule.h"
#include "services/WebAddress.h"
#include "shell/CBLLMain.h"
#include "shell/OpenUrl.h"
#include "shell/ShellSystem.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "soui/SApplication.h"
#include "uiext/ThemeStyle.h"
#include "uiext/Translated.h"

using namespace SOUI;

namespace {

constexpr const wchar_t* kAdPagePath = L"Index/Ad/newClientAd?";

}  // namespace

// The advertising view as the bridge sees it. The page's functions are bound once for every
// view; the binding reaches the one live bar's bridge, or nothing once the bar is gone.
class SPartBottom::AdView : public IAdScriptView {
 public:
  explicit AdView(SWkeWebkit* view) : m_view(view) {}
  ~AdView() override {
    // The slot is cleared only if it still points here, because a later view may have taken it
    // over.
    if (Live() == this) Live() = nullptr;
  }
  void RunScript(const std::wstring& script) override {
    if (m_view) m_view->RunScript(SStringW(script.c_str()));
  }
  void BindFunction(const char* name, int argCount, Handler handler) override {
    m_handler = std::move(handler);
    m_argCount = argCount;
    // The slot is filled before the function is bound, so a call from the page finds the handler
    // already stored.
    Live() = this;
    if (Wke().bound) Wke().wkeJsBindFunction(name, &AdView::Call, nullptr, static_cast<unsigned>(argCount));
    if (m_view) m_view->SetBindingNames({std::wstring(name, name + std::strlen(name))});
  }

 private:
  static AdView*& Live() {
    static AdView* live = nullptr;
    return live;
  }
  static jsValue Call(jsExecState es, void*) {
    AdView* self = Live();
    const WkeApi& wke = Wke();
    if (!self || !self->m_handler) return wke.jsUndefined();
    std::vector<std::wstring> arguments;
    const int count = std::min(wke.jsArgCount(es), self->m_argCount);
    for (int i = 0; i < count; ++i) arguments.push_back(CopyText(wke.jsToTempStringW(es, wke.jsArg(es, i))));
    self->m_handler(arguments);
    return wke.jsUndefined();
  }

  SWkeWebkit* m_view;
  Handler m_handler;
  int m_argCount { 0 };
};

SPartBottom::Skins SPartBottom::SkinsForTheme(const std::wstring& theme) {
  if (theme == L"dark" || theme == L"panda")
    return {L"gs_btn_web_black", L"gs_btn_customer_black", L"gs_btn_update_black"};
  return {L"gs_btn_web", L"gs_btn_customer", L"gs_btn_update"};
}

bool SPartBottom::ShowsUpdateButton(const std::wstring& serverVersion, const std::wstring& local) {
  return IsNewerVersion(serverVersion, local);
}

SPartBottom::SPartBottom(SMsgMain* main, SCtrlPart* part)
    : ISCtrlPartHandler(main, part), m_main(main),
      m_skins(SkinsForTheme(GetUiThemeName().ToStdString())) {}

HWND SPartBottom::MainHwnd() const { return m_main ? m_main->GetHwnd() : nullptr; }

SPartBottom::~SPartBottom() {
  // The bridge was given plain pointers to the adapter and to this object. Both are withdrawn
  // before the members are destroyed.
  m_bridge.SetAdView(nullptr);
  m_bridge.SetOwner(nullptr);
}

void SPartBottom::OnInitDialog() {
  if (m_adViewEnabled) SetUpAdView();
  if (m_part) {
    m_web = m_part->FindChildByName(L"btn_web");
    m_customer = m_part->FindChildByName(L"btn_customer");
    m_update = m_part->FindChildByName(L"btn_update");
    m_version = m_part->FindChildByName(L"version");
  }
  ApplySkins();
  if (m_web) m_web->SubscribeEvent(EventCmd::EventID, Subscriber(&SPartBottom::OnWebClick, this));
  if (m_customer) m_customer->SubscribeEvent(EventCmd::EventID, Subscriber(&SPartBottom::OnCustomerEvent, this));
  if (m_update) m_update->SubscribeEvent(EventCmd::EventID, Subscriber(&SPartBottom::OnUpdateEvent, this));
  if (m_version) m_version->SetWindowText((Translated(L"版本号：v") + kProductVersion).c_str());
  if (m_update) {
    IServerConfig* config = ServicesModule::Instance().Config();
    const std::wstring server = config ? CopyText(config->GetServerVersion()) : std::wstring();
    m_update->SetVisible(m_updateByVersion && ShowsUpdateButton(server) ? TRUE : FALSE, TRUE);
  }
  m_initialised = true;
}

void SPartBottom::SetUpAdView() {
  m_adView = m_part ? m_part->FindChildByName2<SWkeWebkit>(L"ui_ad") : nullptr;
  if (!m_adView) return;
  m_adView->SubscribeEvent(EventWkeNotify::EventID, Subscriber(&SPartBottom::OnAdNotify, this));
  ServicesModule& services = ServicesModule::Instance();
  IServerConfig* config = services.Config();
  IPageService* pages = services.Pages();
  const std::wstring adService = services.Settings().adServiceUrl;
  if (config && pages && config->IsAdEnabled()) {
    const std::wstring params =
        L"{\"theme\":\"" + GetUiThemeName().ToStdString() + L"\",\"dev\":\"soui\"}";
    const std::wstring address = CopyText(pages->BuildPageUrl(params.c_str(), kAdPagePath, adService.c_str()));
    m_adView->SetServiceOrigins({adService});
    if (IsHttpAddress(address)) m_adView->SetAttribute(SStringW(L"url"), SStringW(address.c_str()), FALSE);
  } else {
    m_adView->SetVisible(FALSE, TRUE);
  }
  m_adAdapter = std::make_unique<AdView>(m_adView);
  m_bridge.SetAdView(m_adAdapter.get());
  m_bridge.SetTargetWindow(m_main ? m_main->GetHwnd() : nullptr);
  m_bridge.SetOwner(this);
  m_bridge.BindJs(m_adView);
}

BOOL SPartBottom::OnAdNotify(EventArgs* evt) {
  auto* notify = static_cast<EventWkeNotify*>(evt);
  // Loaded shows the view, failed hides it; the event goes on bubbling.
  if (notify->nCode == kWkeNotifyLoaded) m_adView->SetVisible(TRUE, TRUE);
  else if (notify->nCode == kWkeNotifyLoadFailed) m_adView->SetVisible(FALSE, TRUE);
  return FALSE;
}

void SPartBottom::ApplySkins() {
  if (m_web) m_web->SetAttribute(SStringW(L"skin"), SStringW(m_skins.web.c_str()), FALSE);
  if (m_customer) m_customer->SetAttribute(SStringW(L"skin"), SStringW(m_skins.customer.c_str()), FALSE);
  if (m_update) m_update->SetAttribute(SStringW(L"skin"), SStringW(m_skins.update.c_str()), FALSE);
}

void SPartBottom::SetButtonSkins(const std::wstring& web, const std::wstring& customer, const std::wstring& update) {
  // An empty name keeps the current skin, so a caller can change one button alone. Before
  // initialisation the names are only stored.
  if (!web.empty()) m_skins.web = web;
  if (!customer.empty()) m_skins.customer = customer;
  if (!update.empty()) m_skins.update = update;
  if (m_initialised) ApplySkins();
}

BOOL SPartBottom::OnWebClick(EventArgs*) {
  OpenProductSite(m_main ? m_main->GetHwnd() : nullptr);
  return TRUE;
}

BOOL SPartBottom::OnCustomerEvent(EventArgs*) {
  // The click counts as handled even if the page could not be opened.
  OnCustomerClick();
  return TRUE;
}

BOOL SPartBottom::OnUpdateEvent(EventArgs*) { return OnUpdateClick() ? TRUE : FALSE; }

bool SPartBottom::OnCustomerClick() {
  if (CBLLMain::System().OpenServicePage(L"pc_button")) return true;
  TellCannotOpen(MainHwnd(), OpenTarget::ServicePage, std::wstring());
  return false;
}

bool SPartBottom::OnUpdateClick() {
  if (m_main && m_main->GetHwnd()) ::PostMessageW(m_main->GetHwnd(), WM_COMMAND, MAKEWPARAM(kMenuCheckUpdate, 0), 0);
  return true;
}

bool SPartBottom::BeforeAdClick(CBLLAdvertiseUI* bridge) {
  IAdvertiseMgr* manager = bridge ? bridge->GetAdvertiseMgr() : nullptr;
  // Without an advertising manager the answer is false; otherwise the result of SetUserId()
  // decides.
  if (!manager) return false;
  IUserInfo* user = ServicesModule::Instance().User();
  return manager->SetUserId(user ? user->GetUserId() : L"");
}

// The base constructor does not read the flag, so clearing it here is early enough for
// OnInitDialog().
SPartBottomOvs::SPartBottomOvs(SMsgMain* main, SCtrlPart* part) : SPartBottom(main, part) { m_adViewEnabled = false; }

bool SPartBottomOvs::OnCustomerClick() {
  ServicesModule& services = ServicesModule::Instance();
  IServerConfig* config = services.Config();
  const std::wstring address = config ? CopyText(config->GetValue(L"kfurl")) : std::wstring();
  return OpenUrlOrDefault(MainHwnd(), address, services.Settings().customerChatUrl);
}
