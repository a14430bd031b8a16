#include "shell/SPartCaption.h"

#include <cmath>

#include "foundation/StringUtil.h"
#include "foundation/app/AppUtil.h"
#include "services/CBLLDumpCatchUpload.h"
#include "services/ProductVersion.h"
#include "services/SDlgWke.h"
#include "services/ServicesModule.h"
#include "shell/CBLLMain.h"
#include "shell/DataFolders.h"
#include "shell/OpenUrl.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "shell/ShellSystem.h"
#include "shell/SplashPipe.h"
#include "soui/SApplication.h"
#include "soui/SMenuEx.h"
#include "uiext/MgrModalDlg.h"

using namespace SOUI;

SPartCaption::SPartCaption(SMsgMain* main, SCtrlPart* part) : ISCtrlPartHandler(main, part), m_main(main) {}

HWND SPartCaption::MainHwnd() const { return m_main ? m_main->GetHwnd() : nullptr; }

// Adding 0.5 before floor rounds halves up: 125 % gives 12.5, then 13; 150 % gives exactly 15.
int SPartCaption::MenuOffset(int scalePercent) {
  return static_cast<int>(std::floor(static_cast<float>(scalePercent) * 10.0f / 100.0f + 0.5f));
}

std::wstring SPartCaption::HelpAddress(const std::wstring& fromServer, const std::wstring& productSite) {
  return fromServer.empty() ? productSite + L"/help.html" : fromServer;
}

void SPartCaption::OnInitDialog() {
  CMgrModalDlg::Instance().RegisterWnd(MainHwnd());
  if (m_part) {
    m_head = m_part->FindChildByName(L"img_head");
    m_menuButton = m_part->FindChildByName(L"btn_menu");
    m_title = m_part->FindChildByName(L"text_title");
  }
  if (m_menuButton) m_menuButton->SubscribeEvent(EventCmd::EventID, Subscriber(&SPartCaption::ShowMainMenu, this));
  if (m_title) m_title->SetWindowText(kProductDisplayName);
  if (HWND hwnd = MainHwnd()) ::SetWindowTextW(hwnd, kProductDisplayName);

  SplashPipe& splash = SplashPipe::Instance();
  splash.SendState("加载中...");
  splash.SendProgress(30);

  ServicesModule& services = ServicesModule::Instance();
  services.Start(kProductInternalName, InstallConfigIniPath());
  if (IServicesRoot* root = services.Root()) {
    root->SetMainWindow(MainHwnd());
    root->SetWebManagementUrl(services.Settings().webManagementUrl.c_str(), 0);
  }
  if (IServerConfig* config = services.Config()) {
    if (CopyText(config->GetReportSwitch()) == L"1")
      if (IEventSink* events = services.Events()) {
        events->SetProductId(services.Settings().productId.c_str());
        events->SetRequestKey(services.Settings().requestKey.c_str());
        events->Start();
        events->SetMode(0);
      }
  }
  splash.SendProgress(60);
  if (HWND hwnd = MainHwnd()) ::PostMessageW(hwnd, UM_STARTUP_SEQUENCE, 0, 0);
}

LRESULT SPartCaption::StartupSequence() {
  SplashPipe& splash = SplashPipe::Instance();
  splash.SendProgress(80);
  splash.SendProgress(100);
  // The animation ends only once the window it stands in for is on the screen. A window
  // already shown keeps its state (the user may have minimised it meanwhile).
  if (HWND hwnd = MainHwnd())
    if (!::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);
  splash.SendExit();
  // The answer to a crash report sent at this start, once, over the window now shown.
  ShowCrashReportMessage(MainHwnd());
  if (m_updateCheckEnabled) RunUpdateCheck(false);
  return 0;
}

void SPartCaption::RunUpdateCheck(bool showLatest) {
  const std::wstring base = ServicesModule::Instance().Settings().webServiceUrl;
  if (CBLLMain::System().CheckForUpdate(::GetDesktopWindow(), base, showLatest)) {
    m_closeWithoutAsking = true;
    if (HWND hwnd = MainHwnd()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

LRESULT SPartCaption::OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_STARTUP_SEQUENCE) return StartupSequence();
  if (msg == kPictureLoaded && m_head) m_head->SSendMessage(msg, wParam, lParam);
  return 0;
}

BOOL SPartCaption::ShowMainMenu(EventArgs* evt) {
  SWindow* sender = evt ? dynamic_cast<SWindow*>(evt->sender) : nullptr;
  // Without an event, or with a sender that is not a window, the menu is placed at the menu button
  // instead.
  if (!sender) sender = m_menuButton;
  if (!sender) return TRUE;
  const CRect rect = sender->GetWindowRect();
  POINT topLeft { rect.left, rect.top };
  POINT bottomRight { rect.right, rect.bottom };
  if (::ClientToScreen(MainHwnd(), &topLeft)) ::ClientToScreen(MainHwnd(), &bottomRight);
  // Takes x from the left edge and y from the bottom edge: a button at screen left 300 and bottom
  // 40, scaled to 150 %, gives (300, 55). It is stored before m_runMenu is tested, so the position
  // can be read without opening a menu.
  m_lastMenuPoint = { topLeft.x, bottomRight.y + MenuOffset(sender->GetScale()) };
  if (!m_runMenu) return TRUE;
  SMenuEx menu;
  if (menu.LoadMenu(SStringW(m_menuName.c_str())))
    menu.TrackPopupMenu(0, m_lastMenuPoint.x, m_lastMenuPoint.y, MainHwnd(), m_part ? m_part->GetScale() : 100);
  return TRUE;
}

void SPartCaption::OnCommand(WORD notifyCode, WORD id, LPARAM) {
  if (notifyCode != 0) return;
  switch (id) {
    case kMenuHelp: {
      ServicesModule& services = ServicesModule::Instance();
      IServerConfig* config = services.Config();
      const std::wstring fromServer = config ? CopyText(config->GetValue(L"jcurl")) : std::wstring();
      OpenUrlOrDefault(nullptr, HelpAddress(fromServer, services.Settings().productSiteUrl), std::wstring());
      break;
    }
    case kMenuServicePage:
      if (!CBLLMain::System().OpenServicePage(L"pc_menu")) TellCannotOpen(nullptr, OpenTarget::ServicePage, std::wstring());
      break;
    case kMenuFeedback: ShowFeedback(); break;
    case kMenuCheckUpdate:
      if (m_updateCheckEnabled) RunUpdateCheck(true);
      break;
    case kMenuAbout: CBLLMain::System().RunWebDialog(kWebDialogAbout, CMgrModalDlg::Instance().GetTopOwner()); break;
    default: break;  // IDC_OPEN_SETTINGS: the main window opens the settings
  }
}

void SPartCaption::CheckUpdate() { RunUpdateCheck(true); }

void SPartCaption::ShowFeedback() { CBLLMain::System().RunWebDialog(kWebDialogFeedback, MainHwnd()); }

int SPartCaption::ConfirmClose() {
  if (m_closeWithoutAsking) return 1;
  return CBLLMain::System().AskClose(CMgrModalDlg::Instance().GetTopOwner());
}
