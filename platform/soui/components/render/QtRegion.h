/*
 * Collects rectangles into one area by set operations and answers hit tests on it; a render target
 * can take the result as a clip.
 */
#pragma once
// A region of rectangles over QRegion.
#include <QRegion>

#include "QtRenderConvert.h"
#include "RenderObjBase.h"

namespace SOUI {
namespace qtrender {

class QtRegion : public RenderObjBase<IRegion> {
 public:
  using RenderObjBase::RenderObjBase;
  OBJTYPE ObjectType() const override { return OT_RGN; }
  void CombineRect(LPCRECT rect, int mode) override {
    QRegion r(ToQRect(*rect));
    switch (mode) {
      case RGN_AND: m_region &= r; break;
      case RGN_OR: m_region |= r; break;
      case RGN_XOR: m_region ^= r; break;
      case RGN_DIFF: m_region -= r; break;
      // Modes other than the four above replace the region with the rectangle.
      default: m_region = r; break;
    }
  }
  BOOL PtInRegion(POINT pt) const override { return m_region.contains(QPoint(pt.x, pt.y)); }
  BOOL RectInRegion(LPCRECT rect) const override { return m_region.intersects(ToQRect(*rect)); }
  void GetRgnBox(LPRECT box) const override {
    // QRect::right() is inclusive, so the open right edge is left plus width: a region from 0 to
    // 10 gives 10, where right() is 9.
    QRect b = m_region.boundingRect();
    *box = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  }
  BOOL IsEmpty() const override { return m_region.isEmpty(); }
  void Offset(POINT pt) override { m_region.translate(pt.x, pt.y); }
  void Clear() override { m_region = QRegion(); }
  const QRegion& ToQRegion() const { return m_region; }

 private:
  QRegion m_region;
};

}  // namespace qtrender
}  // namespace SOUI
