/*
 * Hosts one row of an item view as a small window tree of its own. Frame messages enter through
 * DoFrameEvent, are moved into row coordinates and go to the captured, hit or focused child. In
 * the other direction the row acts as container for its children: it keeps their capture, focus
 * and hover handles itself and passes redraws, timers and events on to the host. The item
 * container supplies the row's rectangle, which links the two coordinate systems.
 */
#include "soui/SItemPanel.h"

#include "soui/SEvents.h"

namespace SOUI {

SItemPanel* SItemPanel::Create(SWindow* pFrameHost, pugi::xml_node xmlNode, IItemContainer* pItemContainer) {
  auto* panel = new SItemPanel(pFrameHost, pItemContainer);
  if (xmlNode) panel->InitFromXml(xmlNode);
  return panel;
}

SItemPanel::SItemPanel(SWindow* pFrameHost, IItemContainer* pItemContainer)
    : m_pFrmHost(pFrameHost), m_pItemContainer(pItemContainer) {
  // Making the row its own container routes the capture, focus and redraw requests of its window
  // tree to the methods below.
  SetContainer(this);
  m_evtSet.addEvent(EventItemPanelClick::EventID, EventItemPanelClick::EventName());
  if (pFrameHost && pFrameHost->GetScale() != 100) m_nScale = pFrameHost->GetScale();
}

SItemPanel::~SItemPanel() {
  // Later, in ~SWindow, the children's container would be half destroyed.
  DestroyAllChildren();
}

CRect SItemPanel::GetItemRect() const {
  CRect rc;
  if (m_pItemContainer) m_pItemContainer->OnItemGetRect(this, rc);
  return rc;
}

void SItemPanel::SetRowSize(int width, int height) {
  Move(CRect(0, 0, width, height));
  UpdateChildrenPosition();
}

// A point that hits no child yields the row's own handle, so mouse messages still have a target.
SWND SItemPanel::SwndFromPointInRow(CPoint ptRow) {
  SWND hit = SwndFromPoint(ptRow);
  return hit ? hit : m_swnd;
}

void SItemPanel::UpdateHover(SWND hit, CPoint ptRow, WPARAM keys) {
  if (hit == m_swndHover) return;
  // The old window hears of the leave before the new one hears of the hover. Handles are looked up
  // at each use and the result is tested, because a child may be gone by then.
  if (SWindow* old = SWindowMgr::GetWindow(m_swndHover)) old->SSendMessage(WM_MOUSELEAVE);
  m_swndHover = hit;
  if (SWindow* now = SWindowMgr::GetWindow(hit)) now->SSendMessage(WM_MOUSEHOVER, keys, MAKELPARAM(ptRow.x, ptRow.y));
}

void SItemPanel::OnFrameMouseLeave() {
  if (SWindow* old = SWindowMgr::GetWindow(m_swndHover)) old->SSendMessage(WM_MOUSELEAVE);
  m_swndHover = 0;
}

LRESULT SItemPanel::DoFrameEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The matching Release stands at the end, so the members used after a handler returns still
  // exist.
  AddRef();  // a handler may release the row
  LRESULT result = 0;
  // The wheel message is left out because its position is in screen coordinates; it goes to the
  // row unchanged through the last branch.
  if (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST && uMsg != WM_MOUSEWHEEL) {
    CRect rc = GetItemRect();
    // With the row at (10, 40), a frame point of (25, 52) becomes (15, 12) in the row.
    CPoint pt(GET_X_LPARAM(lParam) - rc.left, GET_Y_LPARAM(lParam) - rc.top);
    const LPARAM local = MAKELPARAM(pt.x, pt.y);
    // A child holding the capture gets the mouse even when the point lies outside it.
    SWND target = m_swndCapture ? m_swndCapture : SwndFromPointInRow(pt);
    if (uMsg == WM_MOUSEMOVE) UpdateHover(target, pt, wParam);
    if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP || uMsg == WM_LBUTTONDBLCLK || uMsg == WM_RBUTTONDOWN) {
      // The click event goes out before the message itself, so its handlers run ahead of the
      // child's own handling.
      EventItemPanelClick evt(this);
      evt.uMsg = uMsg;
      evt.wParam = wParam;
      evt.lParam = local;
      FireEvent(evt);
    }
    // The lookup comes after the click event, whose handlers may have destroyed the target.
    SWindow* w = SWindowMgr::GetWindow(target);
    if (w && w != this) result = w->SSendMessage(uMsg, wParam, local);
    else if (w) result = SSendMessage(uMsg, wParam, local);
  } else if ((uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST) || uMsg == WM_IME_CHAR) {
    // Keys go to the focused child, or to the row when that handle finds no window.
    SWindow* w = SWindowMgr::GetWindow(m_swndFocus);
    result = (w ? w : this)->SSendMessage(uMsg, wParam, lParam);
  } else {
    result = SSendMessage(uMsg, wParam, lParam);
  }
  Release();
  return result;
}

void SItemPanel::Draw(IRenderTarget* rt, const CRect& rc) {
  // The children paint in row coordinates: move the origin to the row's corner.
  POINT old{};
  rt->OffsetViewportOrg(rc.left, rc.top, &old);
  RedrawRegion(rt, CRect(0, 0, rc.Width(), rc.Height()));
  rt->SetViewportOrg(old);
}

BOOL SItemPanel::FireEvent(EventArgs& evt) {
  // Events of the row and its children go on to the view that hosts it.
  if (m_evtSet.isMuted()) return FALSE;
  AddRef();
  m_evtSet.FireEvent(evt);
  // The row's own handlers run first and can clear bubbleUp to keep the event from the host. The
  // result reads evt.handled last, so it counts both stages.
  if (evt.bubbleUp && m_pFrmHost) m_pFrmHost->FireEvent(evt);
  BOOL handled = evt.handled > 0;
  Release();
  return handled;
}

HWND SItemPanel::GetHostHwnd() {
  ISwndContainer* host = HostContainer();
  return host ? host->GetHostHwnd() : nullptr;
}

// This path goes straight to the host and does not run the row's own event set.
BOOL SItemPanel::OnFireEvent(EventArgs& evt) { return m_pFrmHost ? m_pFrmHost->FireEvent(evt) : FALSE; }

SWND SItemPanel::OnSetSwndCapture(SWND swnd) {
  SWND old = m_swndCapture;
  m_swndCapture = swnd;
  // The container learns of the capture as well, since frame messages reach the row from outside.
  if (m_pItemContainer) m_pItemContainer->OnItemSetCapture(this, TRUE);
  return old;
}

BOOL SItemPanel::OnReleaseSwndCapture() {
  m_swndCapture = 0;
  if (m_pItemContainer) m_pItemContainer->OnItemSetCapture(this, FALSE);
  return TRUE;
}

void SItemPanel::OnSetSwndFocus(SWND swnd) {
  if (swnd == m_swndFocus) return;
  SWND old = m_swndFocus;
  // The new focus is stored before either message is sent, so a handler that asks for the same
  // focus again returns early instead of recursing.
  m_swndFocus = swnd;
  if (SWindow* w = SWindowMgr::GetWindow(old)) w->SSendMessage(WM_KILLFOCUS, swnd);
  if (SWindow* w = SWindowMgr::GetWindow(swnd)) w->SSendMessage(WM_SETFOCUS, old);
}

void SItemPanel::OnRedraw(const CRect& rect) {
  ISwndContainer* host = HostContainer();
  if (!host) return;
  CRect rc = GetItemRect();
  if (rc.IsRectEmpty()) return;
  CRect dirty = rect;
  dirty.OffsetRect(rc.left, rc.top);
  // Clipping to the row keeps a child's overhang from dirtying neighbours. For a row at y 40 to
  // 60, a dirty band of 10 to 30 becomes 50 to 70 and is cut to 50 to 60.
  dirty &= rc;
  if (!dirty.IsRectEmpty()) host->OnRedraw(dirty);
}

void SItemPanel::OnRelayout() {
  if (m_pItemContainer) m_pItemContainer->OnItemRequestRelayout(this);
}

BOOL SItemPanel::IsTranslucent() const {
  ISwndContainer* host = HostContainer();
  return host && host->IsTranslucent();
}

// Scale questions to the container are answered with the row's own scale, not the host's.
int SItemPanel::GetScale() const { return SWindow::GetScale(); }

SStringW SItemPanel::GetTranslatorContext() const {
  ISwndContainer* host = HostContainer();
  return host ? host->GetTranslatorContext() : SStringW();
}

IAcceleratorMgr* SItemPanel::GetAcceleratorMgr() {
  ISwndContainer* host = HostContainer();
  return host ? host->GetAcceleratorMgr() : nullptr;
}

SMessageLoop* SItemPanel::GetMsgLoop() {
  ISwndContainer* host = HostContainer();
  return host ? host->GetMsgLoop() : nullptr;
}

// The host runs the timer under the child's own handle; without a host the call fails.
BOOL SItemPanel::SetSwndTimer(SWND swnd, char id, UINT elapse) {
  ISwndContainer* host = HostContainer();
  return host && host->SetSwndTimer(swnd, id, elapse);
}

BOOL SItemPanel::KillSwndTimer(SWND swnd, char id) {
  ISwndContainer* host = HostContainer();
  return host && host->KillSwndTimer(swnd, id);
}

}  // namespace SOUI
