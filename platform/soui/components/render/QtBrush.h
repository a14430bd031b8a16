#pragma once
// A brush: a solid colour or a bitmap pattern.
#include <QBrush>
#include <QImage>

#include "QtRenderConvert.h"
#include "RenderObjBase.h"

namespace SOUI {
namespace qtrender {

class QtBrush : public RenderObjBase<IBrush> {
 public:
  QtBrush(IRenderFactory* f, COLORREF cr) : RenderObjBase(f), m_brush(ToQColor(cr)) {}
  QtBrush(IRenderFactory* f, const QImage& image) : RenderObjBase(f), m_brush(image) {}
  OBJTYPE ObjectType() const override { return OT_BRUSH; }
  const QBrush& ToQBrush() const { return m_brush; }

 private:
  QBrush m_brush;
};

}  // namespace qtrender
}  // namespace SOUI
