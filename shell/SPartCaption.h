#pragma once
// The caption bar's handler: window and title text, the main menu and its commands, the
// start-up sequence (animation progress, services start, showing the window, the update
// check) and the question before the window closes.

#include <string>

#include "uiext/SCtrlPart.h"

class SMsgMain;

class SPartCaption : public SOUI::ISCtrlPartHandler {
 public:
  static constexpr const wchar_t* kMenuResource = L"SMENUEX:menu";
  static constexpr UINT kPictureLoaded = 11025;

  SPartCaption(SMsgMain* main, SOUI::SCtrlPart* part);
  ~SPartCaption() override = default;

  void OnInitDialog() override;
  void OnCommand(WORD notifyCode, WORD id, LPARAM lParam) override;
  LRESULT OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCopyData(WPARAM, LPARAM) override {}

  BOOL ShowMainMenu(SOUI::EventArgs* evt);
  int ConfirmClose();
  void CheckUpdate();
  void ShowFeedback();
  void SetMenuName(const std::wstring& name) { m_menuName = name; }
  void SetUpdateCheckEnabled(bool enabled) { m_updateCheckEnabled = enabled; }
  bool IsClosingForUpdate() const { return m_closeWithoutAsking; }
  LRESULT StartupSequence();

  // The menu's place below a button's bottom edge: 10 pixels at 100 %, scaled and rounded.
  static int MenuOffset(int scalePercent);
  // The help page: the server's "jcurl", else the product site + "/help.html".
  static std::wstring HelpAddress(const std::wstring& fromServer, const std::wstring& productSite);

  // The menu's screen position from the last ShowMainMenu (tests).
  POINT LastMenuPoint() const { return m_lastMenuPoint; }
  void SetRunMenu(bool run) { m_runMenu = run; }

 private:
  void RunUpdateCheck(bool showLatest);
  HWND MainHwnd() const;

  SMsgMain* m_main;
  SOUI::SWindow* m_title { nullptr };
  SOUI::SWindow* m_head { nullptr };
  SOUI::SWindow* m_menuButton { nullptr };
  std::wstring m_menuName { kMenuResource };
  bool m_closeWithoutAsking { false };
  bool m_updateCheckEnabled { true };
  bool m_runMenu { true };
  POINT m_lastMenuPoint {};
};
