/*
 * Shows one page at a time below a row of clickable titles. CreateChildren collects the pages, and
 * OnInitFinished then checks the index that attributes may have set and shows just that page.
 * PageRect and GetTitleRect divide the same layout rectangle, and layout, painting and hit testing
 * share them, so a title is clickable where it is drawn. A click passes through HitTitle to
 * SetCurSel, which swaps visibility and repaints.
 */
#include "soui/STabCtrl.h"

namespace SOUI {

BOOL STabCtrl::CreateChildren(pugi::xml_node node) {
  if (!SWindow::CreateChildren(node)) return FALSE;
  m_pages.clear();
  for (SWindow* child = GetWindow(GSW_FIRSTCHILD); child; child = child->GetWindow(GSW_NEXTSIBLING)) {
    // Page indexes follow sibling order but skip children of other classes, so they can differ
    // from the index GetChild uses.
    if (child->IsClass(STabPage::GetClassName())) m_pages.push_back(static_cast<STabPage*>(child));
  }
  return TRUE;
}

void STabCtrl::OnInitFinished(pugi::xml_node node) {
  SWindow::OnInitFinished(node);
  // With three pages an index of 5 falls back to 0; with none it becomes -1, for which GetItem
  // returns null.
  if (m_nCurrentPage < 0 || m_nCurrentPage >= GetItemCount()) m_nCurrentPage = m_pages.empty() ? -1 : 0;
  for (int i = 0; i < GetItemCount(); ++i) m_pages[i]->SetVisible(i == m_nCurrentPage);
}

STabPage* STabCtrl::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? m_pages[index] : nullptr;
}

BOOL STabCtrl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  // Choosing the current page again succeeds without hiding, showing or repainting anything.
  if (index == m_nCurrentPage) return TRUE;
  if (STabPage* old = GetItem(m_nCurrentPage)) old->SetVisible(FALSE, TRUE);
  m_nCurrentPage = index;
  m_pages[index]->SetVisible(TRUE, TRUE);
  // Move lays the page out even with an unchanged rectangle if its layout is still dirty.
  m_pages[index]->Move(PageRect());
  Invalidate();
  return TRUE;
}

BOOL STabCtrl::SetCurSel(const wchar_t* pageName) {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (SStringW(m_pages[i]->GetName()) == pageName) return SetCurSel(i);
  }
  return FALSE;
}

CRect STabCtrl::PageRect() const {
  CRect rc = GetChildrenLayoutRect();
  rc.top += m_tabHeight.toPixelSize(GetScale());
  // A control shorter than its tab row gets an empty page area instead of an inverted one: top 30
  // and bottom 20 become 20 and 20.
  if (rc.top > rc.bottom) rc.top = rc.bottom;
  return rc;
}

CRect STabCtrl::GetTitleRect(int index) const {
  const int height = m_tabHeight.toPixelSize(GetScale());
  if (height <= 0 || index < 0 || index >= GetItemCount()) return CRect();
  CRect rc = GetChildrenLayoutRect();
  const int width = m_tabWidth.toPixelSize(GetScale());
  // With rc.left 10, width 100 and interval 4, title 2 starts at 10 + 2 * 104 = 218. The interval
  // belongs to no title, so HitTitle gives -1 there.
  const int left = rc.left + index * (width + m_tabInterval.toPixelSize(GetScale()));
  return CRect(left, rc.top, left + width, rc.top + height);
}

int STabCtrl::HitTitle(CPoint pt) const {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (GetTitleRect(i).PtInRect(pt)) return i;
  }
  return -1;
}

void STabCtrl::UpdateChildrenPosition() {
  // Pages fill the area below the tab row; other children follow the normal layout.
  SWindow::UpdateChildrenPosition();
  CRect page = PageRect();
  for (STabPage* p : m_pages) p->Move(page);
}

void STabCtrl::OnPaint(IRenderTarget* rt) {
  if (m_tabHeight.toPixelSize(GetScale()) <= 0) return;
  SPainter painter;
  BeforePaint(rt, painter);
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect rc = GetTitleRect(i);
    // The current page's look outranks hover.
    DWORD state = i == m_nCurrentPage ? WndState_PushDown : (i == m_nHoverTab ? WndState_Hover : WndState_Normal);
    if (m_pSkinTab) {
      m_pSkinTab->DrawByState(rt, rc, state);
    } else if (i == m_nCurrentPage) {
      rt->FillSolidRect(CRect(rc.left, rc.bottom - 2, rc.right, rc.bottom), RGBA(52, 120, 246, 255));
    }
    SStringW title = m_pages[i]->GetTitle();
    DrawText(rt, title.c_str(), title.GetLength(), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  AfterPaint(rt, painter);
}

// The base handler is not called, so a click here takes neither focus nor capture and sets no
// push-down state.
void STabCtrl::OnLButtonDown(UINT, CPoint pt) {
  const int hit = HitTitle(pt);
  if (hit >= 0) SetCurSel(hit);
}

void STabCtrl::OnMouseMove(UINT, CPoint pt) {
  const int hit = HitTitle(pt);
  // Repaints happen when the pointer crosses to another title or off the row, not on each move.
  if (hit == m_nHoverTab) return;
  m_nHoverTab = hit;
  Invalidate();
}

void STabCtrl::OnMouseLeave() {
  SWindow::OnMouseLeave();
  if (m_nHoverTab < 0) return;
  m_nHoverTab = -1;
  Invalidate();
}

void STabCtrl::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  if (!m_strTabSkin.IsEmpty()) m_pSkinTab = GETSKIN(m_strTabSkin, scale);
}

HRESULT STabCtrl::OnAttrTabSkin(const SStringW& value, BOOL) {
  // The name is kept because OnScaleChanged looks the skin up again for the new scale.
  m_strTabSkin = value;
  m_pSkinTab = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT STabCtrl::OnAttrCurSel(const SStringW& value, BOOL loading) {
  const int index = ParseInt(value);
  if (loading) {
    m_nCurrentPage = index;  // the pages do not exist yet
    return S_FALSE;
  }
  return SetCurSel(index) ? S_OK : E_INVALIDARG;
}

}  // namespace SOUI
