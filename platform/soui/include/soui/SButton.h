#pragma once
// "button": a push button drawn with its skin's state frames (or its background colours) and
// a centred text; a click inside fires the command event, and so does its accelerator
// ("accel", a key text such as "esc" or "ctrl+s", registered with the host while the button
// exists; a hidden or disabled button lets the key go on). "imgbtn" is the same button
// without a text of its own.

#include "soui/SAccelerator.h"
#include "soui/SWnd.h"

namespace SOUI {

class SButton : public SWindow, public IAcceleratorTarget {
  SOUI_CLASS_NAME(SButton, SWindow, L"button")

 public:
  SButton();
  ~SButton() override;

  // Presses the button from code: the command event fires as for a click.
  void Click() { FireCommand(); }
  DWORD GetAccelerator() const { return m_accel; }
  BOOL OnAcceleratorPressed(const IAccelerator& acc) override;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  int OnCreate(LPVOID param);
  void OnDestroy();
  UINT OnGetDlgCode() const override { return SC_WANTCHARS; }
  CSize GetContentSize(int wid) override;
  HRESULT OnAttrAccel(const SStringW& value, BOOL loading);
  void RegisterAccel(bool on);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_KEYDOWN(OnKeyDown)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_DESTROY(OnDestroy)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"accel", OnAttrAccel)
  SOUI_ATTRS_END()

  DWORD m_accel = 0;
  IAcceleratorMgr* m_accelMgr = nullptr;  // where the key is registered, while it is
};

class SImageButton : public SButton {
  SOUI_CLASS_NAME(SImageButton, SButton, L"imgbtn")

 public:
  SImageButton() { m_bFocusable = FALSE; }
};

}  // namespace SOUI
