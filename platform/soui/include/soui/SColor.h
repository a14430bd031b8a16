#pragma once
// Colours. The toolkit keeps an alpha value in the top byte of a COLORREF (0 = transparent);
// RGB, GetRValue, GetGValue and GetBValue come from win/types.h.

#include "win/types.h"

#define RGBA(r, g, b, a) ((COLORREF)(RGB(r, g, b) | (((DWORD)(BYTE)(a)) << 24)))
#define GetAValue(rgba) ((BYTE)(((DWORD)(rgba)) >> 24))
// "No colour": an attribute that was not given.
#define CR_INVALID 0x00FFFFFF

namespace SOUI {

struct SColor {
  BYTE r = 0;
  BYTE g = 0;
  BYTE b = 0;
  BYTE a = 0;

  SColor() = default;
  SColor(BYTE red, BYTE green, BYTE blue, BYTE alpha = 0xFF) : r(red), g(green), b(blue), a(alpha) {}
  // Takes the alpha from the top byte.
  explicit SColor(COLORREF rgba)
      : r(GetRValue(rgba)), g(GetGValue(rgba)), b(GetBValue(rgba)), a(GetAValue(rgba)) {}
  // The same colour with the given alpha.
  SColor(COLORREF rgb, BYTE alpha) : r(GetRValue(rgb)), g(GetGValue(rgb)), b(GetBValue(rgb)), a(alpha) {}

  COLORREF toCOLORREF() const { return RGBA(r, g, b, a); }
  // Without the alpha, as the Windows calls take it.
  COLORREF toRGB() const { return RGB(r, g, b); }
  bool operator==(const SColor& other) const = default;
};

}  // namespace SOUI
