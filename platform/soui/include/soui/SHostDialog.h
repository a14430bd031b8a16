#pragma once
// A modal host: DoModal creates the window as a popup owned by the parent, centres it on the
// parent, sends WM_INITDIALOG, disables the parent (when it was enabled), runs its own nested
// message loop until EndDialog, enables again only a parent it disabled, and destroys the
// window before it returns the end code (0 when the window could not be created). WM_CLOSE and
// Esc end it with 2 (IDCANCEL); a command from a control with id 1, 2 or 8 ends it with that id.

#include "soui/SHostWnd.h"

namespace SOUI {

class SHostDialog : public SHostWnd {
 public:
  explicit SHostDialog(const wchar_t* layoutId = nullptr);
  ~SHostDialog() override;

  virtual INT_PTR DoModal(HWND parent = nullptr);
  virtual void EndDialog(INT_PTR code);
  // While the dialog runs, its own loop; otherwise the application's.
  SMessageLoop* GetMsgLoop() override;
  BOOL IsModal() const { return m_modalLoop != nullptr; }

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  BOOL _HandleEvent(EventArgs* evt) override;
  void OnClose() { EndDialog(IDCANCEL); }
  void OnKeyDown(UINT vk, UINT repeat, UINT flags);

  INT_PTR m_nRetCode = 0;
  SAutoRefPtr<SMessageLoop> m_modalLoop;
  bool m_endRequested = false;
};

}  // namespace SOUI
