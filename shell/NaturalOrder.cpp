/*
 * Walks two names in step, comparing digit runs as numbers and other characters in lower case,
 * until something differs.
 */
#include "shell/NaturalOrder.h"

#include <cwctype>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Compares the digit runs starting at i and j by value (any length, leading zeros ignored)
// and moves both past them; -1, 0 or 1.
int CompareDigitRun(const std::wstring& a, size_t& i, const std::wstring& b, size_t& j) {
  while (i < a.size() && a[i] == L'0' && i + 1 < a.size() && IsDigit(a[i + 1])) ++i;
  while (j < b.size() && b[j] == L'0' && j + 1 < b.size() && IsDigit(b[j + 1])) ++j;
  // The last digit is never skipped as a zero, so "000" and "0" both end up as "0".
  const size_t startA = i, startB = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  const size_t lengthA = i - startA, lengthB = j - startB;
  // Without leading zeros the longer run is larger, so no conversion can overflow.
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  const int order = a.compare(startA, lengthA, b, startB, lengthB);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

bool NaturalNameLess(const std::wstring& a, const std::wstring& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const int order = CompareDigitRun(a, i, b, j);
      if (order != 0) return order < 0;
      // Both indexes have moved past at least one digit, so the loop advances.
      continue;
    }
    const wint_t left = std::towlower(static_cast<wint_t>(a[i]));
    const wint_t right = std::towlower(static_cast<wint_t>(b[j]));
    if (left != right) return left < right;
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  // Separates names like "a01" and "a1", so just identical names count as equal.
  return a < b;
}
