/*
 * Keeps a pen's style, colour and width as plain values and builds a new QPen on each conversion,
 * so a colour set later shows in the next drawing.
 */
#pragma once
// A pen: style, colour and width, turned into a QPen when drawing.
#include <QPen>

#include "QtRenderConvert.h"
#include "RenderObjBase.h"

namespace SOUI {
namespace qtrender {

class QtPen : public RenderObjBase<IPen> {
 public:
  QtPen(IRenderFactory* f, int style, COLORREF cr, int width) : RenderObjBase(f), m_style(style), m_cr(cr), m_width(width) {}
  OBJTYPE ObjectType() const override { return OT_PEN; }
  int GetWidth() const override { return m_width; }
  int GetStyle() const override { return m_style; }
  COLORREF GetColor() const override { return m_cr; }
  void SetColor(COLORREF cr) override { m_cr = cr; }
  QPen ToQPen() const {
    if (m_style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(ToQColor(m_cr));
    // Widths below 1 become 1, so a pen made with width 0 still gives a one-pixel line.
    pen.setWidth(m_width < 1 ? 1 : m_width);
    if (m_style == PS_DASH) pen.setStyle(Qt::DashLine);
    else if (m_style == PS_DOT) pen.setStyle(Qt::DotLine);
    else if (m_style == PS_DASHDOT) pen.setStyle(Qt::DashDotLine);
    pen.setJoinStyle(Qt::MiterJoin);
    // Flat caps end a line at its last point; QPen's default square cap would add half a pen
    // width.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
  }

 private:
  int m_style;
  COLORREF m_cr;
  int m_width;
};

}  // namespace qtrender
}  // namespace SOUI
