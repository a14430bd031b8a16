#pragma once
// DPI of the monitor a window is on, and the scaling of host windows to it. Windows are laid
// out at a scale in percent (100 = 96 DPI) in the toolkit's steps of 25 from 100 to 300; the
// window bases scale a window when it is initialised and rescale it on WM_DPICHANGED, only
// while the toolkit's default layout unit is dp.

#include <algorithm>

#include "soui/SHostWnd.h"
#include "soui/SLayoutSize.h"
#include "win/windows.h"

namespace SOUI {

// The scale of the monitor the window is on, not normalised: its DPI x 100 / 96 (truncating:
// 120 DPI gives 125, 100 DPI gives 104). 100 when the DPI cannot be read.
int GetDpiScalePercent(HWND hwnd);
// LOGPIXELSX of the window's device context x 100 / 96.
int GetScreenDpiPercent(HWND hwnd);
// The system's version record (here the kernel's, major.minor.build); 0 when it cannot be read.
int GetNtdllVersion(WORD* major, WORD* minor, WORD* build, WORD* revision);
bool IsVersionAtLeast(WORD major, WORD minor, WORD build);
// The rectangle made no larger than the work area of the monitor it is mostly on (a big
// scale on a small screen would put the window's edges off-screen) and moved inside it.
RECT FitToWorkArea(const RECT& rc);
// A percent to the toolkit's step at or below it (100 below 125, 300 from 300 on).
inline int NormalizeDpiScale(int percent) { return NormalizeScale(percent); }

// Mixed into a host window class T (an SHostWnd): scales the window's tree and size.
template <class T>
class SDpiHandler {
 public:
  virtual ~SDpiHandler() = default;

  // Relayouts the tree at the new scale and resizes the window by new / current scale (not
  // below its layout's minimum size at the new scale), at the rectangle's left and top.
  virtual void OnScaleChanged(WORD scale, const RECT& rect) {
    T* host = static_cast<T*>(this);
    SWindow* root = host->GetRoot();
    const int current = root && root->GetContainer() ? host->GetScale() : 100;
    if (current == scale || !root) return;
    const CRect rc = root->GetWindowRect();
    const float ratio = static_cast<float>(scale) / static_cast<float>(current);
    int width = static_cast<int>(static_cast<float>(rc.Width()) * ratio);
    int height = static_cast<int>(static_cast<float>(rc.Height()) * ratio);
    const CSize minSize = host->GetHostAttr().GetMinSize(scale);
    root->SSendMessage(UM_SETSCALE, scale, 0);
    width = std::max<int>(width, minSize.cx);
    height = std::max<int>(height, minSize.cy);
    RECT placed{rect.left, rect.top, rect.left + width, rect.top + height};
    if (!(::GetWindowLongPtrW(host->GetHwnd(), GWL_STYLE) & WS_CHILD)) placed = FitToWorkArea(placed);
    ::SetWindowPos(host->GetHwnd(), nullptr, placed.left, placed.top, placed.right - placed.left,
                   placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void OnDpiChanged(WORD dpi, const RECT& rect) {
    OnScaleChanged(static_cast<WORD>(NormalizeDpiScale(dpi * 100 / 96)), rect);
  }

  // WM_INITDIALOG centres and scales the window, WM_DPICHANGED rescales it; both set the
  // result to 0 and report the message not handled, so default processing goes on.
  BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_INITDIALOG) {
      const int scale = NormalizeDpiScale(GetDpiScalePercent(hwnd));
      RECT rc{};
      ::GetWindowRect(hwnd, &rc);
      const int width = (rc.right - rc.left) * scale / 100;
      const int height = (rc.bottom - rc.top) * scale / 100;
      RECT scaled{};
      scaled.left = (rc.left + rc.right) / 2 - width / 2;
      scaled.top = (rc.top + rc.bottom) / 2 - height / 2;
      scaled.right = scaled.left + width;
      scaled.bottom = scaled.top + height;
      OnScaleChanged(static_cast<WORD>(scale), scaled);
      result = 0;
    } else if (msg == WM_DPICHANGED) {
      const int scale = NormalizeDpiScale(HIWORD(wParam) * 100 / 96);
      if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam))
        OnScaleChanged(static_cast<WORD>(scale), *suggested);
      result = 0;
    }
    return FALSE;
  }

 protected:
  // The last step of the bases' maps: DPI handling runs only while the default unit is dp.
  BOOL ProcessDpiMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (SLayoutSize::defUnit() != SLayoutSize::dp) return FALSE;
    if (msg != WM_INITDIALOG && msg != WM_DPICHANGED) return FALSE;
    return ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
  }
};

}  // namespace SOUI
