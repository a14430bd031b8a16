/*
 * Runs the closed part of a combo box: it paints the current item and the button, opens a popup
 * for the list and takes the list back when the popup goes. DropDown creates the popup, whose
 * creation calls back into OnCreateDropDown to lend it the list, and whose destruction calls
 * OnDestroyDropDown to undo that. Between the two, m_pDropDownWnd is set, and clicks, hover, wheel
 * and list events are treated differently while it is. Wheel and arrow keys on the control change
 * the selection through SetCurSel and then report it with OnSelChanged.
 */
#include "soui/SComboBase.h"

#include "soui/SEvents.h"
#include "win/gdi.h"

namespace SOUI {

namespace {
constexpr UINT kVkF4 = 0x73;
}  // namespace

SComboBase::SComboBase() {
  m_bFocusable = TRUE;
  m_style.SetAlign(DT_LEFT);
  m_evtSet.addEvent(EventCBSelChange::EventID, EventCBSelChange::EventName());
}

// EndDropDown destroys the window before it returns, so OnDestroyDropDown still runs against this
// object's living base members.
SComboBase::~SComboBase() {
  if (m_pDropDownWnd) m_pDropDownWnd->EndDropDown();
}

BOOL SComboBase::CreateChildren(pugi::xml_node node) {
  // The list and the drop-down's style come from child nodes; nothing else is a child.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (SStringW(XmlW(child.name())).CompareNoCase(L"dropdownStyle") == 0) {
      // The reset makes a later style node replace an earlier one instead of being appended beside
      // it.
      m_xmlDropdownStyle.reset();
      m_xmlDropdownStyle.append_copy(child);
    }
  }
  return CreateListBox(node);
}

// Auto-fit scales the button to the control's height and keeps its proportions: a 20x10 skin in a
// control 30 high becomes 60x30. Without it the button keeps the skin's size and is centred
// vertically. A skin of zero height is left alone, which avoids the division by zero.
CRect SComboBase::GetDropBtnRect() const {
  CRect rc = GetClientRect();
  CSize btn = m_pSkinBtn ? CSize(m_pSkinBtn->GetSkinSize()) : CSize(rc.Height(), rc.Height());
  if (m_bAutoFitDropBtn && btn.cy > 0 && btn.cy != rc.Height()) {
    btn.cx = btn.cx * rc.Height() / btn.cy;
    btn.cy = rc.Height();
  }
  const int top = rc.top + (rc.Height() - btn.cy) / 2;
  return CRect(rc.right - btn.cx, top, rc.right, top + btn.cy);
}

CRect SComboBase::GetTextRect() const {
  CRect rc = GetChildrenLayoutRect();
  // A button wider than the control gives an empty text rectangle, not an inverted one.
  rc.right = std::max(rc.left, GetDropBtnRect().left);
  return rc;
}

// Returns TRUE when the popup lies below the control and FALSE when it lies above; DropDown passes
// this on as the direction of the opening. With a work area ending at 1000, a control ending at
// 900, no offset and a height of 150, the popup would reach 1050, so it is placed above. If the
// monitor cannot be queried it goes below.
BOOL SComboBase::CalcPopupRect(int height, CRect& rcPopup) {
  CRect rc = GetWindowRect();
  POINT origin{0, 0};
  if (m_pContainer && m_pContainer->GetHostHwnd()) ClientToScreen(m_pContainer->GetHostHwnd(), &origin);
  rc.OffsetRect(origin.x, origin.y);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
  const bool haveWork = monitor && GetMonitorInfoW(monitor, &info);
  const int scale = GetScale();
  const int right = rc.left + std::max<int>(rc.Width(), m_nDropWidth.toPixelSize(scale));
  const int dy = m_dropOffsetY.toPixelSize(scale);
  if (!haveWork || rc.bottom + dy + height <= info.rcWork.bottom) {
    rcPopup = CRect(rc.left, rc.bottom + dy, right, rc.bottom + dy + height);
    return TRUE;
  }
  rcPopup = CRect(rc.left, rc.top - dy - height, right, rc.top - dy);
  return FALSE;
}

void SComboBase::DropDown() {
  if (m_pDropDownWnd) return;
  CRect rcPopup;
  const BOOL below = CalcPopupRect(GetListBoxHeight(), rcPopup);
  SDropDownWnd* dropDown = CreateDropDownWnd();
  // Create reads the animation settings to choose its starting rectangle, so they are set first.
  dropDown->SetOpenAnimation(m_nAnimTime, below);
  // Set before Create, because the list is lent during creation and FireEvent handles its events
  // here only while this pointer is set.
  m_pDropDownWnd = dropDown;
  if (!dropDown->Create(rcPopup, nullptr)) {
    m_pDropDownWnd = nullptr;
    delete dropDown;
    return;
  }
  m_dwBtnState = WndState_PushDown;
  Invalidate();
}

void SComboBase::CloseUp() {
  // From inside the list's own handlers: close once that message is done.
  if (m_pDropDownWnd) m_pDropDownWnd->PostEndDropDown(IDOK);
}

// Events of the lent list stop here: a command closes the popup and a selection change goes to
// OnListSelChanged. Everything else, and list events while no popup is open, takes the base route.
BOOL SComboBase::FireEvent(EventArgs& evt) {
  if (evt.idFrom != IDC_CB_LISTBOX || !m_pDropDownWnd) return SWindow::FireEvent(evt);
  if (evt.GetID() == EVT_CMD) {
    CloseUp();
  } else if (evt.GetID() == EVT_LB_SELCHANGED) {
    auto& changed = static_cast<EventLBSelChanged&>(evt);
    OnListSelChanged(changed.nOldSel, changed.nNewSel);
  }
  return TRUE;
}

void SComboBase::OnCreateDropDown(SDropDownWnd* dropDown) {
  SListBox* list = GetDropDownList();
  HostInDropDown(dropDown, list);
  // The list needs its final rectangle before EnsureVisible can work out how far to scroll.
  dropDown->GetRoot()->UpdateChildrenPosition();
  if (list) {
    list->SetFocus();
    list->EnsureVisible(list->GetCurSel());
  }
  Invalidate();
}

void SComboBase::OnDestroyDropDown(SDropDownWnd* dropDown) {
  // What was lent, not GetDropDownList(): this also runs from the destructor.
  TakeBackLentParts(dropDown);
  if (dropDown == m_pDropDownWnd) m_pDropDownWnd = nullptr;
  m_dwBtnState = WndState_Normal;
  Invalidate();
}

// The id given here is what FireEvent compares to recognise the list.
void SComboBase::AdoptPart(SWindow* part, int id) {
  part->SetOwner(this);
  part->SetID(id);
  part->SSendMessage(UM_SETSCALE, GetScale());
}

// The part is told to clean up while a reference still keeps it alive.
void SComboBase::DestroyPart(SWindow* part) {
  if (!part) return;
  part->SSendMessage(WM_DESTROY);
  part->Release();
}

void SComboBase::HostInDropDown(SDropDownWnd* dropDown, SWindow* part) {
  if (!part) return;
  part->AddRef();  // the drop-down's tree holds it while open
  dropDown->GetRoot()->InsertChild(part);
  part->SetVisible(TRUE);
  m_lentParts.push_back(part);
}

// Undoes HostInDropDown. A part that has since left the popup's root is skipped; for the others,
// Release matches the AddRef made when lending, and the container goes back to the combo's own.
void SComboBase::TakeBackLentParts(SDropDownWnd* dropDown) {
  for (SWindow* part : m_lentParts) {
    if (part->GetParent() != dropDown->GetRoot()) continue;
    part->KillFocus();
    dropDown->GetRoot()->RemoveChild(part);
    part->Release();
    part->SetVisible(FALSE);
    part->SetContainer(GetContainer());
  }
  m_lentParts.clear();
}

// The event carries GetCurSel, so the new selection must be stored before this is called.
void SComboBase::OnSelChanged() {
  Invalidate();
  EventCBSelChange evt(this);
  evt.nCurSel = GetCurSel();
  FireEvent(evt);
}

void SComboBase::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  const int sel = GetCurSel();
  if (sel >= 0) {
    SStringW text = GetLBText(sel);
    CRect rc = GetTextRect();
    DrawText(rt, text.c_str(), text.GetLength(), rc, GetTextAlign());
  }
  AfterPaint(rt, painter);
  DrawFocus(rt);
  CRect btn = GetDropBtnRect();
  DWORD state = IsDisabled(TRUE) ? DWORD{WndState_Disable} : m_dwBtnState;
  if (m_pSkinBtn) {
    m_pSkinBtn->DrawByState(rt, btn, state);
  } else {
    DrawPlainArrow(rt, btn, state == WndState_Disable);
  }
}

void SComboBase::DrawPlainArrow(IRenderTarget* rt, const CRect& btn, BOOL disabled) {
  CPoint c = btn.CenterPoint();
  POINT arrow[3] = {{c.x - 4, c.y - 2}, {c.x, c.y + 2}, {c.x + 4, c.y - 2}};
  SAutoRefPtr<IPen> pen;
  rt->CreatePen(PS_SOLID, disabled ? RGBA(180, 180, 180, 255) : RGBA(90, 90, 90, 255), 1, &pen);
  IRenderObj* old = nullptr;
  rt->SelectObject(pen, &old);
  rt->DrawLines(arrow, 3);
  if (old) {
    rt->SelectObject(old);
    old->Release();
  }
}

void SComboBase::OnLButtonDown(UINT, CPoint) {
  SetFocus();
  // The popup's message filter lets a left press on its owner through, so it is still open here
  // and the press closes it. Had the filter closed it, this press would open it again.
  if (m_pDropDownWnd) m_pDropDownWnd->EndDropDown(IDCANCEL);
  else DropDown();
}

void SComboBase::OnMouseMove(UINT, CPoint pt) {
  if (m_pDropDownWnd) return;
  DWORD state = GetDropBtnRect().PtInRect(pt) ? WndState_Hover : WndState_Normal;
  if (state == m_dwBtnState) return;
  m_dwBtnState = state;
  InvalidateRect(GetDropBtnRect());
}

void SComboBase::OnMouseLeave() {
  SWindow::OnMouseLeave();
  if (m_pDropDownWnd || m_dwBtnState == WndState_Normal) return;
  m_dwBtnState = WndState_Normal;
  InvalidateRect(GetDropBtnRect());
}

// At either end of the list the wheel is still consumed. With nothing selected (-1), turning down
// selects item 0, while turning up gives -2 and changes nothing.
BOOL SComboBase::OnMouseWheel(UINT flags, short delta, CPoint pt) {
  if (!m_bCanWheel || m_pDropDownWnd) return SWindow::OnMouseWheel(flags, delta, pt);
  const int target = GetCurSel() + (delta > 0 ? -1 : 1);
  if (target < 0 || target >= GetCount()) return TRUE;
  if (SetCurSel(target)) OnSelChanged();
  return TRUE;
}

void SComboBase::OnKeyDown(UINT nChar, UINT, UINT) {
  switch (nChar) {
    case kVkF4:
      DropDown();
      return;
    case VK_UP:
    case VK_DOWN: {
      const int target = GetCurSel() + (nChar == VK_UP ? -1 : 1);
      if (target >= 0 && target < GetCount() && SetCurSel(target)) OnSelChanged();
      return;
    }
    default: SetMsgHandled(FALSE);
  }
}

void SComboBase::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  // The name is kept so that the skin can be looked up again for the new scale.
  if (!m_strBtnSkin.IsEmpty()) m_pSkinBtn = GETSKIN(m_strBtnSkin, scale);
}

HRESULT SComboBase::OnAttrBtnSkin(const SStringW& value, BOOL) {
  m_strBtnSkin = value;
  m_pSkinBtn = GETSKIN(value, GetScale());
  return S_OK;
}

}  // namespace SOUI
