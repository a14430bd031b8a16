#pragma once
// The common tooltip window (layout "LAYOUTGLOBAL:dlg_tooltip"): shown 300 ms after the mouse
// rests, 24 px below the cursor, kept on the monitor, hidden after 5000 ms.

#include "uiext/STooltipBase.h"

namespace SOUI {

// The title that tells the tooltip factory not to give this window a manager of its own.
constexpr const wchar_t* kCommonTooltipTitle = L"template_stooltipcmn";

class STooltipCmn : public STooltipBase {
 public:
  STooltipCmn();

  // Stores the tip; a shown tip shows the new text at once.
  void UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int scale) override;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  CPoint ArmedPosition(HWND msgWnd, CPoint pt) override;
  CRect ShownRect(CRect laidOut) override;
  SWindow* FindTextChild() override;
};

}  // namespace SOUI
