/*
 * Draws a list box whose rows carry an image column, inner padding and an interval, and sizes the
 * list to its content. Row geometry starts from RowPitch: GetItemRect turns an index into a
 * rectangle and HitTest does the reverse, with the same style padding and scroll position, so a
 * change in one needs the other. OnPaint works out which rows are in view and hands each padded
 * rectangle to DrawItem. The attribute handlers fill the skins and layout sizes that painting and
 * GetFitSize read.
 */
#include "uiext/SListBoxEx.h"

#include <algorithm>
#include <cmath>

#include "uiext/TextFit.h"
#include "win/gdi.h"

namespace SOUI {

namespace {

// White counts as not set, whatever its top byte: 0x00FFFFFF and 0xFFFFFFFF both give false, and
// the caller then keeps its other colour or paints no fill.
bool IsSetColor(COLORREF cr) { return cr != CR_INVALID && (cr & 0xFFFFFF) != 0xFFFFFF; }

}  // namespace

int SListBoxEx::GetItemImageEx(int index) const {
  return index >= 0 && index < GetCount() ? m_arrItems[index]->nImage : 0;
}

// kImageAutoIcon has no skin and gets null, so GetFitSize and DrawItem test for it before they ask
// here.
ISkinObj* SListBoxEx::GetImageSkin(int kind) const {
  switch (kind) {
    case kImageIcon: return m_pIconSkin;
    case kImageCheck: return m_pCheckSkin;
    case kImageRadio: return m_pRadioSkin;
    default: return nullptr;
  }
}

int SListBoxEx::InsertItemWithIcon(int index, const wchar_t* text, HICON icon, LPARAM data) {
  auto* item = new LBITEM(this);
  item->strText.SetText(text ? text : L"");
  // With -1 DrawItem skips the skin image for this item, also when the list shows skins instead of
  // item icons.
  item->nImage = -1;
  item->lParam = data;
  item->hIcon = icon ? CopyIcon(icon) : nullptr;
  return InsertItem(index, item);
}

CRect SListBoxEx::GetItemRect(int index) const {
  CRect client = GetClientRect();
  client.DeflateRect(GetStyle().GetPadding(GetScale()));
  // With items 20 high, an interval of 4 and a scroll position of 10, item 2 starts 2 * 24 - 10 =
  // 38 below the padded top. The index is not checked here.
  const int top = client.top + index * RowPitch() - GetScrollPos(TRUE);
  return CRect(client.left, top, client.right, top + GetItemHeight());
}

int SListBoxEx::HitTest(CPoint pt) const {
  CRect client = GetClientRect();
  client.DeflateRect(GetStyle().GetPadding(GetScale()));
  const int pitch = RowPitch();
  if (!client.PtInRect(pt) || pitch <= 0) return -1;
  const int offset = pt.y - client.top + GetScrollPos(TRUE);
  // With height 20 and interval 4, offset 45 gives index 1 and a rest of 21, which lies in the
  // gap; offset 43 leaves a rest of 19 and hits item 1.
  const int index = offset / pitch;
  // The interval under an item belongs to no item.
  if (offset - index * pitch >= GetItemHeight()) return -1;
  return index < GetCount() ? index : -1;
}

int SListBoxEx::GetItemsHeight() const {
  const int n = GetCount();
  // No interval follows the last item: three items of 20 with an interval of 4 take 60 + 8 = 68.
  return n > 0 ? n * GetItemHeight() + (n - 1) * GetInterval() : 0;
}

CSize SListBoxEx::GetDesiredSize(int parentWidth, int parentHeight) {
  CSize size = SWindow::GetDesiredSize(parentWidth, parentHeight);
  if (!m_width.isWrapContent() && !m_height.isWrapContent()) return size;
  const CSize content = GetFitSize();
  if (m_width.isWrapContent()) size.cx = content.cx;
  if (m_height.isWrapContent()) size.cy = content.cy;
  return size;
}

CSize SListBoxEx::GetFitSize() {
  const int scale = GetScale();
  CSize size(0, 0);
  if (m_imageType == kImageAutoIcon) {
    size.cx += m_iconSize[0].toPixelSize(scale);
  } else if (ISkinObj* skin = GetImageSkin(m_imageType)) {
    size.cx += skin->GetSkinSize().cx;
  }
  if (IsSet(m_ptIcon[0]) && m_ptIcon[0].toPixelSize(scale) > 0) size.cx += m_ptIcon[0].toPixelSize(scale);
  if (IsSet(m_ptText[0]) && m_ptText[0].toPixelSize(scale) > 0) size.cx += m_ptText[0].toPixelSize(scale);
  int longest = -1;
  for (int i = 0; i < GetCount(); ++i) {
    // Compares character counts, so a single text is measured below; of equal lengths the first
    // stays. An empty list leaves -1 and measures an empty string.
    if (longest < 0 || GetText(i).GetLength() > GetText(longest).GetLength()) longest = i;
  }
  size.cx += MeasureWindowText(this, longest >= 0 ? GetText(longest) : SStringW()).cx;
  CRect margin = GetStyle().GetMargin(scale);
  CRect inset = GetStyle().GetPadding(scale);
  size.cx += margin.left + margin.right;
  size.cy += margin.top + margin.bottom;
  size.cy += GetItemsHeight() + inset.top + inset.bottom;
  return size;
}

SStringW SListBoxEx::FitItemText(const SStringW& text) const {
  auto* self = const_cast<SListBoxEx*>(this);
  if (m_strDottedMode == L"middle") return EllipsizeMiddle(text, self, CRect());
  return EllipsizeEnd(self, text, CRect());
}

void SListBoxEx::DrawItem(IRenderTarget* rt, CRect& rc, int iItem) {
  if (iItem < 0 || iItem >= GetCount()) return;
  const LBITEM& item = *m_arrItems[iItem];
  const int scale = GetScale();
  const int h = GetItemHeight();
  COLORREF bg = m_crItemBg;
  COLORREF text = m_crText;
  // Colours are settled in order: the plain background, the second one for odd indexes, then the
  // selected or hovered colour, where selection wins over hover. With an item skin the state picks
  // a skin frame (2 selected, 1 hovered) instead of a background colour.
  if ((iItem & 1) && IsSetColor(m_crItemBg2)) bg = m_crItemBg2;
  int checkState = 0, skinState = 0;
  if (iItem == m_iSelItem) {
    if (m_pItemSkin) skinState = checkState = 2;
    else if (IsSetColor(m_crItemSelBg)) bg = m_crItemSelBg;
    if (IsSetColor(m_crSelText)) text = m_crSelText;
  } else if (iItem == m_iHoverItem && m_bHotTrack) {
    if (m_pItemSkin) skinState = checkState = 1;
    else if (IsSetColor(m_crItemHotBg)) bg = m_crItemHotBg;
    if (IsSetColor(m_crSelText)) text = m_crSelText;
  }
  if (IsSetColor(bg)) rt->FillSolidRect(rc, bg);
  if (m_pItemSkin) m_pItemSkin->DrawByIndex(rt, rc, skinState);
  COLORREF oldText = CR_INVALID;
  const bool textSet = IsSetColor(text);
  if (textSet) oldText = rt->SetTextColor(text);

  // The image column.
  const int x = IsSet(m_ptIcon[0]) ? m_ptIcon[0].toPixelSize(scale) : 0;
  CRect iconRect;
  if (m_imageType == kImageAutoIcon) {
    if (item.hIcon) {
      const int cx = m_iconSize[0].toPixelSize(scale), cy = m_iconSize[1].toPixelSize(scale);
      // Without an explicit offset the icon is centred in the item height: 24 high with a 16 high
      // icon gives 4. An icon taller than the item starts at 0 instead of above the row.
      const int y = IsSet(m_ptIcon[1]) ? m_ptIcon[1].toPixelSize(scale) : std::max(0, (h - cy) / 2);
      iconRect = CRect(rc.left + x, rc.top + y, rc.left + x + cx, rc.top + y + cy);
      rt->DrawIconEx(iconRect.left, iconRect.top, item.hIcon, cx, cy, 3 /* DI_NORMAL */);
    }
  } else if (item.nImage != -1) {
    if (ISkinObj* skin = GetImageSkin(m_imageType)) {
      const CSize sz = skin->GetSkinSize();
      const int y = IsSet(m_ptIcon[1]) ? m_ptIcon[1].toPixelSize(scale) : std::max(0, (h - static_cast<int>(sz.cy)) / 2);
      iconRect = CRect(rc.left + x, rc.top + y, rc.left + x + sz.cx, rc.top + y + sz.cy);
      skin->DrawByIndex(rt, iconRect, m_imageType == kImageIcon ? item.nImage : checkState);
    }
  }

  CRect rcText = rc;
  rcText.left = rc.left + iconRect.Width();
  if (IsSet(m_ptText[0])) rcText.left += m_ptText[0].toPixelSize(scale);
  UINT format = DT_SINGLELINE;
  if (IsSet(m_ptText[1])) rcText.top = rc.top + m_ptText[1].toPixelSize(scale);
  else format |= DT_VCENTER;
  const UINT align = GetStyle().GetTextAlign();
  if (align & DT_CENTER) format |= DT_CENTER;
  else if (align & DT_RIGHT) format |= DT_RIGHT;
  SStringW str = item.strText.GetText();
  if (GetStyle().m_bDotted) {
    format |= DT_END_ELLIPSIS;
    str = FitItemText(str);
  }
  DrawText(rt, str.c_str(), str.GetLength(), rcText, format);
  if (textSet) rt->SetTextColor(oldText);
}

void SListBoxEx::OnPaint(IRenderTarget* rt) {
  const int scale = GetScale();
  CRect client = GetClientRect();
  client.DeflateRect(GetStyle().GetPadding(scale));
  rt->PushClipRoundRect(client, GetStyle().GetRound(scale));
  SPainter painter;
  BeforePaint(rt, painter);
  const int h = GetItemHeight();
  const int pitch = RowPitch();
  if (h > 0 && pitch > 0) {
    const int first = GetScrollPos(TRUE) / pitch;
    // Rounds the client height up to whole items and adds one for a first row that is partly
    // scrolled out: 100 high with items of 30 gives 4 + 1 = 5. Intervals are left out, so with
    // them the bound is generous.
    const int count = (client.Height() + h - 1) / h + 1;
    const int pl = m_padding[0].toPixelSize(scale), pt = m_padding[1].toPixelSize(scale);
    const int pr = m_padding[2].toPixelSize(scale), pb = m_padding[3].toPixelSize(scale);
    for (int i = first; i < GetCount() && i < first + count; ++i) {
      CRect rc = GetItemRect(i);
      // The paddings come in the order left, top, right, bottom. They shrink the drawn rectangle
      // and leave hit testing alone, so a click on the padding still hits the item.
      rc.left += pl;
      rc.top += pt;
      rc.right -= pr;
      rc.bottom -= pb;
      DrawItem(rt, rc, i);
    }
  }
  AfterPaint(rt, painter);
  rt->PopClip();
}

void SListBoxEx::RedrawItem(int) {
  // Rows move by padding and interval: the whole list is cheaper to get right.
  if (IsVisible(TRUE)) Invalidate();
}

void SListBoxEx::OnMouseMove(UINT flags, CPoint pt) {
  const int old = m_iHoverItem;
  SListBox::OnMouseMove(flags, pt);
  // The base class updates m_iHoverItem, so the old value is taken first. The tooltip changes when
  // another item is entered and keeps its text when the pointer leaves the items.
  if (m_iHoverItem != old && m_iHoverItem >= 0 && m_iHoverItem < GetCount()) {
    SetToolTipText(GetText(m_iHoverItem).c_str());
  }
}

void SListBoxEx::OnLButtonDown(UINT flags, CPoint pt) {
  if (HitTest(pt) < 0 && HitBar(pt) < 0) {
    SWindow::OnLButtonDown(flags, pt);
    return;
  }
  SListBox::OnLButtonDown(flags, pt);
}

void SListBoxEx::OnLButtonUp(UINT flags, CPoint pt) {
  // A release that ends a scroll bar drag belongs to the panel and must not choose the item that
  // happens to lie under the pointer.
  if (m_dragBar >= 0) {
    SPanel::OnLButtonUp(flags, pt);
    return;
  }
  const int hit = HitTest(pt);
  if (m_bHotTrack && hit >= 0) {
    m_iHoverItem = hit;
    if (hit != m_iSelItem) NotifySelChange(m_iSelItem, hit);
  }
  SWindow::OnLButtonUp(flags, pt);
}

void SListBoxEx::OnScaleChanged(int scale) {
  if (!m_strCheckSkin.IsEmpty()) m_pCheckSkin = GETSKIN(m_strCheckSkin, scale);
  if (!m_strRadioSkin.IsEmpty()) m_pRadioSkin = GETSKIN(m_strRadioSkin, scale);
  SListBox::OnScaleChanged(scale);
}

HRESULT SListBoxEx::OnAttrImageType(const SStringW& value, BOOL loading) {
  // The order has to match the ImageType values, since the index is cast: L"radio" is entry 2 and
  // becomes kImageRadio.
  static const wchar_t* const kNames[] = {L"icon", L"check", L"radio", L"autoIcon"};
  for (int i = 0; i < 4; ++i) {
    if (value == kNames[i]) {
      m_imageType = static_cast<ImageType>(i);
      return loading ? S_FALSE : S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT SListBoxEx::OnAttrCheckSkin(const SStringW& value, BOOL loading) {
  m_strCheckSkin = value;
  m_pCheckSkin = GETSKIN(value, GetScale());
  return loading ? S_FALSE : S_OK;
}

HRESULT SListBoxEx::OnAttrRadioSkin(const SStringW& value, BOOL loading) {
  m_strRadioSkin = value;
  m_pRadioSkin = GETSKIN(value, GetScale());
  return loading ? S_FALSE : S_OK;
}

namespace {

// Exactly n comma-separated layout sizes.
bool ParseSizes(const SStringW& value, SLayoutSize* out, int n) {
  // Room for one part more than the largest n in use (4), so that a surplus part shows up in the
  // count. The count is checked before anything is written, so a rejected value leaves the old
  // sizes in place.
  SStringW parts[5];
  if (SplitString(value, L',', parts, 5) != n) return false;
  for (int i = 0; i < n; ++i) out[i] = SLayoutSize::fromString(parts[i]);
  return true;
}

}  // namespace

HRESULT SListBoxEx::OnAttrIconSize(const SStringW& value, BOOL loading) {
  if (!ParseSizes(value, m_iconSize, 2)) return E_INVALIDARG;
  return loading ? S_FALSE : S_OK;
}

HRESULT SListBoxEx::OnAttrItemPadding(const SStringW& value, BOOL loading) {
  if (!ParseSizes(value, m_padding, 4)) return E_INVALIDARG;
  return loading ? S_FALSE : S_OK;
}

}  // namespace SOUI
