#pragma once
// "edit2": the program's single-line edit. Editing starts when it gains the focus and ends
// when it loses it, when the user presses the mouse anywhere outside it, or presses its
// "accel" key; both fire SEvtEditStateChanged (10000011). While disabled it shows the
// style's disabled text colour and a dimmed cue text; "align" applies to text and cue alike.

#include "soui/SAccelerator.h"
#include "soui/SEvents.h"
#include "soui/SMessageLoop.h"
#include "soui/SRichEdit.h"

namespace SOUI {

SOUI_EVENT_DEF(SEvtEditStateChanged, 10000011, L"on_richedit_edit_end")
  BYTE bEditing = 0;  // 1 editing starts, 0 it ends
SOUI_EVENT_END()

class SCtrlEditEx : public SEdit, public IAcceleratorTarget, public IMessageFilter {
  SOUI_CLASS_NAME(SCtrlEditEx, SEdit, L"edit2")

 public:
  SCtrlEditEx();
  ~SCtrlEditEx() override;

  BOOL IsEditing() const { return m_bEditing; }
  void SetDisabledTextColor(COLORREF cr) { GetStyle().SetTextColor(3, cr); }
  DWORD GetAccel() const { return m_dwAccel; }

  BOOL OnAcceleratorPressed(const IAccelerator& acc) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnSetFocus(SWND old);
  void OnKillFocus(SWND focus);
  void OnEnable(BOOL enable);
  void OnPaint(IRenderTarget* rt);
  void OnDestroy();
  // Starts (TRUE) or ends (FALSE) the editing state.
  void SetEditing(BOOL editing);
  void RegisterAccel(BOOL add);
  void WatchMessages(BOOL add);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_SETFOCUS_EX(OnSetFocus)
    MSG_WM_KILLFOCUS_EX(OnKillFocus)
    MSG_WM_ENABLE(OnEnable)
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_DESTROY(OnDestroy)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"accel", OnAttrAccel)
    ATTR_CUSTOM(L"align", OnAttrAlignEx)
    ATTR_CUSTOM(L"colorTextDisable", OnAttrColorTextDisable)
    ATTR_CUSTOM(L"cueColor", OnAttrCueColor)
    ATTR_CUSTOM(L"cueText", OnAttrCueTextEx)
  SOUI_ATTRS_END()

  HRESULT OnAttrAccel(const SStringW& value, BOOL loading);
  HRESULT OnAttrAlignEx(const SStringW& value, BOOL loading);
  HRESULT OnAttrColorTextDisable(const SStringW& value, BOOL loading);
  HRESULT OnAttrCueColor(const SStringW& value, BOOL loading);
  HRESULT OnAttrCueTextEx(const SStringW& value, BOOL loading);

  BOOL m_bEditing = FALSE;
  DWORD m_dwAccel = 0;
  bool m_accelRegistered = false;
  IAcceleratorMgr* m_accelMgr = nullptr;     // where the key is registered
  SAutoRefPtr<SMessageLoop> m_filterLoop;     // the loop whose filters hold the edit
};

}  // namespace SOUI
