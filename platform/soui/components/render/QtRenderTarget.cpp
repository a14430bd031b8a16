// Clipping, text layout and bitmap drawing of the render target.
#include "QtRenderTarget.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace SOUI {
namespace qtrender {

// Combines the new shape with the top level and pushes the result, so each level is complete in
// itself and PopClip has nothing to recompute. path is null for region shapes; both kinds arrive
// in image coordinates.
HRESULT QtRenderTarget::PushClip(const QRegion& region, const QPainterPath* path, UINT mode) {
  ClipState next = m_clips.back();
  if (!path && !next.usePath) {
    switch (mode) {
      case RGN_AND: next.region &= region; break;
      case RGN_OR: next.region |= region; break;
      case RGN_XOR: next.region ^= region; break;
      case RGN_DIFF: next.region -= region; break;
      default: next.region = region; break;
    }
  } else {
    QPainterPath current = next.path;
    // The first path on a region level: the region becomes a path too, so that both operands have
    // the same type. Levels pushed on top of this one stay paths, even for rectangles.
    if (!next.usePath) {
      current = QPainterPath();
      current.addRegion(next.region);
    }
    QPainterPath other;
    if (path) other = *path;
    else other.addRegion(region);
    switch (mode) {
      case RGN_AND: next.path = current.intersected(other); break;
      case RGN_OR: next.path = current.united(other); break;
      case RGN_DIFF: next.path = current.subtracted(other); break;
      // QPainterPath has no xor operation, so this takes the union without the overlap.
      case RGN_XOR: next.path = current.united(other).subtracted(current.intersected(other)); break;
      default: next.path = other; break;
    }
    next.usePath = true;
  }
  m_clips.push_back(next);
  ApplyClip();
  return S_OK;
}

namespace {

const wchar_t kEllipsis[] = L"...";

// The longest start of text that fits width followed by "...", or "..." alone.
QString ElideEnd(const QString& text, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(text) <= width) return text;
  QString dots = QString::fromWCharArray(kEllipsis);
  int low = 0, high = static_cast<int>(text.size());
  while (low < high) {
    // Rounding up makes the loop end: with low 3 and high 4, mid is 4, while rounding down would
    // give 3 again and low would never move.
    int mid = (low + high + 1) / 2;
    if (fm.horizontalAdvance(text.left(mid) + dots) <= width) low = mid;
    else high = mid - 1;
  }
  return text.left(low) + dots;
}

}  // namespace

void QtRenderTarget::LayoutLines(const QString& text, const QFont& font, int width, UINT format,
                                 std::vector<QString>& lines) const {
  QFontMetrics fm(font);
  if (format & DT_SINGLELINE) {
    QString line = text;
    line.replace('\n', ' ').replace('\r', ' ');
    // Width 0 counts as a limit here and reduces a visible text to the dots; the multi-line branch
    // below takes 0 as no limit.
    if ((format & DT_END_ELLIPSIS) && width >= 0) line = ElideEnd(line, fm, width);
    lines.push_back(line);
    return;
  }
  // Empty paragraphs are kept, so two line breaks in a row give a blank line and an empty text
  // still gives one line.
  const QStringList paragraphs = text.split('\n');
  for (QString paragraph : paragraphs) {
    if (paragraph.endsWith('\r')) paragraph.chop(1);
    // A paragraph that measures within the width stays whole: the text layout's fractional
    // advances would otherwise break a text exactly as wide as its own measured width.
    if (!(format & DT_WORDBREAK) || width <= 0 || paragraph.isEmpty() || fm.horizontalAdvance(paragraph) <= width) {
      lines.push_back((format & DT_END_ELLIPSIS) && width > 0 ? ElideEnd(paragraph, fm, width) : paragraph);
      continue;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // Trimming drops the space at which the line was broken, which would otherwise shift centred
      // and right-aligned lines.
      lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
  }
}

HRESULT QtRenderTarget::DrawText(const wchar_t* text, int len, LPRECT rect, UINT format) {
  if (!rect) return E_INVALIDARG;
  QString s = ToQString(text, len);
  const QFont& font = m_font->ToQFont();
  QFontMetrics fm(font);
  CRect r(*rect);
  std::vector<QString> lines;
  LayoutLines(s, font, r.Width(), format, lines);
  int lineHeight = fm.height();
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  int height = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    // Only right and bottom change. With left and top at 10, two lines of height 15 and a widest
    // line of 80, they become 90 and 40.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return S_OK;
  }
  Prepare(QPen(ToQColor(m_textColor)), Qt::NoBrush);
  m_painter->setFont(font);
  bool noClip = (format & DT_NOCLIP) != 0;
  if (!noClip) {
    // Takes the rect without m_org, because PushClipRect adds the origin itself. The PopClip at
    // the end must match this push.
    PushClipRect(rect, RGN_AND);
  }
  int y = r.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r.top + (r.Height() - height) / 2;
    else if (format & DT_BOTTOM) y = r.bottom - height;
  }
  for (const QString& line : lines) {
    int w = fm.horizontalAdvance(line);
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (r.Width() - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    // drawText places the baseline, so the ascent is added to the top of the line.
    m_painter->drawText(QPoint(x + m_org.x, y + m_org.y + fm.ascent()), line);
    y += lineHeight;
  }
  if (!noClip) PopClip();
  return S_OK;
}

HRESULT QtRenderTarget::DrawBitmapEx(LPCRECT dst, IBitmap* bitmap, LPCRECT src, UINT mode, BYTE alpha) {
  auto* qb = dynamic_cast<QtBitmap*>(bitmap);
  if (!qb || !dst) return E_INVALIDARG;
  const QImage& image = qb->Image();
  CRect d(dst);
  CRect s = src ? CRect(src) : CRect(0, 0, image.width(), image.height());
  if (d.IsRectEmpty() || s.IsRectEmpty()) return S_OK;
  Prepare(Qt::NoPen, Qt::NoBrush, alpha);
  int filter = HIWORD(mode);
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, filter != kNone_FilterLevel);
  QRect target = ToQRect(d).translated(m_org.x, m_org.y);
  switch (LOWORD(mode)) {
    case EM_NULL: {
      // The source is drawn unscaled from the top left corner; the clip stops one larger than dst
      // from spilling over.
      PushClipRect(dst, RGN_AND);
      m_painter->drawImage(target.topLeft(), image, ToQRect(s));
      PopClip();
      break;
    }
    case EM_TILE: {
      QImage piece = image.copy(ToQRect(s));
      QBrush brush(piece);
      // A brush pattern starts at the image's origin, so this shift makes the first tile begin in
      // the target's corner.
      brush.setTransform(QTransform::fromTranslate(target.left(), target.top()));
      m_painter->fillRect(target, brush);
      break;
    }
    default:
      m_painter->drawImage(QRectF(target), image, QRectF(ToQRect(s)));
      break;
  }
  return S_OK;
}

HRESULT QtRenderTarget::DrawBitmap9Patch(LPCRECT dst, IBitmap* bitmap, LPCRECT src, LPCRECT margin, UINT mode,
                                         BYTE alpha) {
  if (!dst || !bitmap) return E_INVALIDARG;
  CRect d(dst), s = src ? CRect(src) : CRect(0, 0, bitmap->Size().cx, bitmap->Size().cy), m(margin);
  // Cut positions of the three columns and rows. With a source 30 wide, a destination 100 wide and
  // margins of 10, xs is 0, 10, 20, 30 and xd is 0, 10, 90, 100, so only the middle column is
  // widened.
  const int xs[4] = {s.left, s.left + m.left, s.right - m.right, s.right};
  const int ys[4] = {s.top, s.top + m.top, s.bottom - m.bottom, s.bottom};
  const int xd[4] = {d.left, d.left + m.left, d.right - m.right, d.right};
  const int yd[4] = {d.top, d.top + m.top, d.bottom - m.bottom, d.bottom};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      CRect sr(xs[col], ys[row], xs[col + 1], ys[row + 1]), dr(xd[col], yd[row], xd[col + 1], yd[row + 1]);
      // Corners have the same size on both sides, so stretching draws them 1:1; the edges and the
      // centre follow the caller's mode.
      bool corner = row != 1 && col != 1;
      DrawBitmapEx(dr, bitmap, sr, corner ? MAKELONG(EM_STRETCH, HIWORD(mode)) : mode, alpha);
    }
  return S_OK;
}

}  // namespace qtrender
}  // namespace SOUI
