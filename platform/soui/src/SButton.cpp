#include "soui/SButton.h"

namespace SOUI {

SButton::SButton() {
  m_bFocusable = TRUE;
  m_style.SetAlign(DT_CENTER);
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
    size.cx = std::max<LONG>(size.cx, skin.cx);
    size.cy = std::max<LONG>(size.cy, skin.cy);
  }
  return size;
}

}  // namespace SOUI
