/*
 * Parses layout sizes and turns them into pixels. A size is a number with a unit or one of two
 * special values, wrap content and match parent, which live in the same number field. Conversion
 * hands the special values through unchanged, so layout code can recognise them after scaling.
 */
#include "soui/SLayoutSize.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "soui/SAttrUtil.h"

namespace SOUI {
namespace {

// The default applies at parse time, so changing it does not alter sizes parsed before.
SLayoutSize::Unit g_defUnit = SLayoutSize::px;

struct UnitName {
  const wchar_t* name;
  SLayoutSize::Unit unit;
};
// The entries must stay in the order of the Unit values, because toString uses the unit as an
// index.
constexpr UnitName kUnits[] = {{L"px", SLayoutSize::px}, {L"dp", SLayoutSize::dp},
                               {L"dip", SLayoutSize::dip}, {L"sp", SLayoutSize::sp}};

}  // namespace

void SLayoutSize::setDefUnit(Unit unit) { g_defUnit = unit; }
SLayoutSize::Unit SLayoutSize::defUnit() { return g_defUnit; }

bool SLayoutSize::parseString(const SStringW& input) {
  SStringW text = input;
  text.Trim();
  if (text.IsEmpty()) return false;
  if (text.CompareNoCase(L"wrap_content") == 0 || text.CompareNoCase(L"wrap") == 0) {
    setWrapContent();
    return true;
  }
  if (text.CompareNoCase(L"match_parent") == 0 || text.CompareNoCase(L"full") == 0) {
    setMatchParent();
    return true;
  }
  wchar_t* end = nullptr;
  // The parser stops at the first character that is not part of the number: "12.5 dp" gives 12.5
  // and leaves the unit.
  double value = std::wcstod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  SStringW suffix(end);
  suffix.Trim();
  Unit u = g_defUnit;
  if (!suffix.IsEmpty()) {
    bool known = false;
    for (const UnitName& entry : kUnits) {
      if (suffix.CompareNoCase(entry.name) == 0) {
        u = entry.unit;
        known = true;
      }
    }
    // Nothing has been stored yet, so a failed parse leaves the old size in place.
    if (!known) return false;
  }
  fSize = static_cast<float>(value);
  // A typed number equal to a special value counts as that value and drops its unit.
  unit = (fSize == kWrapContent || fSize == kMatchParent) ? px : u;
  return true;
}

SLayoutSize SLayoutSize::fromString(const SStringW& text) {
  SLayoutSize size;
  size.parseString(text);
  return size;
}

SStringW SLayoutSize::toString() const {
  SStringW out;
  out.Format(L"%g%s", static_cast<double>(fSize), kUnits[unit].name);
  return out;
}

int SLayoutSize::toPixelSize(int scale) const {
  if (isWrapContent() || isMatchParent()) return static_cast<int>(fSize);
  if (unit == px) return static_cast<int>(std::floor(fSize + 0.5f));
  // Adding 0.5 before the floor rounds to the nearest pixel: 10 dp at scale 125 is 12.5 and gives
  // 13. Sizes in px take the same rounding but ignore the scale.
  return static_cast<int>(std::floor(static_cast<double>(fSize) * scale / 100.0 + 0.5));
}

int NormalizeScale(int percent) {
  if (percent < 125) return 100;
  if (percent >= 300) return 300;
  // Integer division rounds down to a step of 25: 140 gives 125 and 299 gives 275.
  return percent / 25 * 25;
}

// One value sets all sides, two set horizontal then vertical, and more run left, top, right,
// bottom. A part that cannot be parsed becomes a default size without failing the whole.
bool SLayoutRect::parseString(const SStringW& text) {
  SStringW parts[4];
  int n = SplitString(text, L',', parts, 4);
  if (n <= 0) return false;
  SLayoutSize v[4];
  for (int i = 0; i < n; ++i) v[i] = SLayoutSize::fromString(ResolveNamedDim(parts[i]));
  if (n == 1) {
    left = top = right = bottom = v[0];
  } else if (n == 2) {
    left = right = v[0];
    top = bottom = v[1];
  } else {
    left = v[0];
    top = v[1];
    right = v[2];
    bottom = n > 3 ? v[3] : SLayoutSize();
  }
  return true;
}

RECT SLayoutRect::toPixelRect(int scale) const {
  return RECT{left.toPixelSize(scale), top.toPixelSize(scale), right.toPixelSize(scale),
              bottom.toPixelSize(scale)};
}

}  // namespace SOUI
