#pragma once
// Measuring texts with a control's font and shortening them to a width in pixels, plus small
// helpers for controls and windows. Three shortened forms:
//   end:       as much of the start as fits, then "..."
//   middle:    the start and the end with "..." between them
//   file name: the start of the name, then "... ", then the extension (from a dot on)
// Every function returns a new text; the input is never changed. Each call that needs a
// render target makes its own (of no size, prepared with the control's font and colour).
// A rectangle that is all zero means the control's client rectangle less its padding.

#include <string>

#include "soui/IRender.h"
#include "soui/SWnd.h"
#include "win/ole.h"

namespace SOUI {

class SComboBox;
class SListView;
class SRichEdit;

// Calculate mode (DT_CALCRECT in {0, 0, 10000, 10000}, alignment bits cleared) through the
// control's own text drawing. {0, 0} for an empty text, no control or no render target.
SIZE MeasureWindowText(SWindow* control, const SStringW& text);
// The same on the caller's (prepared) render target.
SIZE MeasureWindowTextOnTarget(IRenderTarget* rt, SWindow* control, const SStringW& text);
// Calculate mode through the render target's own drawing with format.
SIZE MeasureTargetText(IRenderTarget* rt, UINT format, const SStringW& text);

// End form: a whole text must measure less than the width to stay; a shortened one may
// measure exactly the width. Empty when not even "..." fits.
SStringW EllipsizeEnd(SWindow* control, const SStringW& text, const CRect& rect);
SStringW EllipsizeEndToWindow(SWindow* control, const SStringW& text);  // client width, no padding
SStringW EllipsizeEndToWidth(IRenderTarget* rt, int width, const SStringW& text);
// Middle form; empty when "..." alone is wider than the width.
SStringW EllipsizeMiddle(const SStringW& text, SWindow* control, const CRect& rect);
// File-name forms: a text at most the width stays. EllipsizeFileName keeps the text from the
// last dot, the other two from the first; without a dot they take the end form.
SStringW EllipsizeFileName(SWindow* control, const SStringW& text, const CRect& rect);
// Client less padding, less 72 px for the row's other content.
SStringW EllipsizeFileNameToWindow(SWindow* control, const SStringW& text);
SStringW EllipsizeFileNameToWidth(int width, SwndStyle& style, const SStringW& text);
// "/home/me/.../photo.heic": the head of the path, "..." and the last component, fitted to
// the client width less padding; the last component alone is end-shortened when needed.
SStringW CompactPathToWindow(SWindow* control, const SStringW& path);

// Moves rect inside bounds keeping its size; FALSE (nothing changed) when it cannot fit.
BOOL ClampRectInto(RECT* rect, const RECT* bounds);
// Scrolls the list so that the item is wholly visible (below a multi-column header).
BOOL EnsureItemVisible(SListView* list, int index, BOOL vertical, BOOL alignTop);
// Deletes the first item whose display text equals text (case-sensitive).
BOOL DeleteComboItemByText(SComboBox* combo, const SStringW& text);
// Registers target for the control and every descendant, children before their parent.
void RegisterDropTargetTree(SWindow* control, IDropTarget* target);
// floor(value * percent / 100 + 0.5) in single precision.
int ScaleByPercent(int value, int percent);
// Brings the window to the front and to the top of the z-order; always TRUE.
BOOL RaiseWindowToTop(HWND hwnd);
// Replaces the edit's text (and tooltip) keeping its selection while it has the focus; a
// selection of nothing at the start becomes the whole new text.
void SetEditTextKeepSelection(SRichEdit* edit, const SStringW& text);
size_t FindInWString(const std::wstring& text, const wchar_t* what);

}  // namespace SOUI
