#pragma once
// The review invitation: a small window (not modal) that asks for a five-star review and can
// follow another window, staying at its lower right corner. Once closed by its close button
// it does not come back for the rest of the process. The window owns the object: it deletes
// itself after its last message.
//
// Following relies on the followed window's position messages; where the window system
// places windows itself (Wayland) the invitation stays where it was put.

#include <string>

#include "soui/SHostWnd.h"
#include "uiext/SDpiHandler.h"
#include "uiext/WndProcHook.h"

class SDlgTkPtInviteComment : public SOUI::SHostWnd, public SOUI::SDpiHandler<SDlgTkPtInviteComment> {
 public:
  static constexpr const wchar_t* kLayout = L"LAYOUTGLOBAL:XML_DLG_TKPT_INVITE_COMMENT";
  static constexpr int kBaseLabelWidth = 195;
  static constexpr int kCornerRight = 22;
  static constexpr int kCornerBottom = 50;

  // Null once closed for good; else the one instance, made on first use (no window yet).
  static SDlgTkPtInviteComment* Instance();
  // Tests: forgets the closed-for-good flag.
  static void ResetForTests();

  void SetProductName(const std::wstring& name) { m_productName = name; }
  // Null stops following; -1 when the window is invalid or a hook is already installed.
  int Follow(HWND target);
  int Follow(SOUI::SHostWnd* target) { return Follow(target ? target->GetHwnd() : nullptr); }
  void MoveToCorner(HWND target);
  void MoveToCorner(SOUI::SHostWnd* target) { MoveToCorner(target ? target->GetHwnd() : nullptr); }
  void CloseForGood();

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  SDlgTkPtInviteComment();
  ~SDlgTkPtInviteComment() override;
  void OnInit();

  WndProcHook m_hook;
  SOUI::SWindow* m_tip { nullptr };
  std::wstring m_productName;
};
