#pragma once
// "iconex": an icon from the program's resources at a size in device-independent pixels
// ("src2" NAME:SIZE), loaded again at the right pixel size when the scale changes, drawn
// centred with its aspect ratio kept. It destroys only the icons it loaded itself.

#include "soui/SIconWnd.h"

namespace SOUI {

class SCtrlIConEx : public SIconWnd {
  SOUI_CLASS_NAME(SCtrlIConEx, SIconWnd, L"iconex")

 public:
  SCtrlIConEx() = default;

  // The caller keeps the icon; the source name is forgotten.
  void SetIcon(HICON icon);
  // The drawn size of the current icon; false without one.
  bool UpdateIconInfo();
  // The icon of a "src2" value at the current scale, for the caller to own.
  HICON LoadSrc2Icon(const SStringW& value);
  void DrawIcon(IRenderTarget* rt);
  int GetSize100() const { return m_nSize100; }
  CSize GetIconInfoSize() const { return m_info; }
  // The rectangle the icon is drawn in: its aspect kept, centred in the client.
  CRect IconRect() const;

 protected:
  void OnPaint(IRenderTarget* rt) { DrawIcon(rt); }
  void OnScaleChanged(int scale) override;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"src2", OnAttrSrc2)
  SOUI_ATTRS_END()

  HRESULT OnAttrSrc2(const SStringW& value, BOOL loading);
  // NAME at px × px; null when there is none.
  static HICON LoadNamed(const SStringW& name, int px);

  int m_nSize100 = 0;
  SStringW m_strSrc2;
  CSize m_info;  // width and height of the icon's image, 0 when unknown
};

}  // namespace SOUI
