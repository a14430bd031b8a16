// GDI+ graphics objects and texture brushes over QPainter.

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "gdiplus_internal.h"

namespace Gdiplus {

// Paints texture-filled ellipses, images and solid clears onto a bitmap through a QPainter that
// stays open on the bitmap's pixels for the life of the Graphics object. A texture brush holds its
// own tile, already laid out with mirror copies for the wrap mode, plus a transform that is
// applied only when something is filled. Constructors cannot return a status, so they record
// failure in the object and later calls check for it. The target image must outlive the Graphics
// that draws on it.
struct TextureBrush::Data {
  QImage texture;  // premultiplied, with the flip copies of the wrap mode laid out
  QSizeF tileSize;  // one copy of the image, before the transform
  QTransform transform;
};

// The target is non-null only while the painter is active on it, so the drawing methods test the
// target alone.
struct Graphics::Data {
  Image* target = nullptr;
  QPainter painter;
};

namespace {

// The tile Qt repeats: the image with its mirror copies beside and below it.
QImage TileFor(const QImage& image, WrapMode mode) {
  // Clamp counts as no flip and yields the plain image; FillEllipse does the clamping.
  const bool flipX = mode == WrapModeTileFlipX || mode == WrapModeTileFlipXY;
  const bool flipY = mode == WrapModeTileFlipY || mode == WrapModeTileFlipXY;
  if (!flipX && !flipY) return image;
  // A 10 x 6 image flipped in X gives a 20 x 6 tile, with the mirrored copy from x = 10, so
  // neighbouring copies meet at matching edges.
  QImage tile(image.width() * (flipX ? 2 : 1), image.height() * (flipY ? 2 : 1), QImage::Format_ARGB32_Premultiplied);
  tile.fill(0);
  QPainter p(&tile);
  // Source mode copies the pixels with their alpha instead of blending them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, image);
  if (flipX) p.drawImage(image.width(), 0, image.mirrored(true, false));
  if (flipY) p.drawImage(0, image.height(), image.mirrored(false, true));
  if (flipX && flipY) p.drawImage(image.width(), image.height(), image.mirrored(true, true));
  return tile;
}

}  // namespace

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : m_data(std::make_unique<Data>()), m_wrapMode(wrapMode) {
  if (!image || image->m_data->EnsurePixels() != Ok || wrapMode < WrapModeTile || wrapMode > WrapModeClamp) {
    m_lastStatus = InvalidParameter;
    return;
  }
  // The brush keeps its own copy, as GDI+ does: the image may change or go afterwards.
  const QImage source = image->m_data->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The size of one copy, not of the tile: SetWrapMode cuts the original out by it and clamping
  // limits the fill to it.
  m_data->tileSize = QSizeF(source.size());
  m_data->texture = TileFor(source, wrapMode);
}

TextureBrush::~TextureBrush() = default;

Status TextureBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  const QTransform scale = QTransform::fromScale(sx, sy);
  // In Qt's a * b, a is applied first. With a translation of 10 already set and a scale of 2, x =
  // 1 maps to 12 when prepended (1, 2, 12) and to 22 when appended (1, 11, 22).
  m_data->transform = order == MatrixOrderPrepend ? scale * m_data->transform : m_data->transform * scale;
  return Ok;
}

Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  const QTransform move = QTransform::fromTranslate(dx, dy);
  // Order works as in ScaleTransform: prepending moves the point before the existing transform
  // acts on it.
  m_data->transform = order == MatrixOrderPrepend ? move * m_data->transform : m_data->transform * move;
  return Ok;
}

Status TextureBrush::ResetTransform() {
  m_data->transform = QTransform();
  return Ok;
}

Status TextureBrush::SetWrapMode(WrapMode wrapMode) {
  if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return m_lastStatus = InvalidParameter;
  // The texture is null when the constructor failed, so there is no first copy to rebuild from.
  if (m_data->texture.isNull()) return m_lastStatus = InvalidParameter;
  // Rebuild the tile from its first copy (top-left), which every mode keeps unflipped.
  const QImage source = m_data->texture.copy(0, 0, int(m_data->tileSize.width()), int(m_data->tileSize.height()));
  m_data->texture = TileFor(source, wrapMode);
  m_wrapMode = wrapMode;
  return Ok;
}

// Decodes the image if needed, since a pending one has no pixels to paint on, and refuses one that
// is locked. On failure the object still exists, with no target.
Graphics::Graphics(Image* image) : m_data(std::make_unique<Data>()) {
  if (!image || image->m_data->EnsurePixels() != Ok) {
    m_lastStatus = InvalidParameter;
    return;
  }
  if (image->m_data->locked) {
    m_lastStatus = ObjectBusy;
    return;
  }
  m_data->target = image;
  if (!m_data->painter.begin(&image->m_data->image)) {
    m_lastStatus = GenericError;
    m_data->target = nullptr;
    return;
  }
  m_data->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

Graphics::~Graphics() {
  if (m_data->painter.isActive()) m_data->painter.end();
}

// The caller owns the result. It is not null when setup fails, so the status has to be checked
// instead.
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

// Records the error for later queries and returns it, so callers can fail in one statement.
// Successful calls leave the recorded status alone.
Status Graphics::Fail(Status status) {
  m_lastStatus = status;
  return status;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return Fail(InvalidParameter);
  if (!m_data->target) return Fail(InvalidParameter);
  m_smoothing = mode;
  const bool antialias = mode == SmoothingModeHighQuality || mode == SmoothingModeAntiAlias || mode == SmoothingModeAntiAlias8x8;
  m_data->painter.setRenderHint(QPainter::Antialiasing, antialias);
  return Ok;
}

Status Graphics::Clear(const Color& color) {
  if (!m_data->target) return Fail(InvalidParameter);
  QPainter& p = m_data->painter;
  // Clear must reach the whole bitmap whatever the painter's transform and clip are, so both are
  // switched off and restored afterwards.
  p.save();
  // Replaces the pixels rather than blending, so clearing to a transparent colour really erases.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.resetTransform();
  p.setClipping(false);
  const QRgb argb = color.GetValue();
  p.fillRect(QRect(QPoint(0, 0), p.device() ? QSize(p.device()->width(), p.device()->height()) : QSize()),
             QColor::fromRgba(argb));
  p.restore();
  return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (!m_data->target || !brush) return Fail(InvalidParameter);
  // Texture brushes are the only kind supported; another brush gets NotImplemented.
  const auto* texture = dynamic_cast<const TextureBrush*>(brush);
  if (!texture) return Fail(NotImplemented);
  if (texture->GetLastStatus() != Ok) return Fail(InvalidParameter);
  QPainterPath path;
  path.addEllipse(QRectF(x, y, width, height));
  const TextureBrush::Data& b = *texture->m_data;
  if (texture->GetWrapMode() == WrapModeClamp) {
    // Qt always tiles a texture: clamp by painting only where the one copy lies.
    QPainterPath copy;
    // The rectangle goes through the brush transform, so the limit follows a scaled or moved
    // texture.
    copy.addPolygon(b.transform.map(QPolygonF(QRectF(QPointF(0, 0), b.tileSize))));
    copy.closeSubpath();
    path = path.intersected(copy);
  }
  QBrush qbrush(b.texture);
  qbrush.setTransform(b.transform);
  m_data->painter.fillPath(path, qbrush);
  return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height) {
  // The casts select the REAL overload; with plain INT arguments this would call itself without
  // end.
  return FillEllipse(brush, REAL(x), REAL(y), REAL(width), REAL(height));
}

Status Graphics::FillEllipse(const Brush* brush, const Rect& rect) {
  return FillEllipse(brush, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image) return Fail(InvalidParameter);
  return DrawImage(image, x, y, INT(image->GetWidth()), INT(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (!m_data->target || !image) return Fail(InvalidParameter);
  // The source may still be waiting for its first decode.
  if (const Status s = image->m_data->EnsurePixels(); s != Ok) return Fail(s);
  // Drawing a bitmap onto itself reads a copy.
  const QImage source = image == m_data->target ? image->m_data->image.copy() : image->m_data->image;
  m_data->painter.drawImage(QRect(x, y, width, height), source);
  return Ok;
}

}  // namespace Gdiplus
