/*
 * Paints the edit's background from one of two skins, chosen afresh at each erase from the result
 * flag and the current text length, so clearing the text brings the normal skin back even while
 * the flag stays set.
 */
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
  // Holding text, it looks pushed whatever its state.
  const int frame = hasText ? ISkinObj::StateToIndex(WndState_PushDown, skin->GetStates())
                            : ISkinObj::StateToIndex(GetState(), skin->GetStates());
  skin->DrawByIndex(rt, GetClientRect(), frame);
  return TRUE;
}

void SSearchEdit::OnScaleChanged(int scale) {
  // Skins are looked up per scale, so the stored name is resolved again.
  if (!m_strResultSkin.IsEmpty()) m_pResultSkin = GETSKIN(m_strResultSkin, scale);
  SCtrlEditEx::OnScaleChanged(scale);
}

HRESULT SSearchEdit::OnAttrResultSkin(const SStringW& value, BOOL) {
  m_strResultSkin = value;
  m_pResultSkin = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
