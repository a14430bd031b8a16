#pragma once
// "tabctrl": pages ("page" children, STabPage) of which one is shown, with a row of tab
// headers above them ("tabHeight", 0 hides the row; "tabWidth"/"tabSize"; "tabSkin" frames
// by state, the selected tab in the pushed frame). "curSel" chooses the first page shown.
// "animateSteps" is read and ignored: pages change without animation.

#include <vector>

#include "soui/SWnd.h"

namespace SOUI {

class STabPage : public SWindow {
  SOUI_CLASS_NAME(STabPage, SWindow, L"page")

 public:
  STabPage() = default;
  SStringW GetTitle() const { return m_strTitle.GetText(); }
  void SetTitle(const wchar_t* title) { m_strTitle.SetText(title); }
  int GetIconIndex() const { return m_iIcon; }

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"title", OnAttrTitle)
    ATTR_INT(L"iconIndex", m_iIcon, FALSE)
  SOUI_ATTRS_END()

 protected:
  HRESULT OnAttrTitle(const SStringW& value, BOOL) {
    m_strTitle.SetText(value);
    return S_OK;
  }

  STrText m_strTitle{this};
  int m_iIcon = -1;
};

class STabCtrl : public SWindow {
  SOUI_CLASS_NAME(STabCtrl, SWindow, L"tabctrl")

 public:
  STabCtrl() = default;

  // Shows page index and hides the others; FALSE for an index out of range.
  BOOL SetCurSel(int index);
  BOOL SetCurSel(const wchar_t* pageName);
  int GetCurSel() const { return m_nCurrentPage; }
  int GetItemCount() const { return static_cast<int>(m_pages.size()); }
  STabPage* GetItem(int index) const;
  // The header rectangle of a tab, empty when there is no header row.
  CRect GetTitleRect(int index) const;

  void UpdateChildrenPosition() override;

 protected:
  BOOL CreateChildren(pugi::xml_node node) override;
  void OnInitFinished(pugi::xml_node node) override;
  void OnPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnMouseLeave();
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrTabSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrCurSel(const SStringW& value, BOOL loading);
  CRect PageRect() const;
  int HitTitle(CPoint pt) const;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_MOUSELEAVE(OnMouseLeave)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"curSel", OnAttrCurSel)
    ATTR_LAYOUTSIZE(L"tabHeight", m_tabHeight, TRUE)
    ATTR_LAYOUTSIZE(L"tabWidth", m_tabWidth, TRUE)
    ATTR_LAYOUTSIZE(L"tabSize", m_tabWidth, TRUE)
    ATTR_LAYOUTSIZE(L"tabInterval", m_tabInterval, TRUE)
    ATTR_CUSTOM(L"tabSkin", OnAttrTabSkin)
    ATTR_IGNORE(L"animateSteps")
  SOUI_ATTRS_END()

  std::vector<STabPage*> m_pages;  // children, owned by the tree
  int m_nCurrentPage = 0;
  int m_nHoverTab = -1;
  SLayoutSize m_tabHeight{0.0f, SLayoutSize::px};
  SLayoutSize m_tabWidth{80.0f, SLayoutSize::px};
  SLayoutSize m_tabInterval{0.0f, SLayoutSize::px};
  SStringW m_strTabSkin;
  ISkinObj* m_pSkinTab = nullptr;  // borrowed from the skin pools
};

}  // namespace SOUI
