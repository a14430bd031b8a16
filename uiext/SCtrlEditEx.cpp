/*
 * Ties the editing state to the keyboard focus, with SetEditing as the one place where it changes.
 * An outside click or the accelerator key just drops the focus, and the kill-focus handler then
 * ends editing. While editing lasts, the edit is a filter of the message loop and, if a key is
 * set, a target of the accelerator manager. Repeating either registration or removal has no
 * effect.
 */
#include "uiext/SCtrlEditEx.h"

#include "soui/SAttrUtil.h"

namespace SOUI {

SCtrlEditEx::SCtrlEditEx() { m_evtSet.addEvent(SEvtEditStateChanged::EventID, SEvtEditStateChanged::EventName()); }

SCtrlEditEx::~SCtrlEditEx() {
  // Neither the accelerator table nor the loop may keep a pointer to a dead edit.
  RegisterAccel(FALSE);
  WatchMessages(FALSE);
}

// The manager is remembered so that removal goes to the one that took the key. Without a key or a
// container nothing is registered.
void SCtrlEditEx::RegisterAccel(BOOL add) {
  if (add) {
    if (m_accelRegistered || !m_dwAccel || !GetContainer()) return;
    m_accelMgr = GetContainer()->GetAcceleratorMgr();
    if (!m_accelMgr) return;
    m_accelMgr->RegisterAccelerator(SAccelerator(m_dwAccel), this);
    m_accelRegistered = true;
  } else {
    if (!m_accelRegistered) return;
    if (m_accelMgr) m_accelMgr->UnregisterAccelerator(SAccelerator(m_dwAccel), this);
    m_accelRegistered = false;
    m_accelMgr = nullptr;
  }
}

void SCtrlEditEx::WatchMessages(BOOL add) {
  if (add) {
    if (m_filterLoop || !GetContainer()) return;
    m_filterLoop = GetContainer()->GetMsgLoop();
    if (m_filterLoop) m_filterLoop->AddMessageFilter(this);
  } else if (m_filterLoop) {
    m_filterLoop->RemoveMessageFilter(this);
    m_filterLoop = nullptr;
  }
}

void SCtrlEditEx::SetEditing(BOOL editing) {
  m_bEditing = editing;
  SetCheck(editing);
  WatchMessages(editing);
  SEvtEditStateChanged evt(this);
  evt.bEditing = editing ? 1 : 0;
  FireEvent(evt);
  // Runs after the event, so handlers of a start find the key not yet registered and handlers of
  // an end find it still registered.
  RegisterAccel(editing);
}

void SCtrlEditEx::OnSetFocus(SWND old) {
  SEdit::OnSetFocus(old);
  SetEditing(TRUE);
}

void SCtrlEditEx::OnKillFocus(SWND focus) {
  SEdit::OnKillFocus(focus);
  SetEditing(FALSE);
}

void SCtrlEditEx::OnEnable(BOOL enable) {
  SetMsgHandled(FALSE);  // the toolkit's enabling follows
  COLORREF normal = GetStyle().GetTextColor(0);
  COLORREF disabled = GetStyle().GetTextColor(3);
  // White in the low 24 bits, or CR_INVALID, counts as no disabled colour, and the normal one
  // stays.
  if ((disabled & 0xFFFFFF) == 0xFFFFFF || disabled == CR_INVALID) disabled = normal;
  SetDefaultTextColor(enable ? normal : disabled);
}

void SCtrlEditEx::OnPaint(IRenderTarget* rt) {
  const COLORREF cue = m_crCue;
  if (IsDisabled(TRUE)) {
    // Dims the alpha byte alone: 255 becomes 178. The saved colour is put back after painting, or
    // each repaint would dim it further.
    const BYTE alpha = static_cast<BYTE>(GetAValue(cue) * 0.7);
    m_crCue = (cue & 0x00FFFFFF) | (static_cast<COLORREF>(alpha) << 24);
  }
  SEdit::OnPaint(rt);
  m_crCue = cue;
}

void SCtrlEditEx::OnDestroy() {
  WatchMessages(FALSE);
  RegisterAccel(FALSE);
  SEdit::OnDestroy();
}

BOOL SCtrlEditEx::OnAcceleratorPressed(const IAccelerator&) {
  if (m_bEditing) KillFocus();
  return TRUE;
}

BOOL SCtrlEditEx::PreTranslateMessage(MSG* msg) {
  if (!m_bEditing || msg->message != WM_LBUTTONDOWN || !GetContainer()) return FALSE;
  POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  ClientToScreen(msg->hwnd, &pt);
  CRect rc = GetWindowRect();
  // The edit's rectangle is relative to the host's client area, while the click is in screen
  // coordinates by now. With the host's origin at (200,100), an edit at (10,20) is tested at
  // (210,120).
  POINT origin{0, 0};
  if (HWND host = GetContainer()->GetHostHwnd()) ClientToScreen(host, &origin);
  rc.OffsetRect(origin.x, origin.y);
  if (!rc.PtInRect(pt) && IsFocused()) KillFocus();
  return FALSE;
}

HRESULT SCtrlEditEx::OnAttrAccel(const SStringW& value, BOOL) {
  const bool wasActive = m_accelRegistered;
  // Unregistering builds the key from m_dwAccel, so it must come before the new value is stored.
  RegisterAccel(FALSE);
  m_dwAccel = value.GetLength() < 100 ? SAccelerator::TranslateAccelKey(value.c_str()) : 0;
  if (wasActive || IsFocused()) RegisterAccel(TRUE);
  return S_FALSE;
}

HRESULT SCtrlEditEx::OnAttrAlignEx(const SStringW& value, BOOL loading) {
  // The style's alignment places the cue text; the editor's places the text.
  return SRichEdit::OnAttrAlign(value, loading);
}

HRESULT SCtrlEditEx::OnAttrColorTextDisable(const SStringW& value, BOOL loading) {
  GetStyle().SetTextColor(3, ParseColor(value));
  return loading ? S_FALSE : S_OK;
}

HRESULT SCtrlEditEx::OnAttrCueColor(const SStringW& value, BOOL loading) {
  if (value.IsEmpty()) return E_INVALIDARG;
  m_crCue = ParseColor(value);
  return loading ? S_FALSE : S_OK;
}

HRESULT SCtrlEditEx::OnAttrCueTextEx(const SStringW& value, BOOL loading) {
  m_strCue.SetText(ResolveNamedString(value));
  return loading ? S_FALSE : S_OK;
}

}  // namespace SOUI
