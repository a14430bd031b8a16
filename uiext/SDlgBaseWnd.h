#pragma once
// The base of every top-level window that is not a modal dialog (the main window, masks,
// tooltip windows): the layout's theme classes in a private style pool, the program's
// tooltip manager, message receivers, the fit to a changed display, DPI scaling, and the
// UI-thread end of the main-thread dispatcher (UM_MAIN_THREAD_TASK).

#include "soui/SHostWnd.h"
#include "uiext/SDpiHandler.h"
#include "uiext/WndBaseShared.h"

namespace SOUI {

class SDlgBaseWnd : public TWndBase<SHostWnd>, public SDpiHandler<SDlgBaseWnd> {
 public:
  explicit SDlgBaseWnd(const wchar_t* layoutId) : TWndBase(layoutId) {}
  ~SDlgBaseWnd() override;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;
};

}  // namespace SOUI
