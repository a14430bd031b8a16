#include "uiext/SComboBoxEx.h"

#include "soui/SApplication.h"
#include "uiext/TextFit.h"
#include "uiext/WndBaseShared.h"

namespace SOUI {

int SDropDownWndEx_ComboBox::OnCreate(LPCREATESTRUCTW cs) {
  const int result = SDropDownWnd_ComboBox::OnCreate(cs);
  // The swap follows the base call here and is undone ahead of it in OnDestroy, so it lies within
  // the base's own set-up and tear-down.
  if (m_bReplaceTip) SwapInTooltipManager(this, GetMsgLoop());
  return result;
}

void SDropDownWndEx_ComboBox::OnDestroy() {
  if (m_bReplaceTip) DropTooltipManager(this, GetMsgLoop());
  SDropDownWnd_ComboBox::OnDestroy();
}

SComboBoxEx::SComboBoxEx() {
  m_bCanWheel = FALSE;
  // A height that is not positive counts as no cap in GetListBoxHeight.
  m_nDropHeight = SLayoutSize(-1.0f, SLayoutSize::px);
  m_evtSet.addEvent(EventCBSelChanging::EventID, EventCBSelChanging::EventName());
  m_evtSet.addEvent(EventLBSelChanged::EventID, EventLBSelChanged::EventName());
}

SComboBoxEx::~SComboBoxEx() {
  if (m_pDropDownWnd) m_pDropDownWnd->EndDropDown();
  m_pListBox.Reset();
}

pugi::xml_node SComboBoxEx::FindChildNoCase(pugi::xml_node node, const char* name) const {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (SStringA(child.name()).CompareNoCase(name) == 0) return child;
  }
  return pugi::xml_node();
}

SWindow* SComboBoxEx::MakeFromStyle(pugi::xml_node style, const wchar_t* defClass, const wchar_t* requiredClass) {
  SStringW cls = XmlW(style.attribute("wndclass").value());
  if (cls.IsEmpty()) cls = defClass;
  SApplication* app = SApplication::getSingletonPtr();
  SWindow* made = app ? app->CreateWindowByName(cls.c_str()) : nullptr;
  if (!made) return nullptr;
  // Callers cast the result to the required class, so an object of another class is released and
  // null returned.
  if (!made->IsClass(requiredClass)) {
    made->Release();
    return nullptr;
  }
  made->SetContainer(GetContainer());
  made->InitFromXml(style);
  return made;
}

void SComboBoxEx::AddItemsFrom(pugi::xml_node node) {
  // The "items" tag matches in any case, but "item" must be lower case. A missing "items" gives a
  // null node, and the loop does not run.
  for (pugi::xml_node item = FindChildNoCase(node, "items").child("item"); item; item = item.next_sibling("item")) {
    // An item without an icon attribute gets -1, which OnPaint takes as no icon to draw.
    m_pListBox->InsertString(-1, ResolveNamedString(XmlW(item.attribute("text").value())).c_str(),
                             item.attribute("icon").as_int(-1), item.attribute("data").as_llong(0));
  }
}

BOOL SComboBoxEx::CreateListBox(pugi::xml_node node) {
  // A class that is no list of ours leaves the combo without a list: it stays usable, empty.
  m_pListBox.Reset(static_cast<SListBoxEx*>(MakeFromStyle(FindChildNoCase(node, "listStyle"), L"listboxEx", L"listboxEx")));
  if (!m_pListBox) return TRUE;
  m_pListBox->SetAttribute(L"pos", L"0,0,-0,-0", TRUE);
  m_pListBox->SetAttribute(L"hotTrack", L"1", TRUE);
  AdoptPart(m_pListBox, IDC_CB_LISTBOX);
  AddItemsFrom(node);
  if (m_iInitSel != -1) SetCurSel(m_iInitSel);
  return TRUE;
}

int SComboBoxEx::GetListBoxHeight() {
  const int cap = m_nDropHeight.toPixelSize(GetScale());
  CRect margin = m_pListBox ? m_pListBox->GetStyle().GetMargin(GetScale()) : CRect();
  const int frame = margin.top + margin.bottom;
  // Without items or a cap the drop-down still holds the list's frame (never -1).
  if (!m_pListBox || m_pListBox->GetCount() == 0) return cap > 0 ? cap : frame;
  const int content = m_pListBox->GetItemHeight() * m_pListBox->GetCount() + frame;
  if (cap <= 0 || content <= cap) return cap > 0 ? std::min(content, cap) : content;
  // A list longer than the cap shows whole rows only (as Windows' integral height), so that
  // opened on its selection no row is cut at the top: the cap is rounded down to rows.
  const CRect inset = m_pListBox->GetStyle().GetPadding(GetScale());
  const int fixed = frame + inset.top + inset.bottom;
  const int item = m_pListBox->GetItemHeight(), gap = m_pListBox->GetInterval();
  if (item <= 0) return cap;
  const int rows = std::max(1, (cap - fixed + gap) / (item + gap));
  return fixed + rows * item + (rows - 1) * gap;
}

BOOL SComboBoxEx::CalcPopupRect(int height, CRect& rcPopup) {
  const BOOL below = SComboBase::CalcPopupRect(height, rcPopup);
  if (!m_pListBox) return below;
  const int scale = GetScale();
  if (m_bDropWrapContent) {
    const int desired = m_pListBox->GetFitSize().cx;
    if (rcPopup.Width() < desired) rcPopup.right = rcPopup.left + desired;
  }
  const int minWidth = m_dropMinWidth.toPixelSize(scale);
  if (minWidth > 0 && rcPopup.Width() < minWidth) rcPopup.right = rcPopup.left + minWidth;
  const int maxWidth = m_dropMaxWidth.toPixelSize(scale);
  if (maxWidth > 0 && rcPopup.Width() > maxWidth) rcPopup.right = rcPopup.left + maxWidth;
  CRect margin = m_pListBox->GetStyle().GetMargin(scale);
  rcPopup.left -= margin.left;
  rcPopup.right += margin.right;
  // The vertical offset is the base's.
  rcPopup.OffsetRect(m_dropOffsetX.toPixelSize(scale), 0);
  return below;
}

SDropDownWnd* SComboBoxEx::CreateDropDownWnd() {
  if (m_bCusToolTip) return new SDropDownWndEx_ComboBox(this);
  return new SDropDownWnd_ComboBox(this);
}

BOOL SComboBoxEx::SetCurSel(int index) {
  // An index the list refuses returns FALSE and sends no change notice.
  if (!m_pListBox || !m_pListBox->SetCurSel(index)) return FALSE;
  OnSelChanged();
  return TRUE;
}

SStringW SComboBoxEx::GetLBText(int index, BOOL rawText) {
  return m_pListBox ? m_pListBox->GetText(index, rawText) : SStringW();
}

int SComboBoxEx::InsertItem(int index, const wchar_t* text, LPARAM data) {
  return m_pListBox ? m_pListBox->InsertString(index, text, 0, data) : -1;
}

int SComboBoxEx::InsertItemWithIcon(int index, const wchar_t* text, HICON icon, LPARAM data) {
  return m_pListBox ? m_pListBox->InsertItemWithIcon(index, text, icon, data) : -1;
}

BOOL SComboBoxEx::DeleteString(int index) {
  if (!m_pListBox || !m_pListBox->DeleteString(index)) return FALSE;
  Invalidate();
  return TRUE;
}

void SComboBoxEx::ResetContent() {
  if (!m_pListBox) return;
  // The selection is dropped before the items go, so handlers told of the change still find the
  // list filled.
  SetCurSel(-1);
  m_pListBox->DeleteAll();
  Invalidate();
}

// The closing event goes straight to the FireEvent of SComboBase, so an override in a derived
// class does not see it.
void SComboBoxEx::OnListSelChanged(int oldSel, int newSel) {
  EventCBSelChanging evt(this);
  evt.nOldSel = oldSel;
  evt.nNewSel = newSel;
  OnSelChanged();
  // Told after the change; what its handlers answer is not used.
  SComboBase::FireEvent(evt);
}

void SComboBoxEx::OnScaleChanged(int scale) {
  SComboBase::OnScaleChanged(scale);
  // The list is no child: it hears of the scale only from here.
  if (m_pListBox) m_pListBox->SSendMessage(UM_SETSCALE, scale);
}

void SComboBoxEx::OnLanguageChanged() {
  if (m_pListBox) m_pListBox->SSendMessage(UM_SETLANGUAGE);
  SComboBase::OnLanguageChanged();
}

SStringW SComboBoxEx::FitText(const SStringW& text, const CRect& rc) {
  // Any other mode, the default "right" included, shortens the end of the text.
  if (m_strDottedMode == L"middle") return EllipsizeMiddle(text, this, rc);
  return EllipsizeEnd(this, text, rc);
}

void SComboBoxEx::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  const int sel = GetCurSel();
  // Without a selection, or when an edit window exists, the icon and text are skipped and only the
  // focus mark and the button follow.
  if (sel >= 0 && !GetEditWindow()) {
    const CRect client = GetClientRect();
    ISkinObj* iconSkin = m_pListBox ? m_pListBox->GetImageSkin(SListBoxEx::kImageIcon) : nullptr;
    int iconWidth = 0;
    if (iconSkin) {
      const CSize sz = iconSkin->GetSkinSize();
      // The width is reserved even when the item has no icon, so that texts line up from one item
      // to the next.
      iconWidth = sz.cx;
      const int image = sel < m_pListBox->GetCount() ? m_pListBox->GetItemImage(sel) : 0;
      if (image != -1) {
        // Centred vertically: an icon 16 high in a box 30 high starts 7 pixels below the top.
        const int top = client.top + (client.Height() - static_cast<int>(sz.cy)) / 2;
        CRect rcIcon(client.left, top, client.left + sz.cx, top + sz.cy);
        iconSkin->DrawByIndex(rt, rcIcon, image);
      }
    }
    const int scale = GetScale();
    CRect rcText = GetTextRect();
    // The text starts after the icon plus its inset, while the spacing is taken off the right
    // edge, which narrows the room FitText has.
    rcText.left += iconWidth + m_textOffsetX.toPixelSize(scale);
    rcText.top += m_textOffsetY.toPixelSize(scale);
    rcText.right -= m_textSpacing.toPixelSize(scale);
    UINT format = GetTextAlign();
    const UINT align = GetStyle().GetTextAlign();
    if (align & DT_CENTER) format |= DT_CENTER;
    else if (align & DT_RIGHT) format |= DT_RIGHT;
    SStringW text = GetLBText(sel);
    if (GetStyle().m_bDotted) {
      format |= DT_END_ELLIPSIS;
      // DT_END_ELLIPSIS can cut only at the end, so the string is shortened beforehand; the flag
      // still covers text that remains too wide.
      text = FitText(text, rcText);
    }
    DrawText(rt, text.c_str(), text.GetLength(), rcText, format);
  }
  AfterPaint(rt, painter);
  if (IsFocused()) DrawFocus(rt);
  if (m_pSkinBtn) {
    m_pSkinBtn->DrawByState(rt, GetDropBtnRect(), IsDisabled(TRUE) ? WndState_Disable : m_dwBtnState);
  } else {
    DrawPlainArrow(rt, GetDropBtnRect(), IsDisabled(TRUE));
  }
}

}  // namespace SOUI
