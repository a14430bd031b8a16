/*
 * Draws shapes, text and bitmaps into an image it owns, through one QPainter that stays open from
 * one Resize to the next. Callers give logical coordinates, and the drawing and clip calls add
 * m_org to reach image pixels. A drawing call usually runs Prepare to set pen, brush, smoothing
 * and opacity, then paints under the clip on top of m_clips. Clip pushes go through PushClip,
 * which stores a full new level and hands it to the painter by ApplyClip. The selected pen, brush
 * and font are kept apart from the painter and read by the calls that use them.
 */
#pragma once
// A render target: a QPainter on its own premultiplied image, with a clip stack.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <memory>
#include <vector>

#include "QtBitmap.h"
#include "QtBrush.h"
#include "QtFont.h"
#include "QtPen.h"
#include "QtRegion.h"
#include "QtRenderConvert.h"
#include "QtRenderFactory.h"
#include "soui/SAutoRefPtr.h"

namespace SOUI {
namespace qtrender {

// One clip level: a region while every push was rectangular, else a path.
struct ClipState {
  // Tells which of the two shapes counts: when true, region is only a leftover from the last
  // rectangular level.
  bool usePath = false;
  QRegion region;
  QPainterPath path;
};

// After construction m_clips holds at least one level. Its back() is read without a check, so a
// change here must keep that true.
class QtRenderTarget : public TObjRefImpl<IRenderTarget> {
 public:
  QtRenderTarget(QtRenderFactory* factory, int width, int height) : m_factory(factory) {
    // The bitmap points at m_image instead of copying it, so GetBitmap shows what has been drawn
    // and is usable only while this target lives.
    m_bitmap.Attach(new QtBitmap(factory, &m_image));
    m_defFont.Attach(new QtFont(factory, SFontDesc{SStringW(L""), 12}));
    m_defPen.Attach(new QtPen(factory, PS_SOLID, RGBA(0, 0, 0, 0xFF), 1));
    m_defBrush.Attach(new QtBrush(factory, RGBA(0, 0, 0, 0xFF)));
    m_font = m_defFont;
    m_pen = m_defPen;
    m_brush = m_defBrush;
    Resize(SIZE{width, height});
  }
  ~QtRenderTarget() override { m_painter.reset(); }

  IRenderFactory* GetRenderFactory() const override { return m_factory; }
  // There is nothing to open or close here, since the painter is already active.
  HRESULT BeginDraw() override { return S_OK; }
  HRESULT EndDraw() override { return S_OK; }
  HRESULT Resize(SIZE size) override {
    // The painter must end before its image is replaced.
    m_painter.reset();
    // QPainter cannot start on a null image, so each side is at least 1 pixel, while m_size keeps
    // the 0: a size of 0 by 50 has an image of 1 by 50.
    int w = size.cx > 0 ? size.cx : 1, h = size.cy > 0 ? size.cy : 1;
    m_size = CSize(size.cx > 0 ? size.cx : 0, size.cy > 0 ? size.cy : 0);
    m_image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_clips.clear();
    ClipState all;
    // The bottom level covers the whole image; PopClip and RestoreClip both leave it in place.
    all.region = QRegion(0, 0, w, h);
    m_clips.push_back(all);
    ApplyClip();
    return S_OK;
  }
  CSize GetSize() const override { return m_size; }

  HRESULT CreatePen(int style, COLORREF cr, int width, IPen** pen) override {
    *pen = new QtPen(m_factory, style, cr, width);
    return S_OK;
  }
  HRESULT CreateSolidColorBrush(COLORREF cr, IBrush** brush) override {
    *brush = new QtBrush(m_factory, cr);
    return S_OK;
  }
  HRESULT CreateBitmapBrush(IBitmap* bitmap, IBrush** brush) override {
    auto* qb = dynamic_cast<QtBitmap*>(bitmap);
    // Rejects a null bitmap as well as one of another implementation.
    if (!qb) return E_INVALIDARG;
    *brush = new QtBrush(m_factory, qb->Image());
    return S_OK;
  }
  HRESULT SelectObject(IRenderObj* obj, IRenderObj** old) override {
    if (!obj) return E_INVALIDARG;
    IRenderObj* previous = nullptr;
    // The object's own type tag chooses the slot; other types, such as a bitmap, are refused and
    // leave the selection as it was.
    switch (obj->ObjectType()) {
      case OT_PEN: previous = m_pen; m_pen = dynamic_cast<QtPen*>(obj); break;
      case OT_BRUSH: previous = m_brush; m_brush = dynamic_cast<QtBrush*>(obj); break;
      case OT_FONT: previous = m_font; m_font = dynamic_cast<QtFont*>(obj); break;
      default: return E_INVALIDARG;
    }
    // The previous object may lose its last reference in the assignment: hand it out first.
    if (old) {
      *old = previous;
      if (previous) previous->AddRef();
    }
    return S_OK;
  }
  HRESULT SelectDefaultObject(OBJTYPE type, IRenderObj** old) override {
    switch (type) {
      case OT_PEN: return SelectObject(m_defPen, old);
      case OT_BRUSH: return SelectObject(m_defBrush, old);
      case OT_FONT: return SelectObject(m_defFont, old);
      default: return E_INVALIDARG;
    }
  }
  IRenderObj* GetCurrentObject(OBJTYPE type) override {
    switch (type) {
      case OT_PEN: return m_pen;
      case OT_BRUSH: return m_brush;
      case OT_FONT: return m_font;
      case OT_BITMAP: return m_bitmap;
      default: return nullptr;
    }
  }

  HRESULT PushClipRect(LPCRECT rect, UINT mode) override {
    // The origin is added once, at the push, so a later change of m_org does not move clips
    // already on the stack.
    QRect r = ToQRect(*rect).translated(m_org.x, m_org.y);
    return PushClip(QRegion(r), nullptr, mode);
  }
  HRESULT PushClipRoundRect(LPCRECT rect, POINT radius, UINT mode) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)), radius.x, radius.y);
    return PushClip(QRegion(), &path, mode);
  }
  HRESULT PushClipEllipse(LPCRECT rect, UINT mode) override {
    QPainterPath path;
    path.addEllipse(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)));
    return PushClip(QRegion(), &path, mode);
  }
  HRESULT PushClipRegion(IRegion* region, UINT mode) override {
    auto* qr = dynamic_cast<QtRegion*>(region);
    if (!qr) return E_INVALIDARG;
    return PushClip(qr->ToQRegion().translated(m_org.x, m_org.y), nullptr, mode);
  }
  HRESULT PopClip() override {
    // The bottom level cannot be removed, so an unmatched PopClip returns E_FAIL.
    if (m_clips.size() <= 1) return E_FAIL;
    m_clips.pop_back();
    ApplyClip();
    return S_OK;
  }
  HRESULT GetClipBox(LPRECT box) override {
    const ClipState& top = m_clips.back();
    // A path's bounds may be fractional; toAlignedRect rounds them outwards, so 10.2 to 19.6
    // becomes 10 to 20.
    QRect b = top.usePath ? top.path.boundingRect().toAlignedRect() : top.region.boundingRect();
    b.translate(-m_org.x, -m_org.y);
    *box = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return S_OK;
  }
  // The state is just the stack depth. Saved at 2 and then pushed up to 5, RestoreClip(2) drops
  // the three upper levels, so one call can undo several pushes.
  HRESULT SaveClip(int* state) override {
    if (state) *state = static_cast<int>(m_clips.size());
    return S_OK;
  }
  HRESULT RestoreClip(int state) override {
    // A state below 1 still keeps the bottom level, and a state deeper than the stack removes
    // nothing.
    size_t keep = state < 1 ? 1 : static_cast<size_t>(state);
    if (keep < m_clips.size()) m_clips.resize(keep);
    ApplyClip();
    return S_OK;
  }

  HRESULT OffsetViewportOrg(int dx, int dy, LPPOINT old) override {
    if (old) *old = m_org;
    m_org.x += dx;
    m_org.y += dy;
    return S_OK;
  }
  HRESULT GetViewportOrg(LPPOINT org) override {
    *org = m_org;
    return S_OK;
  }
  HRESULT SetViewportOrg(POINT org) override {
    m_org = org;
    return S_OK;
  }

  COLORREF GetTextColor() override { return m_textColor; }
  COLORREF SetTextColor(COLORREF cr) override {
    COLORREF old = m_textColor;
    m_textColor = cr;
    return old;
  }

  HRESULT DrawText(const wchar_t* text, int len, LPRECT rect, UINT format) override;
  // Measures the text as a single line without wrapping. The height is the font's, so an empty
  // text has width 0 but full height.
  HRESULT MeasureText(const wchar_t* text, int len, SIZE* size) override {
    QFontMetrics fm(m_font->ToQFont());
    QString s = ToQString(text, len);
    size->cx = fm.horizontalAdvance(s);
    size->cy = fm.height();
    return S_OK;
  }
  HRESULT TextOut(int x, int y, const wchar_t* text, int len) override {
    QFontMetrics fm(m_font->ToQFont());
    m_painter->setFont(m_font->ToQFont());
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(QPoint(x + m_org.x, y + m_org.y + fm.ascent()), ToQString(text, len));
    return S_OK;
  }

  HRESULT DrawRectangle(LPCRECT rect) override {
    QPen pen = m_pen->ToQPen();
    Prepare(pen, Qt::NoBrush);
    // With a pen width of 4 the outline moves in by 2 on each side, so the stroke covers the outer
    // 4 pixels of the rectangle.
    int w = pen.width();
    // A pen of width w inside the rectangle, as GDI draws it.
    QRectF r = QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    m_painter->drawRect(r);
    return S_OK;
  }
  HRESULT FillRectangle(LPCRECT rect) override {
    // Without a pen drawRect fills exactly the rectangle; a pen would add its outline.
    Prepare(Qt::NoPen, m_brush->ToQBrush());
    m_painter->drawRect(ToQRect(*rect).translated(m_org.x, m_org.y));
    return S_OK;
  }
  HRESULT DrawRoundRect(LPCRECT rect, POINT radius) override {
    QPen pen = m_pen->ToQPen();
    Prepare(pen, Qt::NoBrush);
    // Prepare has just turned smoothing off, so this has to come after it.
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    int w = pen.width();
    QRectF r = QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    m_painter->drawRoundedRect(r, radius.x, radius.y);
    return S_OK;
  }
  HRESULT FillRoundRect(LPCRECT rect, POINT radius) override {
    Prepare(Qt::NoPen, m_brush->ToQBrush());
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->drawRoundedRect(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)), radius.x, radius.y);
    return S_OK;
  }
  HRESULT DrawEllipse(LPCRECT rect) override {
    Prepare(m_pen->ToQPen(), Qt::NoBrush);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->drawEllipse(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)).adjusted(0.5, 0.5, -0.5, -0.5));
    return S_OK;
  }
  HRESULT FillEllipse(LPCRECT rect) override {
    Prepare(Qt::NoPen, m_brush->ToQBrush());
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->drawEllipse(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)));
    return S_OK;
  }
  HRESULT DrawLines(const POINT* points, size_t count) override {
    // A single point makes no line, and that counts as success.
    if (count < 2) return S_OK;
    Prepare(m_pen->ToQPen(), Qt::NoBrush);
    std::vector<QPointF> pts;
    // Pixel centres, so that a one-pixel pen covers exactly one row or column.
    for (size_t i = 0; i < count; ++i) pts.emplace_back(points[i].x + m_org.x + 0.5, points[i].y + m_org.y + 0.5);
    m_painter->drawPolyline(pts.data(), static_cast<int>(pts.size()));
    return S_OK;
  }
  HRESULT FillSolidRect(LPCRECT rect, COLORREF cr) override {
    // fillRect takes its colour directly, so Prepare is needed here for the opacity, not for the
    // pen or brush.
    Prepare(Qt::NoPen, Qt::NoBrush);
    m_painter->fillRect(ToQRect(*rect).translated(m_org.x, m_org.y), ToQColor(cr));
    return S_OK;
  }
  HRESULT FillSolidRoundRect(LPCRECT rect, POINT radius, COLORREF cr) override {
    Prepare(Qt::NoPen, QBrush(ToQColor(cr)));
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->drawRoundedRect(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)), radius.x, radius.y);
    return S_OK;
  }
  HRESULT ClearRect(LPCRECT rect, COLORREF cr) override {
    Prepare(Qt::NoPen, Qt::NoBrush);
    // Source mode overwrites the pixels, alpha included, so a transparent colour really clears.
    // Prepare does not set the mode, so it must be put back below.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(ToQRect(*rect).translated(m_org.x, m_org.y), ToQColor(cr));
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return S_OK;
  }

  HRESULT DrawBitmap(LPCRECT dst, IBitmap* bitmap, int xSrc, int ySrc, BYTE alpha) override {
    CRect d(dst);
    // The source gets the destination's size, so the copy is 1:1.
    CRect src(xSrc, ySrc, xSrc + d.Width(), ySrc + d.Height());
    return DrawBitmapEx(dst, bitmap, src, MAKELONG(EM_NULL, 0), alpha);
  }
  HRESULT DrawBitmapEx(LPCRECT dst, IBitmap* bitmap, LPCRECT src, UINT mode, BYTE alpha) override;
  HRESULT DrawBitmap9Patch(LPCRECT dst, IBitmap* bitmap, LPCRECT src, LPCRECT margin, UINT mode, BYTE alpha) override;
  HRESULT DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT flags) override {
    IRenderFactory::IconReader reader = nullptr;
    if (m_factory) reader = m_factory->GetIconReader();
    if (!reader) return E_FAIL;
    SAutoRefPtr<IBitmap> image;
    image.Attach(new QtBitmap(m_factory));
    if (!reader(icon, image)) return E_INVALIDARG;
    CSize size = image->Size();
    // A cx or cy of 0 or less takes the icon's own size on that axis.
    CRect d(x, y, x + (cx > 0 ? cx : size.cx), y + (cy > 0 ? cy : size.cy));
    CRect s(0, 0, size.cx, size.cy);
    return DrawBitmapEx(d, image, s, MAKELONG(EM_STRETCH, kHigh_FilterLevel), 0xFF);
  }
  HRESULT BitBlt(LPCRECT dst, IRenderTarget* src, int xSrc, int ySrc) override {
    auto* other = dynamic_cast<QtRenderTarget*>(src);
    if (!other) return E_INVALIDARG;
    CRect d(dst);
    Prepare(Qt::NoPen, Qt::NoBrush);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    // xSrc and ySrc are logical positions in the other target, so that target's own origin is
    // added to them.
    m_painter->drawImage(ToQRect(d).translated(m_org.x, m_org.y), other->m_image,
                         QRect(xSrc + other->m_org.x, ySrc + other->m_org.y, d.Width(), d.Height()));
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return S_OK;
  }
  HRESULT AlphaBlend(LPCRECT dst, IRenderTarget* src, LPCRECT rcSrc, BYTE alpha) override {
    auto* other = dynamic_cast<QtRenderTarget*>(src);
    if (!other) return E_INVALIDARG;
    Prepare(Qt::NoPen, Qt::NoBrush, alpha);
    m_painter->drawImage(QRectF(ToQRect(*dst).translated(m_org.x, m_org.y)), other->m_image,
                         QRectF(ToQRect(*rcSrc).translated(other->m_org.x, other->m_org.y)));
    return S_OK;
  }

  IBitmap* GetBitmap() override { return m_bitmap; }
  BYTE SetGlobalAlpha(BYTE alpha) override {
    BYTE old = m_globalAlpha;
    m_globalAlpha = alpha;
    return old;
  }

 private:
  HRESULT PushClip(const QRegion& region, const QPainterPath* path, UINT mode);
  // The painter knows only the top level, which replaces its former clip, so this must follow each
  // change of m_clips.
  void ApplyClip() {
    const ClipState& top = m_clips.back();
    if (top.usePath) m_painter->setClipPath(top.path);
    else m_painter->setClipRegion(top.region);
  }
  void Prepare(const QPen& pen, const QBrush& brush, BYTE alpha = 0xFF) {
    m_painter->setPen(pen);
    m_painter->setBrush(brush);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    // Both alphas multiply: 128 and 128 give an opacity of about 0.25.
    m_painter->setOpacity(alpha / 255.0 * m_globalAlpha / 255.0);
  }
  // Text layout shared by drawing and measuring.
  void LayoutLines(const QString& text, const QFont& font, int width, UINT format, std::vector<QString>& lines) const;

  // A bare pointer, so the factory must outlive the target.
  QtRenderFactory* m_factory;
  QImage m_image;
  // Declared after m_image and so destroyed before it, as a painter must be.
  std::unique_ptr<QPainter> m_painter;
  CSize m_size;
  SAutoRefPtr<QtBitmap> m_bitmap;
  SAutoRefPtr<QtFont> m_defFont, m_font;
  SAutoRefPtr<QtPen> m_defPen, m_pen;
  SAutoRefPtr<QtBrush> m_defBrush, m_brush;
  std::vector<ClipState> m_clips;
  POINT m_org{0, 0};
  COLORREF m_textColor = RGBA(0, 0, 0, 0xFF);
  BYTE m_globalAlpha = 0xFF;
};

}  // namespace qtrender
}  // namespace SOUI
