#pragma once
// Parsing of attribute values: booleans, integers, colours, rectangles, points and the named
// references "@string/", "@color/" and "@dim/" of the current UI definition.

#include "soui/SColor.h"
#include "soui/SRect.h"
#include "soui/SString.h"

namespace SOUI {

// "0" and "false" (any case) are false; anything else, the empty text included, is true.
BOOL ParseBool(const SStringW& text);
// Decimal (with sign) or hexadecimal with "0x"; leading blanks skipped; 0 for no number.
int ParseInt(const SStringW& text);
float ParseFloat(const SStringW& text);
// "#RGB", "#RRGGBB", "#RRGGBBAA", "rgb(r,g,b)", "rgba(r,g,b,a)" (a as 0-255 or a fraction
// with a point), "@color/name". COLORREF 0xAABBGGRR; CR_INVALID when the text is no colour.
COLORREF ParseColor(const SStringW& text);
// Comma-separated integers; missing values are 0. A single value fills all four.
CRect ParseRect(const SStringW& text);
CPoint ParsePoint(const SStringW& text);
CSize ParseSize(const SStringW& text);

// The value a named reference stands for ("@string/title" -> its text; "@dim/gap" -> its
// size text); other texts come back as they are. Unknown names give an empty text.
SStringW ResolveNamedString(const SStringW& text);
SStringW ResolveNamedDim(const SStringW& text);

// Splits at sep, keeping empty parts.
int SplitString(const SStringW& text, wchar_t sep, SStringW* parts, int maxParts);

}  // namespace SOUI
