/*
 * Shows one icon stretched over the client area. SetIcon stores a handle that the caller keeps
 * owning, while the icon loaded for the source attribute belongs to the window and is destroyed on
 * replacement or destruction.
 */
#include "soui/SIconWnd.h"

#include "soui/SApplication.h"
#include "win/gdi.h"

namespace SOUI {

SIconWnd::SIconWnd() { m_bMsgTransparent = TRUE; }

SIconWnd::~SIconWnd() { FreeOwnedIcon(); }

void SIconWnd::FreeOwnedIcon() {
  if (m_theIcon && m_ownsIcon) DestroyIcon(m_theIcon);
  m_theIcon = nullptr;
  m_ownsIcon = false;
}

// FreeOwnedIcon also clears the ownership flag, so the handle given here stays the caller's to
// destroy.
void SIconWnd::SetIcon(HICON icon) {
  if (icon == m_theIcon) return;
  FreeOwnedIcon();
  m_theIcon = icon;
  Invalidate();
}

CSize SIconWnd::IconSize() const {
  SIZE size{0, 0};
  if (!m_theIcon || !WinGetIconSize(m_theIcon, &size)) return CSize();
  return CSize(size);
}

CSize SIconWnd::GetDesiredSize(int parentWidth, int parentHeight) {
  CSize size = SWindow::GetDesiredSize(parentWidth, parentHeight);
  CSize icon = IconSize();
  CRect padding = GetPadding();
  // Wrap-content sides follow the icon: 32 pixels with padding 4 and 4 give 40, and without an
  // icon the padding alone remains.
  if (m_width.isWrapContent()) size.cx = icon.cx + padding.left + padding.right;
  if (m_height.isWrapContent()) size.cy = icon.cy + padding.top + padding.bottom;
  return size;
}

void SIconWnd::OnPaint(IRenderTarget* rt) {
  if (!m_theIcon) return;
  CRect rc = GetClientRect();
  rt->DrawIconEx(rc.left, rc.top, m_theIcon, rc.Width(), rc.Height(), 3 /* DI_NORMAL */);
}

HRESULT SIconWnd::OnAttrSrc(const SStringW& value, BOOL loading) {
  FreeOwnedIcon();
  SApplication* app = SApplication::getSingletonPtr();
  HICON icon = app ? app->LoadIcon(value) : nullptr;
  m_theIcon = icon;
  m_ownsIcon = icon != nullptr;
  if (!loading) RequestRelayout();
  return S_OK;
}

}  // namespace SOUI
