/*
 * Drags the caption inside its parent with the mouse captured, or hands the mouse to the base
 * caption, depending on the drag mode. In mode 0 a press stores the point and takes the capture,
 * each move shifts the control by the distance from the last point, and EndDrag gives the capture
 * back.
 */
#include "uiext/SCaptionEx.h"

namespace SOUI {

LRESULT SCaptionEx::OnNcHitTest(CPoint pt) {
  // HTCLIENT makes presses arrive as client messages, which the self-drag handlers below need.
  return m_dragMode == kDragHost ? SCaption::OnNcHitTest(pt) : HTCLIENT;
}

void SCaptionEx::OnLButtonDown(UINT, CPoint pt) {
  if (m_dragMode == kDragHost) {
    SetMsgHandled(FALSE);
    return;
  }
  if (m_dragMode != kDragSelf) return;
  m_dragging = true;
  m_lastPoint = pt;
  SetCapture();
}

void SCaptionEx::OnMouseMove(UINT, CPoint pt) {
  if (m_dragMode == kDragHost) {
    SetMsgHandled(FALSE);
    return;
  }
  if (!m_dragging) return;
  // The capture went elsewhere (another window took the mouse): the drag is over.
  if (GetCapture() != m_swnd) {
    m_dragging = false;
    return;
  }
  CRect rc = GetWindowRect();
  rc.OffsetRect(pt.x - m_lastPoint.x, pt.y - m_lastPoint.y);
  Move(rc);
  m_lastPoint = pt;
}

void SCaptionEx::OnLButtonUp(UINT, CPoint) {
  if (m_dragMode == kDragHost) {
    SetMsgHandled(FALSE);
    return;
  }
  EndDrag();
}

void SCaptionEx::OnLButtonDblClk(UINT flags, CPoint pt) {
  if (m_dragMode == kDragHost) SetMsgHandled(FALSE);
}

void SCaptionEx::EndDrag() {
  if (!m_dragging) return;
  m_dragging = false;
  ReleaseCapture();
}

}  // namespace SOUI
