/*
 * Paints the flat look's rounded boxes, line icons, badges and stars with QPainter. Icons are
 * described on a 16 x 16 grid, and DrawIcon maps that grid into the box it is given, so one set of
 * coordinates serves all sizes. The badges fill a disc and then call DrawIcon for the white mark
 * on it. The painting functions offered to other files put the painter's state back before they
 * return, so calls can follow one another in any order.
 */
#include "Drawing.h"

#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace gen {

// Multiplies the alpha the colour already has instead of replacing it: 0.4 on an opaque colour
// gives 0.4, on a half-clear one 0.2. Keep alpha within 0 to 1.
QColor WithAlpha(QColor c, double alpha) {
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}

// Takes an int because frame numbers are passed straight in. Values outside the State range fall
// to the normal accent, so strips with more than four frames must reduce the number first.
QColor AccentFor(int state) {
  switch (state) {
    case Hover: return kAccentHover;
    case Pushed: return kAccentPushed;
    case Disabled: return WithAlpha(kAccent, 0.4);
    default: return kAccent;
  }
}

void FillRound(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& frame) {
  p.save();
  // The default QColor() is invalid and means no frame. A fully transparent colour is valid, so it
  // would take this branch and shrink the fill as well.
  if (frame.isValid()) {
    p.setPen(QPen(frame, 1.0));
    p.setBrush(fill);
    // A 1-unit pen is centred on its path. Inset by half a unit, a 20-wide box has its path from
    // 0.5 to 19.5 and the stroke covers 0 to 1 and 19 to 20, inside the box.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
  }
  p.restore();
}

namespace {

// Icons are drawn on a 16 x 16 grid and mapped into the box.
void MapTo16(QPainter& p, const QRectF& box) {
  // The shorter side decides, so icons keep their proportions and sit centred. A 16 x 12 box gives
  // side 12: the grid starts at x = 2 and is scaled by 0.75.
  const double side = std::min(box.width(), box.height());
  p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  p.scale(side / 16.0, side / 16.0);
}

// Draws two strokes back from the tip, each 0.6 radians (about 34 degrees) off the pointing
// direction. Angles are in degrees with y growing downwards, so -90 points up: tip (8, 3.5) with
// length 4 gives ends near (10.3, 6.8) and (5.7, 6.8).
void Arrowhead(QPainter& p, QPointF tip, double angleDeg, double len) {
  const double a = angleDeg * M_PI / 180.0;
  const QPointF back1(tip.x() - len * std::cos(a - 0.6), tip.y() - len * std::sin(a - 0.6));
  const QPointF back2(tip.x() - len * std::cos(a + 0.6), tip.y() - len * std::sin(a + 0.6));
  p.drawLine(tip, back1);
  p.drawLine(tip, back2);
}

}  // namespace

void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour) {
  if (icon == Icon::None) return;
  p.save();
  MapTo16(p, box);
  // The pen is set in grid units and scales with the box: 1.5 at 16 pixels becomes 4.125 at 44.
  QPen pen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case Icon::Close:
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case Icon::Minimize: p.drawLine(QPointF(3.5, 8.5), QPointF(12.5, 8.5)); break;
    case Icon::Maximize: p.drawRect(QRectF(3.75, 3.75, 8.5, 8.5)); break;
    case Icon::Restore:
      p.drawRect(QRectF(3.75, 5.75, 6.5, 6.5));
      p.drawPolyline(QPolygonF({QPointF(5.75, 5.75), QPointF(5.75, 3.75), QPointF(12.25, 3.75),
                                QPointF(12.25, 10.25), QPointF(10.25, 10.25)}));
      break;
    case Icon::Menu:
      for (double y : {4.5, 8.0, 11.5}) p.drawLine(QPointF(3, y), QPointF(13, y));
      break;
    case Icon::Web:
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      p.drawEllipse(QRectF(5.5, 2.5, 5, 11));
      p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
      break;
    case Icon::Customer:
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
      // this is the upper half. The arc three lines down starts at six o'clock and covers the
      // lower right quarter.
      p.drawArc(QRectF(3, 2.5, 10, 10), 0, 180 * 16);
      p.drawRoundedRect(QRectF(2.5, 7.5, 2.5, 4), 1, 1);
      p.drawRoundedRect(QRectF(11, 7.5, 2.5, 4), 1, 1);
      p.drawArc(QRectF(6, 8, 6.5, 5.5), 270 * 16, 90 * 16);
      break;
    case Icon::Update:
      p.drawLine(QPointF(8, 12), QPointF(8, 3.5));
      Arrowhead(p, QPointF(8, 3.5), -90, 4);
      p.drawLine(QPointF(3.5, 13.25), QPointF(12.5, 13.25));
      break;
    case Icon::Refresh:
    case Icon::Retry:
      // Starts at 60 degrees and spans 280, leaving an 80 degree gap on the right. The 60 degree
      // point of this circle is about (10.5, 3.67), which is where the arrowhead's tip goes.
      p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
      Arrowhead(p, QPointF(10.5, 3.7), -20, 3.2);
      break;
    case Icon::Trash:
      p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
      p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 2.75));
      p.drawLine(QPointF(6.5, 2.75), QPointF(9.5, 2.75));
      p.drawLine(QPointF(9.5, 2.75), QPointF(9.5, 4.5));
      p.drawPolyline(QPolygonF({QPointF(4.5, 4.5), QPointF(5.25, 13.25), QPointF(10.75, 13.25), QPointF(11.5, 4.5)}));
      break;
    case Icon::Folder:
      p.drawPolygon(QPolygonF({QPointF(2.5, 4), QPointF(6.5, 4), QPointF(8, 5.5), QPointF(13.5, 5.5),
                               QPointF(13.5, 12.5), QPointF(2.5, 12.5)}));
      break;
    case Icon::Plus:
      p.drawLine(QPointF(8, 3), QPointF(8, 13));
      p.drawLine(QPointF(3, 8), QPointF(13, 8));
      break;
    case Icon::Minus: p.drawLine(QPointF(4, 8), QPointF(12, 8)); break;
    case Icon::Play:
      // Solid icons replace the empty brush set above; the pen still outlines them, which rounds
      // the corners.
      p.setBrush(colour);
      p.drawPolygon(QPolygonF({QPointF(5.5, 3.5), QPointF(12, 8), QPointF(5.5, 12.5)}));
      break;
    case Icon::Stop:
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(4.5, 4.5, 7, 7), 1, 1);
      break;
    case Icon::ChevronDown: p.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)})); break;
    case Icon::ChevronUp: p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(8, 6), QPointF(12, 10)})); break;
    case Icon::ChevronLeft: p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(6, 8), QPointF(10, 12)})); break;
    case Icon::ChevronRight: p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)})); break;
    case Icon::Search:
      p.drawEllipse(QRectF(3, 3, 8, 8));
      p.drawLine(QPointF(10, 10), QPointF(13, 13));
      break;
    case Icon::Tick: p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)})); break;
    case Icon::Image:
      p.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 1.5, 1.5);
      p.drawPolyline(QPolygonF({QPointF(2.75, 11), QPointF(6, 7.5), QPointF(9, 10.5), QPointF(10.5, 9), QPointF(13.25, 11.5)}));
      p.drawEllipse(QRectF(9.5, 5.25, 1.75, 1.75));
      break;
    case Icon::Info:
    case Icon::Warning:
    case Icon::Question:
      // The three signs share the ring; the inner test picks the mark. A single point becomes a
      // round dot as wide as the pen, thanks to the round cap.
      p.drawEllipse(QRectF(2, 2, 12, 12));
      if (icon == Icon::Info) {
        p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
        p.drawPoint(QPointF(8, 5));
      } else if (icon == Icon::Warning) {
        p.drawLine(QPointF(8, 4.5), QPointF(8, 8.5));
        p.drawPoint(QPointF(8, 11));
      } else {
        QPainterPath q;
        q.moveTo(6, 6.5);
        q.cubicTo(6, 4, 10.5, 4, 10.25, 6.5);
        q.cubicTo(10, 8, 8, 8, 8, 9.5);
        p.drawPath(q);
        p.drawPoint(QPointF(8, 11.5));
      }
      break;
    case Icon::None: break;
  }
  p.restore();
}

void DrawSuccessBadge(QPainter& p, const QRectF& box) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kSuccess);
  p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
  // The tick is inset by a fifth on each side: in a 48 box that is 9.6, leaving 28.8 for the icon.
  DrawIcon(p, Icon::Tick, box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2), Qt::white);
}

void DrawFailBadge(QPainter& p, const QRectF& box) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kError);
  p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
  DrawIcon(p, Icon::Close, box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22), Qt::white);
}

void DrawStar(QPainter& p, const QRectF& box, const QColor& fill) {
  QPolygonF star;
  const QPointF c = box.center();
  const double outer = std::min(box.width(), box.height()) / 2 - 0.5;
  const double inner = outer * 0.45;
  // Ten corners 36 degrees apart, starting at the top and alternating outer and inner radius. In a
  // 24 box the radii are 11.5 and 5.175; the half unit taken off keeps the points inside the box.
  for (int i = 0; i < 10; ++i) {
    const double r = (i % 2) ? inner : outer;
    const double a = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
  }
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPolygon(star);
  p.restore();
}

}  // namespace gen
