#pragma once
// The bottom bar's handler: the product-site and customer-service links, the update button
// with the version label, and the advertising view with its bridge. SPartBottomOvs is the
// overseas bar: no advertising view, and the customer link opens the server's chat page.
//
// Advertising scripts reach the view only through the bridge's typed in-process call
// (IAdScriptView::RunScript); no copy-data record, from this process or another, runs a
// script.

#include <memory>
#include <string>

#include "services/CBLLAdvertiseUI.h"
#include "services/ProductVersion.h"
#include "uiext/SCtrlPart.h"

class SMsgMain;
namespace SOUI {
class SWkeWebkit;
}

class SPartBottom : public SOUI::ISCtrlPartHandler, public IBLLAdvertiseUI {
 public:
  struct Skins {
    std::wstring web, customer, update;
  };
  // "dark" and "panda" (exactly) take the black set.
  static Skins SkinsForTheme(const std::wstring& theme);
  // The server's version is newer than this program's (local), compared as the update check
  // compares them: numerically, part by part.
  static bool ShowsUpdateButton(const std::wstring& serverVersion, const std::wstring& local = kProductVersionCompact);

  SPartBottom(SMsgMain* main, SOUI::SCtrlPart* part);
  ~SPartBottom() override;

  void OnInitDialog() override;
  void OnCommand(WORD, WORD, LPARAM) override {}
  LRESULT OnUserMessage(UINT, WPARAM, LPARAM) override { return 0; }
  void OnCopyData(WPARAM, LPARAM) override {}

  virtual bool OnCustomerClick();
  virtual bool OnUpdateClick();
  virtual void SetButtonSkins(const std::wstring& web, const std::wstring& customer, const std::wstring& update);
  void SetUpdateButtonByVersion(bool enabled) { m_updateByVersion = enabled; }

  bool BeforeAdClick(CBLLAdvertiseUI* bridge) override;

  const Skins& GetSkins() const { return m_skins; }
  CBLLAdvertiseUI& Bridge() { return m_bridge; }

 protected:
  HWND MainHwnd() const;
  bool m_adViewEnabled { true };

 private:
  class AdView;
  void SetUpAdView();
  void ApplySkins();
  BOOL OnWebClick(SOUI::EventArgs*);
  BOOL OnCustomerEvent(SOUI::EventArgs*);
  BOOL OnUpdateEvent(SOUI::EventArgs*);
  BOOL OnAdNotify(SOUI::EventArgs* evt);

  SMsgMain* m_main;
  SOUI::SWindow* m_web { nullptr };
  SOUI::SWindow* m_customer { nullptr };
  SOUI::SWindow* m_update { nullptr };
  SOUI::SWindow* m_version { nullptr };
  Skins m_skins;
  bool m_initialised { false };
  SOUI::SWkeWebkit* m_adView { nullptr };
  std::unique_ptr<AdView> m_adAdapter;
  CBLLAdvertiseUI m_bridge;
  bool m_updateByVersion { true };
};

class SPartBottomOvs : public SPartBottom {
 public:
  SPartBottomOvs(SMsgMain* main, SOUI::SCtrlPart* part);
  // The server's "kfurl", else the built-in chat page from the settings.
  bool OnCustomerClick() override;
};
