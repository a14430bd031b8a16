/*
 * Turns attribute text into numbers, flags, colours and geometry, and looks up "@string/", "@dim/"
 * and "@color/" references in the current UiDef. SplitString cuts the comma lists for ParseRect,
 * ParsePoint and the rgb()/rgba() forms, and the pieces then go through ParseInt or ParseFloat.
 * NamedRef recognises a reference and yields the key for the lookup. ParseColor reports failure as
 * CR_INVALID, while the number parsers have no error result and give 0 when they find no digits.
 */
#include "soui/SAttrUtil.h"

#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "soui/SUiDef.h"

namespace SOUI {
namespace {

int HexDigit(wchar_t ch) {
  if (ch >= L'0' && ch <= L'9') return ch - L'0';
  if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
  if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
  return -1;
}

bool ParseHexColor(const SStringW& hex, COLORREF& out) {
  int n = hex.GetLength();
  int digits[8];
  for (int i = 0; i < n; ++i) {
    digits[i] = HexDigit(hex[i]);
    if (digits[i] < 0) return false;
  }
  if (n == 3) {
    // Times 17 doubles a hex digit: F is 15 * 17 = 255 and 8 is 136 (0x88), so "#F80" equals
    // "#FF8800".
    out = RGBA(digits[0] * 17, digits[1] * 17, digits[2] * 17, 0xFF);
    return true;
  }
  if (n == 6 || n == 8) {
    int r = digits[0] * 16 + digits[1], g = digits[2] * 16 + digits[3], b = digits[4] * 16 + digits[5];
    // Alpha is the last pair, and six digits mean opaque.
    int a = n == 8 ? digits[6] * 16 + digits[7] : 0xFF;
    out = RGBA(r, g, b, a);
    return true;
  }
  return false;
}

// Clamps first, then rounds to the nearest: 127.5 gives 128, -3 gives 0.
int Clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5); }

bool ParseFunctionColor(const SStringW& text, bool withAlpha, COLORREF& out) {
  int open = text.Find(L'(');
  int close = text.ReverseFind(L')');
  if (open < 0 || close < open) return false;
  SStringW parts[4];
  int n = SplitString(text.Mid(open + 1, close - open - 1), L',', parts, 4);
  if (n != (withAlpha ? 4 : 3)) return false;
  int rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = Clamp255(ParseFloat(parts[i]));
  int a = 0xFF;
  if (withAlpha) {
    double alpha = ParseFloat(parts[3]);
    // The point decides the scale of alpha: "0.5" is 127.5, rounded to 128, while "128" is taken
    // as it is. So "1.0" is opaque but "1" is nearly transparent.
    a = parts[3].Find(L'.') >= 0 ? Clamp255(alpha * 255) : Clamp255(alpha);
  }
  out = RGBA(rgb[0], rgb[1], rgb[2], a);
  return true;
}

// An empty result means no such prefix or nothing after it; callers treat both as "not a
// reference".
SStringW NamedRef(const SStringW& text, const wchar_t* prefix) {
  int len = static_cast<int>(std::wcslen(prefix));
  if (text.Left(len).CompareNoCase(prefix) != 0) return SStringW();
  return text.Mid(len);
}

}  // namespace

BOOL ParseBool(const SStringW& input) {
  SStringW text = input;
  text.Trim();
  // Everything except "0" and "false" (in any case) counts as true, even an empty string.
  return !(text == L"0" || text.CompareNoCase(L"false") == 0);
}

int ParseInt(const SStringW& input) {
  SStringW text = input;
  text.TrimLeft();
  // The unsigned read takes all 32 bits, so "0xFFFFFFFF" becomes -1. The decimal read stops at the
  // first character that is no digit: "12px" is 12.
  if (text.Left(2).CompareNoCase(L"0x") == 0)
    return static_cast<int>(std::wcstoul(text.c_str() + 2, nullptr, 16));
  return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

float ParseFloat(const SStringW& text) {
  // Attribute numbers are written with a point, whatever the user's locale.
  SStringA utf8 = S_CW2A(text);
  const char* s = utf8.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  double value = 0;
  while (*s >= '0' && *s <= '9') value = value * 10 + (*s++ - '0');
  // For "1.25" this adds 2 * 0.1 and then 5 * 0.01 to 1. An exponent is not read: "1e3" gives 1.
  if (*s == '.') {
    double unit = 0.1;
    for (++s; *s >= '0' && *s <= '9'; ++s, unit /= 10) value += (*s - '0') * unit;
  }
  return static_cast<float>(negative ? -value : value);
}

COLORREF ParseColor(const SStringW& input) {
  SStringW text = input;
  text.Trim();
  if (text.IsEmpty()) return CR_INVALID;
  SStringW named = NamedRef(text, L"@color/");
  if (!named.IsEmpty()) {
    SUiDefInfo* uidef = GetCurrentUiDef();
    SStringW value;
    if (!uidef || !uidef->NamedColors().Get(named, value)) return CR_INVALID;
    if (!NamedRef(value, L"@color/").IsEmpty()) return CR_INVALID;  // no chains, no loops
    return ParseColor(value);
  }
  COLORREF cr = CR_INVALID;
  if (text[0] == L'#') {
    if (ParseHexColor(text.Mid(1), cr)) return cr;
    return CR_INVALID;
  }
  if (text.Left(5).CompareNoCase(L"rgba(") == 0) return ParseFunctionColor(text, true, cr) ? cr : CR_INVALID;
  if (text.Left(4).CompareNoCase(L"rgb(") == 0) return ParseFunctionColor(text, false, cr) ? cr : CR_INVALID;
  return CR_INVALID;
}

// Empty pieces count: "1,,3" fills three parts. Pieces beyond maxParts are dropped, not joined to
// the last one.
int SplitString(const SStringW& text, wchar_t sep, SStringW* parts, int maxParts) {
  if (text.IsEmpty()) return 0;
  int count = 0, start = 0;
  while (count < maxParts) {
    int pos = text.Find(sep, start);
    SStringW part = pos < 0 ? text.Mid(start) : text.Mid(start, pos - start);
    part.Trim();
    parts[count++] = part;
    if (pos < 0) break;
    start = pos + 1;
  }
  return count;
}

CRect ParseRect(const SStringW& text) {
  SStringW parts[4];
  int n = SplitString(text, L',', parts, 4);
  int v[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) v[i] = ParseInt(parts[i]);
  // A single value serves all four sides: "5" gives 5,5,5,5. With two or three values the rest
  // stay 0.
  if (n == 1) v[1] = v[2] = v[3] = v[0];
  return CRect(v[0], v[1], v[2], v[3]);
}

CPoint ParsePoint(const SStringW& text) {
  SStringW parts[2];
  int n = SplitString(text, L',', parts, 2);
  int x = n > 0 ? ParseInt(parts[0]) : 0;
  // A lone value is used for both axes, so "7" gives (7, 7).
  int y = n > 1 ? ParseInt(parts[1]) : x;
  return CPoint(x, y);
}

CSize ParseSize(const SStringW& text) {
  CPoint pt = ParsePoint(text);
  return CSize(pt.x, pt.y);
}

SStringW ResolveNamedString(const SStringW& text) {
  SStringW named = NamedRef(text, L"@string/");
  // Plain text comes back unchanged; a reference gives an empty string when there is no current
  // UiDef.
  if (named.IsEmpty()) return text;
  SStringW value;
  SUiDefInfo* uidef = GetCurrentUiDef();
  if (uidef) uidef->NamedStrings().Get(named, value);
  return value;
}

SStringW ResolveNamedDim(const SStringW& text) {
  SStringW named = NamedRef(text, L"@dim/");
  if (named.IsEmpty()) return text;
  SStringW value;
  SUiDefInfo* uidef = GetCurrentUiDef();
  if (uidef) uidef->NamedDims().Get(named, value);
  return value;
}

}  // namespace SOUI
