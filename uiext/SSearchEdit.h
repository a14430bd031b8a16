#pragma once
// "SearchEdit": the search edit of the searchable combo box; while it holds text and the last
// search found items it shows its result skin ("HasSearchBkgSkin").

#include "uiext/SCtrlEditEx.h"

namespace SOUI {

class SSearchEdit : public SCtrlEditEx {
  SOUI_CLASS_NAME(SSearchEdit, SCtrlEditEx, L"SearchEdit")

 public:
  SSearchEdit() = default;
  void SetHasResults(BOOL has);
  BOOL HasResults() const { return m_bHasResults; }

 protected:
  BOOL OnEraseBkgnd(IRenderTarget* rt);
  void OnScaleChanged(int scale) override;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_ERASEBKGND_EX(OnEraseBkgnd)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"HasSearchBkgSkin", OnAttrResultSkin)
  SOUI_ATTRS_END()

  HRESULT OnAttrResultSkin(const SStringW& value, BOOL loading);

  BOOL m_bHasResults = FALSE;
  SStringW m_strResultSkin;
  ISkinObj* m_pResultSkin = nullptr;  // borrowed from the skin pools
};

}  // namespace SOUI
