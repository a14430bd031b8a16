/*
 * Draws a box with text beside it and flips the checked state on a click or the space key. Both
 * inputs end in Toggle, which sets the state, repaints and fires the command. Painting and
 * measuring share BoxSize, so the room reserved for the box matches what is drawn.
 */
#include "soui/SCheckBox.h"

namespace SOUI {

SCheckBox::SCheckBox() { m_bFocusable = TRUE; }

int SCheckBox::BoxFrame() const {
  const int states = m_pBoxSkin ? m_pBoxSkin->GetStates() : 1;
  // The check bit is masked out so that the index reflects only the other states; checking is
  // added below.
  int index = SState2Index(m_dwState & ~WndState_Check);
  // An eight-state skin holds four unchecked frames, then four checked ones: index 1 becomes 5
  // when checked.
  if (states >= 8) return index + (IsChecked() ? 4 : 0);
  if (IsChecked() && !(m_dwState & WndState_Disable)) index = 2;
  // Short skins are clamped to their last frame: with two states, checked asks for 2 and gets 1.
  return std::min(index, states - 1);
}

CSize SCheckBox::BoxSize() const {
  if (!m_pBoxSkin) return CSize(13 * GetScale() / 100, 13 * GetScale() / 100);
  return CSize(m_pBoxSkin->GetSkinSize());
}

CSize SCheckBox::GetDesiredSize(int parentWidth, int parentHeight) {
  CSize size = SWindow::GetDesiredSize(parentWidth, parentHeight);
  CSize box = BoxSize();
  if (m_width.isWrapContent()) size.cx += box.cx + kTextGap;
  if (m_height.isWrapContent()) size.cy = std::max<LONG>(size.cy, box.cy);
  return size;
}

void SCheckBox::OnPaint(IRenderTarget* rt) {
  CRect rc = GetClientRect();
  CSize box = BoxSize();
  CRect boxRect(rc.left, rc.top + (rc.Height() - box.cy) / 2, rc.left + box.cx, rc.top + (rc.Height() - box.cy) / 2 + box.cy);
  if (m_pBoxSkin) {
    m_pBoxSkin->DrawByIndex(rt, boxRect, BoxFrame());
  } else {
    // No skin: a plain box with a tick, so the state stays visible.
    SAutoRefPtr<IPen> pen;
    rt->CreatePen(PS_SOLID, RGBA(96, 96, 96, 255), 1, &pen);
    IRenderObj* old = nullptr;
    rt->SelectObject(pen, &old);
    rt->DrawRectangle(boxRect);
    if (IsChecked()) {
      POINT tick[3] = {{boxRect.left + 2, boxRect.top + box.cy / 2},
                       {boxRect.left + box.cx / 2 - 1, boxRect.bottom - 3},
                       {boxRect.right - 2, boxRect.top + 2}};
      rt->DrawLines(tick, 3);
    }
    if (old) {
      rt->SelectObject(old);
      old->Release();
    }
  }
  SStringW text = GetWindowText();
  if (!text.IsEmpty()) {
    SPainter painter;
    BeforePaint(rt, painter);
    CRect rcText = GetChildrenLayoutRect();
    rcText.left = boxRect.right + kTextGap;
    DrawText(rt, text.c_str(), text.GetLength(), rcText, GetTextAlign());
    AfterPaint(rt, painter);
  }
  DrawFocus(rt);
}

void SCheckBox::Toggle() {
  // The state changes before the command fires, so a handler already sees the new value.
  SetCheck(!IsChecked());
  Invalidate();
  FireCommand();
}

void SCheckBox::OnLButtonUp(UINT, CPoint pt) {
  ReleaseCapture();
  // Only a press that is still marked as pushed counts, and releasing outside the control cancels
  // it.
  if (!(m_dwState & WndState_PushDown)) return;
  ModifyState(0, WndState_PushDown, TRUE);
  if (m_rcWindow.PtInRect(pt)) Toggle();
}

void SCheckBox::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_SPACE) {
    Toggle();
    return;
  }
  SetMsgHandled(FALSE);
}

void SCheckBox::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  // The skin is fetched again by its remembered name, because GETSKIN takes the scale.
  if (!m_strBoxSkin.IsEmpty()) m_pBoxSkin = GETSKIN(m_strBoxSkin, scale);
}

HRESULT SCheckBox::OnAttrSkin(const SStringW& value, BOOL) {
  m_strBoxSkin = value;
  m_pBoxSkin = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SCheckBox::OnAttrChecked(const SStringW& value, BOOL) {
  // Goes past Toggle, so loading the attribute fires no command.
  SetCheck(ParseBool(value));
  return S_OK;
}

}  // namespace SOUI
