/*
 * Runs a drop-down whose search edit filters the list below it. Typing raises a change notice that
 * FireEvent turns into a filter call on the list; the list's result event comes back through
 * FireEvent and can resize the open drop-down. Edit and list belong to the combo and are only lent
 * to the drop-down, so they are taken back when it closes. Either part may be null when its style
 * yields no control, hence the null tests throughout.
 */
#include "uiext/SComboSearch.h"


namespace SOUI {

BOOL SDropDownWnd_Search::PreTranslateMessage(MSG* msg) {
  const UINT message = msg->message;
  const bool forwarded = message == WM_MOUSEWHEEL || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
  // The base may close (and free) the drop-down: only keys other than Esc leave it standing.
  if (SDropDownWnd::PreTranslateMessage(msg)) return TRUE;
  if (!forwarded || !m_hWnd) return FALSE;
  // What is already addressed to the drop-down reaches it anyway: never twice.
  if (msg->hwnd != m_hWnd) ::SendMessageW(m_hWnd, message, msg->wParam, msg->lParam);
  // FALSE lets the message go on to its own target too, so a typed character still reaches the
  // window it was meant for.
  return FALSE;
}

SComboSearch::SComboSearch() {
  m_bFocusable = TRUE;
  m_bDrawFocusRect = FALSE;
  m_evtSet.addEvent(EventCBSerachResult::EventID, EventCBSerachResult::EventName());
  m_evtSet.addEvent(EventCBSeSelChange::EventID, EventCBSeSelChange::EventName());
}

SComboSearch::~SComboSearch() {
  // Closed while the edit still exists: an OnDestroyDropDown call made during the close uses it.
  if (m_pDropDownWnd) m_pDropDownWnd->EndDropDown();
  m_pEdit.Reset();
}

BOOL SComboSearch::CreateListBox(pugi::xml_node node) {
  // The class test behind the required class is what makes the unchecked cast in GetSearchList
  // valid; a style naming an unrelated class gives null.
  m_pListBox.Reset(static_cast<SListBoxEx*>(MakeFromStyle(FindChildNoCase(node, "listStyle"), L"listsearch", L"listsearch")));
  if (m_pListBox) {
    m_pListBox->SetAttribute(L"pos", L"0,[0", TRUE);
    m_pListBox->SetAttribute(L"size", L"-2,-2", TRUE);
    AdoptPart(m_pListBox, IDC_CB_LISTBOX);
    AddItemsFrom(node);
    // Selected only after the items are in, since the index refers to them.
    if (m_iInitSel != -1) SetCurSel(m_iInitSel);
  }

  SWindow* made = MakeFromStyle(FindChildNoCase(node, "editsearchstyle"), L"SearchEdit", SSearchEdit::GetClassName());
  if (made) {
    m_pEdit.Reset(static_cast<SSearchEdit*>(made));
    // Without this the edit sends no EN_CHANGE and FireEvent never filters.
    m_pEdit->SetAttribute(L"notifyChange", L"1", FALSE);
    AdoptPart(m_pEdit, IDC_CB_SEARCH_EDIT);
  }
  return TRUE;
}

// Sums edit, rows, padding and margin in pixels at the current scale: an edit of 30, five rows of
// 24 and 2 of padding above and below give 30 + 120 + 4 = 154.
int SComboSearch::ContentHeight(int count) const {
  const int scale = GetScale();
  int height = m_pEdit ? m_pEdit->GetDesiredSize(-1, -1).cy : 0;
  if (m_pListBox) {
    CRect inset = m_pListBox->GetStyle().GetPadding(scale);
    CRect margin = m_pListBox->GetStyle().GetMargin(scale);
    height += m_pListBox->GetItemHeight() * count + inset.top + inset.bottom + margin.top + margin.bottom;
  }
  return height;
}

int SComboSearch::GetListBoxHeight() {
  const int cap = m_nDropHeight.toPixelSize(GetScale());
  const int count = GetCount();
  const int content = ContentHeight(count);
  // An empty list opens at the full cap. Otherwise the cap only limits: with 200, a content of 154
  // stays 154 and 400 becomes 200; a cap of 0 or less means no limit.
  if (count == 0) return cap > 0 ? cap : content;
  return cap > 0 ? std::min(content, cap) : content;
}

void SComboSearch::OnSearchResult(int count) {
  if (m_bAutoDropHeight && m_pDropDownWnd && m_pDropDownWnd->GetHwnd()) {
    const int cap = m_nDropHeight.toPixelSize(GetScale());
    const int content = ContentHeight(count);
    SListSearch* list = GetSearchList();
    const bool emptySkin = count == 0 && list && list->HasEmptySkin();
    // Unlike before opening, no hits take the full cap only if the list has a skin for the empty
    // state; otherwise the drop-down shrinks to the edit and the list's insets.
    const int height = cap > 0 && (content > cap || emptySkin) ? cap : content;
    CRect rc;
    ::GetWindowRect(m_pDropDownWnd->GetHwnd(), &rc);
    ::SetWindowPos(m_pDropDownWnd->GetHwnd(), nullptr, rc.left, rc.top, rc.Width(), height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_pDropDownWnd->GetHwnd(), nullptr, FALSE);
  }
  if (m_pEdit) m_pEdit->SetHasResults(count > 0);
}

BOOL SComboSearch::FireEvent(EventArgs& evt) {
  SComboBase::FireEvent(evt);
  SListSearch* list = GetSearchList();
  switch (evt.GetID()) {
    case EVT_LB_SELCHANGING:
      if (list && evt.sender == list) list->ChooseItem(static_cast<EventLBSelChanging&>(evt).nNewSel);
      break;
    case EVT_RE_NOTIFY:
      if (list && m_pEdit && evt.idFrom == IDC_CB_SEARCH_EDIT && static_cast<EventRENotify&>(evt).iNotify == EN_CHANGE) {
        list->Filter(m_pEdit->GetWindowText());
      }
      break;
    case EventCBSerachResult::EventID:
      // The sender test keeps out result events that come from elsewhere.
      if (evt.sender == list) OnSearchResult(static_cast<EventCBSerachResult&>(evt).nCount);
      break;
    default: break;
  }
  return TRUE;
}

void SComboSearch::OnCreateDropDown(SDropDownWnd* dropDown) {
  // The edit above, the list below it.
  HostInDropDown(dropDown, m_pEdit);
  SComboBoxEx::OnCreateDropDown(dropDown);
}

void SComboSearch::OnDestroyDropDown(SDropDownWnd* dropDown) {
  TakeBackLentParts(dropDown);
  // An empty search shows the whole list again next time (through the change notice).
  if (m_pEdit) m_pEdit->SetWindowText(L"");
  SComboBoxEx::OnDestroyDropDown(dropDown);
}

void SComboSearch::OnScaleChanged(int scale) {
  SComboBoxEx::OnScaleChanged(scale);
  if (m_pEdit) m_pEdit->SSendMessage(UM_SETSCALE, scale);
}

}  // namespace SOUI
