#pragma once
// "listboxEx": the program's list box. Adds an image column (a frame of the icon, check or
// radio skin, or the item's own icon), padding inside every item, an interval between items,
// end or middle ellipsis of item texts, clipping to the padded rounded client area, the
// hovered item's text as tooltip, and a desired size from the longest text so that a
// drop-down can fit its content.

#include "soui/SListBox.h"

namespace SOUI {

class SListBoxEx : public SListBox {
  SOUI_CLASS_NAME(SListBoxEx, SListBox, L"listboxEx")

 public:
  enum ImageType { kImageIcon = 0, kImageCheck = 1, kImageRadio = 2, kImageAutoIcon = 3 };

  SListBoxEx() = default;

  int GetItemImageEx(int index) const;
  // kind 0 the icon skin, 1 the check skin, 2 the radio skin.
  ISkinObj* GetImageSkin(int kind) const;
  // A new item with no image index and a copy of the icon (the list owns the copy).
  int InsertItemWithIcon(int index, const wchar_t* text, HICON icon, LPARAM data);
  ImageType GetImageType() const { return m_imageType; }
  int GetInterval() const { return m_interval.toPixelSize(GetScale()); }

  // The size that shows every item whole: the image column, the offsets, the longest text
  // (by characters) and the frame. A drop-down fits itself to it.
  CSize GetFitSize();
  CSize GetDesiredSize(int parentWidth, int parentHeight) override;
  // Item i sits i × interval lower than without intervals, inside the style's inset;
  // painting, hit testing and the scroll range agree.
  CRect GetItemRect(int index) const override;
  int HitTest(CPoint pt) const override;
  int GetItemsHeight() const override;

 protected:
  void DrawItem(IRenderTarget* rt, CRect& rc, int iItem) override;
  void RedrawItem(int iItem) override;
  void OnScaleChanged(int scale) override;
  // The text drawn for an item, shortened by the style's "dotted" flag.
  SStringW FitItemText(const SStringW& text) const;

  void OnPaint(IRenderTarget* rt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"imageType", OnAttrImageType)
    ATTR_CUSTOM(L"checkSkin", OnAttrCheckSkin)
    ATTR_CUSTOM(L"radioSkin", OnAttrRadioSkin)
    ATTR_CUSTOM(L"iconSize", OnAttrIconSize)
    ATTR_CUSTOM(L"itemPadding", OnAttrItemPadding)
    ATTR_LAYOUTSIZE(L"interval", m_interval, TRUE)
    ATTR_STRINGW(L"dottedMode", m_strDottedMode, TRUE)
  SOUI_ATTRS_END()

  HRESULT OnAttrImageType(const SStringW& value, BOOL loading);
  HRESULT OnAttrCheckSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrRadioSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrIconSize(const SStringW& value, BOOL loading);
  HRESULT OnAttrItemPadding(const SStringW& value, BOOL loading);
  int RowPitch() const { return GetItemHeight() + GetInterval(); }

  ImageType m_imageType = kImageIcon;
  SStringW m_strCheckSkin, m_strRadioSkin;
  ISkinObj* m_pCheckSkin = nullptr;  // borrowed from the skin pools
  ISkinObj* m_pRadioSkin = nullptr;
  SLayoutSize m_padding[4];
  SLayoutSize m_interval;
  SLayoutSize m_iconSize[2];
  SStringW m_strDottedMode{L"right"};
};

}  // namespace SOUI
