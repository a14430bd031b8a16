/*
 * Turns Space, Return and an accelerator into the button's command, and draws the text over a
 * background skin painted earlier. The accelerator is registered on creation and withdrawn on
 * destruction; m_accelMgr remembers the manager in between.
 */
#include "soui/SButton.h"

namespace SOUI {

SButton::SButton() {
  m_bFocusable = TRUE;
  m_style.SetAlign(DT_CENTER);
}

SButton::~SButton() { RegisterAccel(false); }

void SButton::RegisterAccel(bool on) {
  // Uses the remembered manager, not the container's current one; m_accel must still hold the
  // registered key.
  if (m_accelMgr) m_accelMgr->UnregisterAccelerator(SAccelerator(m_accel), this);
  m_accelMgr = nullptr;
  if (!on || !m_accel || !GetContainer()) return;
  m_accelMgr = GetContainer()->GetAcceleratorMgr();
  if (m_accelMgr) m_accelMgr->RegisterAccelerator(SAccelerator(m_accel), this);
}

int SButton::OnCreate(LPVOID) {
  RegisterAccel(true);
  return 0;
}

void SButton::OnDestroy() {
  RegisterAccel(false);
  SWindow::OnDestroy();
}

HRESULT SButton::OnAttrAccel(const SStringW& value, BOOL loading) {
  const bool registered = m_accelMgr != nullptr;
  // Must precede the assignment, because unregistering rebuilds the old key from m_accel.
  RegisterAccel(false);
  m_accel = SAccelerator::TranslateAccelKey(value.c_str());
  // While loading, a button not yet registered waits for OnCreate.
  if (registered || !loading) RegisterAccel(true);
  return S_FALSE;
}

BOOL SButton::OnAcceleratorPressed(const IAccelerator&) {
  // A hidden or disabled parent blocks the key too.
  if (!IsVisible(TRUE) || IsDisabled(TRUE)) return FALSE;
  FireCommand();
  return TRUE;
}

void SButton::OnPaint(IRenderTarget* rt) {
  // The background skin (drawn by state in the erase step) is the button; only the text is left.
  SStringW text = GetWindowText();
  if (!text.IsEmpty()) {
    SPainter painter;
    BeforePaint(rt, painter);
    CRect rc = GetChildrenLayoutRect();
    DrawText(rt, text.c_str(), text.GetLength(), rc, GetTextAlign());
    AfterPaint(rt, painter);
  }
  DrawFocus(rt);
}

void SButton::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_SPACE || nChar == VK_RETURN) {
    FireCommand();
    return;
  }
  SetMsgHandled(FALSE);
}

CSize SButton::GetContentSize(int wid) {
  CSize size = SWindow::GetContentSize(wid);
  if (m_pBgSkin) {
    SIZE skin = m_pBgSkin->GetSkinSize();
    // The larger value wins per axis: content 60x20 with a 40x30 skin gives 60x30.
    size.cx = std::max<LONG>(size.cx, skin.cx);
    size.cy = std::max<LONG>(size.cy, skin.cy);
  }
  return size;
}

}  // namespace SOUI
