#pragma once
// "button": a push button drawn with its skin's state frames (or its background colours) and
// a centred text; a click inside fires the command event. "imgbtn" is the same button
// without a text of its own.

#include "soui/SWnd.h"

namespace SOUI {

class SButton : public SWindow {
  SOUI_CLASS_NAME(SButton, SWindow, L"button")

 public:
  SButton();

  // Presses the button from code: the command event fires as for a click.
  void Click() { FireCommand(); }

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  UINT OnGetDlgCode() const override { return SC_WANTCHARS; }
  CSize GetContentSize(int wid) override;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()
};

class SImageButton : public SButton {
  SOUI_CLASS_NAME(SImageButton, SButton, L"imgbtn")

 public:
  SImageButton() { m_bFocusable = FALSE; }
};

}  // namespace SOUI
