/*
 * Measures and shortens texts with a control's font on a render target made for each call. Both
 * shortening functions get the target from TargetFor and the width from WidthFor, then count how
 * many characters fit. Without a target they return the text unchanged.
 */
#include "uiext/TextFitLocal.h"

#include "soui/SApplication.h"

namespace SOUI::fit {

namespace {

const wchar_t kDots[] = L"...";

// A target with the control's font of its current state selected.
SAutoRefPtr<IRenderTarget> TargetFor(SWindow* wnd) {
  SAutoRefPtr<IRenderTarget> rt;
  SApplication* app = SApplication::getSingletonPtr();
  if (!wnd || !app || !app->GetRenderFactory()) return rt;
  app->GetRenderFactory()->CreateRenderTarget(&rt, 0, 0);
  if (rt) wnd->BeforePaintEx(rt);
  return rt;
}

int Width(IRenderTarget* rt, const wchar_t* text, int len) {
  SIZE size{0, 0};
  // Measures the first len characters of a longer string, so prefixes and single characters need
  // no copy.
  if (len > 0) rt->MeasureText(text, len, &size);
  return size.cx;
}

int WidthFor(SWindow* wnd, const CRect& rc) {
  if (!rc.IsRectNull()) return rc.Width();
  CRect client = wnd->GetClientRect();
  CRect pad = wnd->GetPadding();
  return client.Width() - pad.left - pad.right;
}

}  // namespace

SIZE MeasureWindowText(SWindow* wnd, const SStringW& text) {
  SIZE size{0, 0};
  if (!wnd || text.IsEmpty()) return size;
  SAutoRefPtr<IRenderTarget> rt = TargetFor(wnd);
  if (!rt) return size;
  CRect rc;
  // 0x0F covers the centre, right, vertical centre and bottom alignment bits.
  UINT format = (wnd->GetTextAlign() & ~0x0Fu) | DT_CALCRECT;
  wnd->DrawText(rt, text.c_str(), text.GetLength(), rc, format);
  size.cx = rc.right;
  size.cy = rc.bottom;
  return size;
}

SStringW EllipsizeEnd(SWindow* wnd, const SStringW& text, const CRect& rc) {
  SAutoRefPtr<IRenderTarget> rt = TargetFor(wnd);
  // This also covers a null wnd, for which TargetFor gives no target, so WidthFor can use wnd
  // freely.
  if (!rt || text.IsEmpty()) return text;
  const int w = WidthFor(wnd, rc);
  const int n = text.GetLength();
  int prefix = 0;
  while (prefix < n && Width(rt, text.c_str(), prefix + 1) < w) ++prefix;
  if (prefix == n) return text;
  // j goes down to 0, which makes the bare dots the last candidate before the empty result.
  for (int j = prefix; j >= 0; --j) {
    SStringW candidate = text.Left(j) + kDots;
    if (Width(rt, candidate.c_str(), candidate.GetLength()) <= w) return candidate;
  }
  return SStringW();
}

SStringW EllipsizeMiddle(const SStringW& text, SWindow* wnd, const CRect& rc) {
  SAutoRefPtr<IRenderTarget> rt = TargetFor(wnd);
  if (!rt) return text;
  const int w = WidthFor(wnd, rc);
  if (Width(rt, text.c_str(), text.GetLength()) < w) return text;
  const int dots = Width(rt, kDots, 3);
  if (dots > w) return SStringW();
  // With w = 100 and dots of 30 px, each side may use 35 px.
  const int half = (w - dots) / 2;
  const int n = text.GetLength();
  // One code unit is one character here (UTF-32).
  int head = 0, sum = 0;
  while (head < n) {
    const int cw = Width(rt, text.c_str() + head, 1);
    if (sum + cw > half) break;
    sum += cw;
    ++head;
  }
  int tail = n;
  sum = 0;
  // tail is the index where the kept end begins; stopping at head keeps the two parts from
  // overlapping.
  while (tail > head) {
    const int cw = Width(rt, text.c_str() + tail - 1, 1);
    if (sum + cw > half) break;
    sum += cw;
    --tail;
  }
  return text.Left(head) + kDots + text.Mid(tail);
}

}  // namespace SOUI::fit
