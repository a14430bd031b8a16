#pragma once
// Layout sizes with units. A bare number takes the process default unit (px unless the
// program sets another); dp, dip and sp scale with the window scale, px does not.
// -1 (wrap content) and -2 (match parent) are markers, never scaled.

#include "soui/SString.h"

namespace SOUI {

class SLayoutSize {
 public:
  enum Unit { px = 0, dp = 1, dip = 2, sp = 3 };
  static constexpr float kWrapContent = -1.0f;
  static constexpr float kMatchParent = -2.0f;

  SLayoutSize() = default;
  explicit SLayoutSize(float value, Unit unit = defUnit()) : fSize(value), unit(unit) {}

  static void setDefUnit(Unit unit);
  static Unit defUnit();

  // "12", "12dp", "1.5sp", "-1", "wrap_content", "match_parent", "full". False (and this
  // unchanged) when the text is no size.
  bool parseString(const SStringW& text);
  static SLayoutSize fromString(const SStringW& text);
  SStringW toString() const;

  // floor(value * scale / 100 + 0.5) for the scaling units; markers pass through.
  int toPixelSize(int scale) const;

  bool isWrapContent() const { return fSize == kWrapContent; }
  bool isMatchParent() const { return fSize == kMatchParent; }
  bool isSpecifiedSize() const { return fSize >= 0; }
  bool isZero() const { return fSize == 0; }
  void setWrapContent() { fSize = kWrapContent; unit = px; }
  void setMatchParent() { fSize = kMatchParent; unit = px; }
  void setSize(float value, Unit u) { fSize = value; unit = u; }
  bool operator==(const SLayoutSize& other) const = default;

  float fSize = 0.0f;
  Unit unit = px;
};

// The toolkit scales in steps of 25 % from 100 to 300: the largest step not above percent.
int NormalizeScale(int percent);

// Four sizes ("l,t,r,b"; one value for all four; two for horizontal and vertical).
struct SLayoutRect {
  SLayoutSize left, top, right, bottom;
  bool parseString(const SStringW& text);
  RECT toPixelRect(int scale) const;
};

}  // namespace SOUI
