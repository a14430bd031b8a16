#pragma once
// Text measuring and shortening with a control's font, for the list and combo rows.
// Kept apart (namespace fit) until the library's shared text helpers take its place.

#include "soui/SWnd.h"

namespace SOUI::fit {

// The text's size drawn by the control in calculate mode; {0, 0} for an empty text.
SIZE MeasureWindowText(SWindow* wnd, const SStringW& text);
// As much of the start as fits in the width, then "..."; a whole text must measure less
// than the width. rc all zero: the client rectangle less the padding.
SStringW EllipsizeEnd(SWindow* wnd, const SStringW& text, const CRect& rc);
// The start and the end with "..." between them.
SStringW EllipsizeMiddle(const SStringW& text, SWindow* wnd, const CRect& rc);

}  // namespace SOUI::fit
