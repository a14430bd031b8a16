#pragma once
// "icon": an icon handle drawn over the client rectangle. "src" NAME:SIZE loads the icon of
// that name from the ICON resources at SIZE pixels (none or 0: its own size); the control
// owns what it loads, an icon handed in with SetIcon stays the caller's.

#include "soui/SWnd.h"

namespace SOUI {

class SIconWnd : public SWindow {
  SOUI_CLASS_NAME(SIconWnd, SWindow, L"icon")

 public:
  SIconWnd();
  ~SIconWnd() override;

  void SetIcon(HICON icon);
  HICON GetIcon() const { return m_theIcon; }

  CSize GetDesiredSize(int parentWidth, int parentHeight) override;

 protected:
  void OnPaint(IRenderTarget* rt);
  HRESULT OnAttrSrc(const SStringW& value, BOOL loading);
  // The icon's size: twice its hot spot, its width and height for a centred hot spot.
  CSize IconSize() const;
  void FreeOwnedIcon();

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"src", OnAttrSrc)
  SOUI_ATTRS_END()

  HICON m_theIcon = nullptr;
  bool m_ownsIcon = false;
};

}  // namespace SOUI
