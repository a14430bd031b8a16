#pragma once
// Conversions between the toolkit's value types and Qt's, shared by the render objects.
#include <QColor>
#include <QRect>
#include <QString>

#include <cwchar>

#include "soui/SComponents.h"

namespace SOUI {
namespace qtrender {

inline QString ToQString(const wchar_t* text, int len) {
  if (!text) return QString();
  if (len < 0) len = static_cast<int>(std::wcslen(text));
  return QString::fromWCharArray(text, len);
}

inline QColor ToQColor(COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr), GetAValue(cr)); }

inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace qtrender
}  // namespace SOUI
