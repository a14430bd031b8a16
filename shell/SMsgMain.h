#pragma once
// The live main window: drag-and-drop, the 400 ms refresh timer, the caption's window
// buttons, the close flow with its one confirmation, the settings dialog, the UI-thread
// dispatcher's target, and the busy mask over the client area.
//
// The busy mask is a translucent child host laid over the whole client area: it follows
// the window's moves and resizes and takes the mouse from the page under it.

#include "shell/SUiMain.h"

namespace SOUI {
class SApplication;
}

class SMsgMain : public SUiMain {
 public:
  SMsgMain() = default;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

  void Minimize() { ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); }
  void Maximize() { ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }
  void Restore() { ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0); }
  // Shows (count 1) or hides (count 0) the mask to match the count; changes no count.
  void SyncMask(bool show);

  int GetMaskCount() const { return m_maskCount; }
  bool IsCloseConfirmed() const { return m_closeConfirmed; }
  bool ArePartsReady() const { return m_partsReady; }

 protected:
  // Command events of the caption's window buttons.
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;

 private:
  void LoadParts();
  void OnClose();
  void OnShowMask();
  void OnHideMask();
  void PlaceMask();
  void OnSizeButtons(UINT type);

  int m_maskCount { 0 };
  bool m_closeConfirmed { false };
  bool m_partsReady { false };
};

// The main window's run: builds the window, the page manager on the home page, and runs the
// application's loop until the window is gone; the loop's result.
int RunMainWindow(SOUI::SApplication& app);

// The factories of the toolkit and program controls that the shell's layouts need.
void RegisterShellFactories(SOUI::SApplication& app);
