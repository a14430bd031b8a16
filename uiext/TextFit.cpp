/*
 * Builds shortened texts that fit a pixel width, using a render target made for the call and set
 * up with the control's or style's font. The public functions work out a target and a width, then
 * most hand both to EndForm or FileNameForm, which hold the cutting rules and know the font only
 * through a Measure callback. The middle and path forms do their own search with PlainWidth. The
 * helpers further down, for rectangles, lists, combos, drop targets and edits, are independent of
 * this and of each other.
 */
#include "uiext/TextFit.h"

#include <cmath>
#include <functional>

#include "foundation/WindowHelpers.h"
#include "soui/SApplication.h"
#include "soui/SComboBox.h"
#include "soui/SMCListView.h"
#include "soui/SRichEdit.h"

namespace SOUI {
namespace {

using Measure = std::function<int(const SStringW&)>;

const SStringW& Dots() {
  static const SStringW dots(L"...");
  return dots;
}

// Measuring reads rc.right and rc.bottom as width and height, which holds only while the text is
// laid out from the top left corner, so these bits are masked out first.
constexpr UINT kAlignBits = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM;
constexpr int kFileNameReserve = 72;

// Null without an application or a render factory. Callers then return the text unshortened or a
// size of {0, 0}.
SAutoRefPtr<IRenderTarget> NewTarget() {
  SAutoRefPtr<IRenderTarget> rt;
  SApplication* app = SApplication::getSingletonPtr();
  if (app && app->GetRenderFactory()) app->GetRenderFactory()->CreateRenderTarget(&rt, 0, 0);
  return rt;
}

SAutoRefPtr<IRenderTarget> TargetFor(SWindow* control) {
  SAutoRefPtr<IRenderTarget> rt = NewTarget();
  if (rt && control) control->BeforePaintEx(rt);
  return rt;
}

int PlainWidth(IRenderTarget* rt, const SStringW& text) {
  SIZE size{0, 0};
  if (!text.IsEmpty()) rt->MeasureText(text.c_str(), text.GetLength(), &size);
  return size.cx;
}

// The client width, less the padding when asked, for an all-zero rectangle.
int WidthOf(SWindow* control, const CRect& rect) {
  // All four edges are compared, so an empty rectangle elsewhere, such as {5, 5, 5, 5}, gives a
  // width of 0 and not the control's width.
  if (!(rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)) return rect.right - rect.left;
  const CRect client = control->GetClientRect();
  const CRect padding = control->GetPadding();
  // A client from 0 to 200 with 10 px of padding on each side gives (200 - 10) - (0 + 10) = 180.
  return (client.right - padding.right) - (client.left + padding.left);
}

// Finds the longest start that fits alone, then drops characters from it until the dots fit too.
// With 10 px per character and a width of 60, "abcdefgh" first yields "abcde" (50, as 60 is not
// below 60), then "abcde..." (80) and "abcd..." (70) fail and "abc..." (60) is returned.
SStringW EndForm(const SStringW& text, int width, const Measure& measure) {
  const int n = text.GetLength();
  SStringW prefix;
  for (int i = 0; i < n; ++i) {
    SStringW longer = prefix + text[i];
    if (measure(longer) >= width) break;
    prefix = longer;
  }
  // Nothing was cut. An empty text also leaves here, unchanged.
  if (prefix.GetLength() == n) return text;
  for (int j = prefix.GetLength(); j >= 1; --j) {
    SStringW candidate = prefix.Left(j) + Dots();
    if (measure(candidate) <= width) return candidate;
  }
  if (prefix.IsEmpty() && n > 0 && measure(Dots()) <= width) return Dots();
  return SStringW();
}

// Grows the name one character at a time and keeps the last candidate that fits together with the
// extension. With 10 px per character and a width of 100, "picture.png" (110) gives "p... .png"
// (90), then "pi... .png" (100), and stops at "pic... .png" (110). The result is empty when no
// candidate fits.
SStringW FileNameForm(const SStringW& text, int width, bool lastDot, const Measure& measure,
                      const std::function<SStringW()>& withoutDot) {
  if (measure(text) <= width) return text;
  // For "a.tar.gz" the last dot keeps ".gz", the first keeps ".tar.gz". The dot itself belongs to
  // the extension.
  const int dot = lastDot ? text.ReverseFind(L'.') : text.Find(L'.');
  if (dot < 0) return withoutDot();
  const SStringW name = text.Left(dot), extension = text.Mid(dot);
  SStringW fitted;
  for (int i = 1; i <= name.GetLength(); ++i) {
    SStringW candidate = name.Left(i) + L"... " + extension;
    if (measure(candidate) > width) break;
    fitted = candidate;
  }
  return fitted;
}

// The lambda holds plain pointers, so the target and the control must outlive it. The callers
// ensure this by keeping their SAutoRefPtr until the search is done.
Measure CalcMeasure(IRenderTarget* rt, SWindow* control) {
  return [rt, control](const SStringW& s) { return MeasureWindowTextOnTarget(rt, control, s).cx; };
}

// Measures the bare string, without the control's text format that CalcMeasure goes through, so
// the two need not agree on a width.
Measure PlainMeasure(IRenderTarget* rt) {
  return [rt](const SStringW& s) { return PlainWidth(rt, s); };
}

}  // namespace

SIZE MeasureWindowText(SWindow* control, const SStringW& text) {
  if (text.IsEmpty() || !control) return SIZE{0, 0};
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return SIZE{0, 0};
  return MeasureWindowTextOnTarget(rt, control, text);
}

SIZE MeasureWindowTextOnTarget(IRenderTarget* rt, SWindow* control, const SStringW& text) {
  if (!rt || !control || text.IsEmpty()) return SIZE{0, 0};
  CRect rc(0, 0, 10000, 10000);
  const UINT format = (control->GetTextAlign() & ~kAlignBits) | DT_CALCRECT;
  // Calculate mode draws nothing and writes the text's extent into rc. As left and top start at 0,
  // right and bottom are the size.
  control->DrawText(rt, text.c_str(), text.GetLength(), rc, format);
  return SIZE{rc.right, rc.bottom};
}

SIZE MeasureTargetText(IRenderTarget* rt, UINT format, const SStringW& text) {
  if (!rt || text.IsEmpty()) return SIZE{0, 0};
  CRect rc(0, 0, 10000, 10000);
  rt->DrawText(text.c_str(), text.GetLength(), rc, (format & ~kAlignBits) | DT_CALCRECT);
  return SIZE{rc.right, rc.bottom};
}

// Without a control or a target there is nothing to measure with, so the text comes back whole.
SStringW EllipsizeEnd(SWindow* control, const SStringW& text, const CRect& rect) {
  if (!control) return text;
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return text;
  return EndForm(text, WidthOf(control, rect), PlainMeasure(rt));
}

SStringW EllipsizeEndToWindow(SWindow* control, const SStringW& text) {
  if (!control) return text;
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return text;
  return EndForm(text, control->GetClientRect().Width(), PlainMeasure(rt));
}

SStringW EllipsizeEndToWidth(IRenderTarget* rt, int width, const SStringW& text) {
  if (!rt) return text;
  return EndForm(text, width, PlainMeasure(rt));
}

// Shares the space beside the dots equally between start and end. With 10 px per character and a
// width of 100, the dots take 30 and each side gets (100 - 30) / 2 = 35, so three characters stay
// on each side and the result is 90 px wide.
SStringW EllipsizeMiddle(const SStringW& text, SWindow* control, const CRect& rect) {
  if (!control) return text;
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return text;
  const int width = WidthOf(control, rect);
  if (PlainWidth(rt, text) < width) return text;
  const int dots = PlainWidth(rt, Dots());
  if (dots > width) return SStringW();
  const int half = (width - dots) / 2;
  const int n = text.GetLength();
  int head = 0, sum = 0;
  while (head < n) {
    const int w = PlainWidth(rt, SStringW(text[head]));
    if (sum + w > half) break;
    sum += w;
    ++head;
  }
  int tail = 0;
  sum = 0;
  // The bound n - head keeps the tail from reaching into the head, so no character is shown twice.
  while (tail < n - head) {
    const int w = PlainWidth(rt, SStringW(text[n - 1 - tail]));
    if (sum + w > half) break;
    sum += w;
    ++tail;
  }
  return text.Left(head) + Dots() + text.Right(tail);
}

SStringW EllipsizeFileName(SWindow* control, const SStringW& text, const CRect& rect) {
  if (!control) return text;
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return text;
  return FileNameForm(text, WidthOf(control, rect), true, CalcMeasure(rt, control),
                      [&] { return EllipsizeEnd(control, text, CRect()); });
}

SStringW EllipsizeFileNameToWindow(SWindow* control, const SStringW& text) {
  if (!control) return text;
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return text;
  const int width = WidthOf(control, CRect()) - kFileNameReserve;
  return FileNameForm(text, width, false, CalcMeasure(rt, control),
                      [&] { return EllipsizeEndToWindow(control, text); });
}

SStringW EllipsizeFileNameToWidth(int width, SwndStyle& style, const SStringW& text) {
  SAutoRefPtr<IRenderTarget> rt = NewTarget();
  if (!rt) return text;
  if (IFont* font = style.GetTextFont(0, 100)) rt->SelectObject(font);
  const UINT format = style.GetTextAlign();
  // A plain pointer for the lambdas to capture; rt keeps the target alive until FileNameForm
  // returns.
  IRenderTarget* target = rt;
  return FileNameForm(
      text, width, false, [&](const SStringW& s) { return MeasureTargetText(target, format, s).cx; },
      [&] { return EllipsizeEndToWidth(target, width, text); });
}

// Shortens the head by characters, not by whole folders. With 10 px per character and a width of
// 180, "/home/me/photo.heic" (190) becomes "/hom.../photo.heic" (180). The last resort passes
// width + 1 because EndForm keeps a whole text only below its width, and a component exactly as
// wide as the control should stay whole.
SStringW CompactPathToWindow(SWindow* control, const SStringW& path) {
  if (path.IsEmpty() || !control) return SStringW();
  SAutoRefPtr<IRenderTarget> rt = TargetFor(control);
  if (!rt) return path;
  const int width = WidthOf(control, CRect());
  if (PlainWidth(rt, path) <= width) return path;
  const int slash = path.ReverseFind(L'/');
  const SStringW last = slash >= 0 ? path.Mid(slash) : path;
  const SStringW head = slash >= 0 ? path.Left(slash) : SStringW();
  // k runs down to 0 so that the dots and the last component alone are tried as well. A path
  // without a slash skips the loop.
  for (int k = head.GetLength(); k >= 0 && slash >= 0; --k) {
    SStringW candidate = head.Left(k) + Dots() + last;
    if (PlainWidth(rt, candidate) <= width) return candidate;
  }
  // Not even "..." and the last component fit: the component itself is shortened.
  return EndForm(slash >= 0 ? path.Mid(slash + 1) : path, width + 1, PlainMeasure(rt));
}

BOOL ClampRectInto(RECT* rect, const RECT* bounds) {
  if (!rect || !bounds) return FALSE;
  const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
  // Checked before anything moves: once the size fits, pulling the right or bottom edge in cannot
  // push the opposite edge out. In bounds 0 to 100, a rectangle from 90 to 130 ends up at 60 to
  // 100.
  if (bounds->right - bounds->left < width || bounds->bottom - bounds->top < height) return FALSE;
  if (rect->left < bounds->left) {
    rect->left = bounds->left;
    rect->right = rect->left + width;
  }
  if (rect->right > bounds->right) {
    rect->right = bounds->right;
    rect->left = rect->right - width;
  }
  if (rect->top < bounds->top) {
    rect->top = bounds->top;
    rect->bottom = rect->top + height;
  }
  if (rect->bottom > bounds->bottom) {
    rect->bottom = bounds->bottom;
    rect->top = rect->bottom - height;
  }
  return TRUE;
}

BOOL EnsureItemVisible(SListView* list, int index, BOOL vertical, BOOL alignTop) {
  if (!list || index < 0) return FALSE;
  IListViewItemLocator* locator = list->GetItemLocator();
  if (!locator) return FALSE;
  CRect visible = list->GetClientRect();
  // The header covers the top of the client area, so its height must not count as room for items.
  if (auto* multi = dynamic_cast<SMCListView*>(list)) visible.top += multi->GetHeaderHeight();
  const int extent = vertical ? visible.Height() : visible.Width();
  const int position = locator->Item2Position(index);
  const int height = locator->GetItemHeight(index);
  const int scroll = list->GetScrollPos(vertical);
  // An item already wholly in view leaves the scroll position alone, whatever alignTop says.
  if (scroll + extent >= position + height && position >= scroll) return TRUE;
  // With an extent of 300, an item at 500 that is 40 high and a divider of 1, the target is 500
  // for the top and 500 + 40 + 1 - 300 = 241 for the bottom. Items near the start can come out
  // negative, hence the limit at 0.
  int target = alignTop ? position : position + height + locator->GetDividerSize() - extent;
  if (target < 0) target = 0;
  list->SetScrollPos(vertical, target, TRUE);
  return TRUE;
}

BOOL DeleteComboItemByText(SComboBox* combo, const SStringW& text) {
  if (!combo) return FALSE;
  for (int i = 0; i < combo->GetCount(); ++i) {
    // Returning right after the deletion also means the loop never goes on with indexes that have
    // shifted.
    if (combo->GetLBText(i, FALSE) == text) return combo->DeleteString(i);
  }
  return FALSE;
}

// Each window is registered once: a leaf in the loop, a child with children by the last line of
// its own recursive call. Windows without a container are passed over.
void RegisterDropTargetTree(SWindow* control, IDropTarget* target) {
  if (!control) return;
  for (SWindow* child = control->GetWindow(GSW_FIRSTCHILD); child; child = child->GetWindow(GSW_NEXTSIBLING)) {
    if (child->GetChildrenCount() == 0) {
      if (ISwndContainer* host = child->GetContainer()) host->RegisterDragDrop(child->GetSwnd(), target);
    } else {
      RegisterDropTargetTree(child, target);
    }
  }
  if (ISwndContainer* host = control->GetContainer()) host->RegisterDragDrop(control->GetSwnd(), target);
}

int ScaleByPercent(int value, int percent) {
  // floor rounds negative values properly, where a bare cast would cut towards zero: -7 at 125
  // percent is -8.75, plus 0.5 is -8.25, giving -9 and not -8. Halves go up: 15 at 150 percent
  // gives 23. Values beyond 2^24 may lose their low digits in float.
  const float scaled = std::floor(static_cast<float>(value) * static_cast<float>(percent) / 100.0f + 0.5f);
  return static_cast<int>(scaled);
}

BOOL RaiseWindowToTop(HWND hwnd) {
  if (::IsWindow(hwnd)) {
    BringWindowToFront(hwnd);
    ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  return TRUE;
}

void SetEditTextKeepSelection(SRichEdit* edit, const SStringW& text) {
  if (!edit) return;
  CHARRANGE selection{0, 0};
  // Read before the text is replaced, since SetWindowText does not keep the selection.
  edit->SSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  edit->SetWindowText(text.c_str());
  edit->SetToolTipText(text.c_str());
  if (!edit->IsFocused()) return;
  // A bare caret at the start, {0, 0}, becomes {0, 10} for a new text of ten characters.
  if (selection.cpMin == 0 && selection.cpMax == 0) selection.cpMax = text.GetLength();
  edit->SSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
}

// std::wstring::find must not be given a null pointer, so null counts as not found.
size_t FindInWString(const std::wstring& text, const wchar_t* what) { return what ? text.find(what, 0) : std::wstring::npos; }

}  // namespace SOUI
