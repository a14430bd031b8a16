#include "uiext/SSearchEdit.h"

namespace SOUI {

void SSearchEdit::SetHasResults(BOOL has) {
  m_bHasResults = has;
  Invalidate();
}

BOOL SSearchEdit::OnEraseBkgnd(IRenderTarget* rt) {
  const bool hasText = GetWindowTextLength() > 0;
  ISkinObj* skin = m_bHasResults && m_pResultSkin && hasText ? m_pResultSkin : GetBkgndSkin();
  if (!skin) return SWindow::OnEraseBkgnd(rt);
  int frame = 0;
  const DWORD state = GetState();
  if (hasText) frame = 2;
  else if (state & WndState_Disable) frame = 3;
  else if (state & (WndState_PushDown | WndState_Check)) frame = 2;
  else if (state & WndState_Hover) frame = 1;
  if (frame >= skin->GetStates()) frame = 0;
  skin->DrawByIndex(rt, GetClientRect(), frame);
  return TRUE;
}

void SSearchEdit::OnScaleChanged(int scale) {
  if (!m_strResultSkin.IsEmpty()) m_pResultSkin = GETSKIN(m_strResultSkin, scale);
  SCtrlEditEx::OnScaleChanged(scale);
}

HRESULT SSearchEdit::OnAttrResultSkin(const SStringW& value, BOOL) {
  m_strResultSkin = value;
  m_pResultSkin = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
