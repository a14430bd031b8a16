/*
 * Loads an icon by resource name for the current scale and paints it centred. A name set through
 * src2 is kept with its size at scale 100, so a scale change can load a fresh image. SetIcon
 * clears the name, which takes its icon out of that reloading. Replacing the icon also refreshes
 * m_info, from which IconRect computes the drawing rectangle.
 */
#include "uiext/SCtrlIConEx.h"

#include <cmath>
#include <cwchar>

#include "soui/SApplication.h"
#include "win/gdi.h"

namespace SOUI {

namespace {

// Halves round up: 16 at scale 125 gives 20, and 15 at 150 gives 22.5, so 23.
int ScalePx(int size, int scale) { return static_cast<int>(std::floor(size * scale / 100.0f + 0.5f)); }

}  // namespace

HICON SCtrlIConEx::LoadNamed(const SStringW& name, int px) {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || name.IsEmpty()) return nullptr;
  SStringW id;
  id.Format(L"%s:%d", name.c_str(), px);
  return app->LoadIcon(id);
}

void SCtrlIConEx::SetIcon(HICON icon) {
  if (icon == m_theIcon) return;
  // Only an icon of our own goes; the new one stays the caller's.
  SIconWnd::SetIcon(icon);
  m_strSrc2.Empty();
  UpdateIconInfo();
  Invalidate();
}

bool SCtrlIConEx::UpdateIconInfo() {
  // Cleared first, so a failure leaves 0 by 0 and IconRect returns the whole client area.
  m_info = CSize();
  SIZE size{0, 0};
  if (!m_theIcon || !WinGetIconSize(m_theIcon, &size)) return false;
  m_info = CSize(size);
  return true;
}

HICON SCtrlIConEx::LoadSrc2Icon(const SStringW& value) {
  const int colon = value.Find(L':');
  if (colon < 0) return LoadNamed(value, 0);
  const int size = static_cast<int>(std::wcstol(value.c_str() + colon + 1, nullptr, 10));
  return LoadNamed(value.Left(colon), ScalePx(size, GetScale()));
}

HRESULT SCtrlIConEx::OnAttrSrc2(const SStringW& value, BOOL) {
  // Must come before m_theIcon is overwritten, while the old handle is still known.
  FreeOwnedIcon();
  const int colon = value.Find(L':');
  m_strSrc2 = colon < 0 ? value : value.Left(colon);
  m_theIcon = LoadSrc2Icon(value);
  m_ownsIcon = m_theIcon != nullptr;
  if (colon >= 0) {
    m_nSize100 = static_cast<int>(std::wcstol(value.c_str() + colon + 1, nullptr, 10));
  } else {
    const int scale = std::max(1, GetScale());
    // Without a given size, the loaded width is converted back to scale 100: 48 pixels at 150 give
    // 32.
    m_nSize100 = static_cast<int>(IconSize().cx * 100.0 / scale + 0.5);
  }
  UpdateIconInfo();
  return S_FALSE;
}

void SCtrlIConEx::OnScaleChanged(int scale) {
  if (!m_strSrc2.IsEmpty()) {
    FreeOwnedIcon();
    m_theIcon = LoadNamed(m_strSrc2, ScalePx(m_nSize100, scale));
    m_ownsIcon = m_theIcon != nullptr;
    UpdateIconInfo();
  }
  SIconWnd::OnScaleChanged(scale);
}

CRect SCtrlIConEx::IconRect() const {
  const CRect rc = GetClientRect();
  const int w = m_info.cx, h = m_info.cy;
  if (w < 1 || h < 1) return rc;
  const float ratio = static_cast<float>(w) / static_cast<float>(h);
  int width, height;
  if (w >= h) {
    // The width is capped, not stretched: 64 by 32 in a client 40 wide becomes 40 by 20.
    width = std::min(w, rc.Width());
    height = static_cast<int>(width / ratio);
  } else {
    height = std::min(h, rc.Height());
    width = static_cast<int>(height * ratio);
  }
  const int left = rc.left + (rc.Width() - width) / 2;
  const int top = rc.top + (rc.Height() - height) / 2;
  return CRect(left, top, left + width, top + height);
}

void SCtrlIConEx::DrawIcon(IRenderTarget* rt) {
  if (!m_theIcon) return;
  const CRect rc = IconRect();
  rt->DrawIconEx(rc.left, rc.top, m_theIcon, rc.Width(), rc.Height(), 3 /* DI_NORMAL */);
}

}  // namespace SOUI
