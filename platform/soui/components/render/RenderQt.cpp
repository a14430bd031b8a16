// The render factory over QPainter and QImage (premultiplied ARGB).
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextLayout>

#include <cwchar>
#include <memory>
#include <vector>

#include "soui/SAutoRefPtr.h"
#include "soui/SComponents.h"

namespace SOUI {
namespace {

// Takes counted and zero-terminated text alike: a negative len means the length is measured here.
// Null text returns before len is looked at, so wcslen is not called on null.
QString ToQString(const wchar_t* text, int len) {
  if (!text) return QString();
  if (len < 0) len = static_cast<int>(std::wcslen(text));
  return QString::fromWCharArray(text, len);
}

// The alpha byte is passed on as well, so a colour value whose alpha byte is 0 is fully
// transparent.
QColor ToQColor(COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr), GetAValue(cr)); }

// RECT has open right and bottom edges while QRect takes a size, hence the subtraction: 10, 20,
// 110, 70 becomes a QRect at 10, 20 of 100 by 50. Its right() is then 109, so code going back to
// RECT has to use left plus width.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

class QtRenderFactory;

// Common base of the pen, bitmap, brush, font and region. It stores the factory as a bare pointer
// without taking a reference, so the factory must live longer than the objects made with it.
template <class I>
class RenderObjBase : public TObjRefImpl<I> {
 public:
  explicit RenderObjBase(IRenderFactory* factory) : m_factory(factory) {}
  IRenderFactory* GetRenderFactory() const override { return m_factory; }

 private:
  IRenderFactory* m_factory;
};

// Holds only the toolkit's values. No QPen is cached, so SetColor on a pen that is already
// selected takes effect at the next outline drawn with it.
class QtPen : public RenderObjBase<IPen> {
 public:
  QtPen(IRenderFactory* f, int style, COLORREF cr, int width) : RenderObjBase(f), m_style(style), m_cr(cr), m_width(width) {}
  OBJTYPE ObjectType() const override { return OT_PEN; }
  int GetWidth() const override { return m_width; }
  int GetStyle() const override { return m_style; }
  COLORREF GetColor() const override { return m_cr; }
  void SetColor(COLORREF cr) override { m_cr = cr; }
  QPen ToQPen() const {
    // A null pen draws no outline at all, so width and colour do not matter and the rest is
    // skipped.
    if (m_style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(ToQColor(m_cr));
    // QPen treats width 0 as a special cosmetic pen; raising it to 1 gives an ordinary one-pixel
    // pen instead.
    pen.setWidth(m_width < 1 ? 1 : m_width);
    // Styles other than these three keep the solid line that QPen starts with.
    if (m_style == PS_DASH) pen.setStyle(Qt::DashLine);
    else if (m_style == PS_DOT) pen.setStyle(Qt::DotLine);
    else if (m_style == PS_DASHDOT) pen.setStyle(Qt::DashDotLine);
    // Mitred joins keep the corners of a rectangle's outline square, where QPen's default bevel
    // would cut them off. Flat caps keep the ends of lines and dashes from growing by half a pen
    // width.
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
  }

 private:
  int m_style;
  COLORREF m_cr;
  int m_width;
};

// A picture in premultiplied ARGB, held either in its own m_image or in an image that belongs to a
// render target. Its methods reach the pixels through Image(), so they work the same for both
// kinds.
class QtBitmap : public RenderObjBase<IBitmap> {
 public:
  // With external set, the bitmap is a view of that image and does not own it: the image must
  // outlive the bitmap.
  explicit QtBitmap(IRenderFactory* f, QImage* external = nullptr) : RenderObjBase(f), m_external(external) {}
  OBJTYPE ObjectType() const override { return OT_BITMAP; }
  HRESULT Init(int width, int height, const void* bits) override {
    // Negative sizes are refused before the old picture is touched.
    if (width < 0 || height < 0) return E_INVALIDARG;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // One memcpy is enough because rows of 4-byte pixels have no padding: 10 by 4 pixels are 160
    // bytes in a row. bits must hold at least that many, already premultiplied, since nothing is
    // converted here. Null bits give a transparent picture.
    if (bits) std::memcpy(image.bits(), bits, static_cast<size_t>(width) * height * 4);
    else image.fill(Qt::transparent);
    Image() = image;
    return S_OK;
  }
  HRESULT Init2(IImgX* imgx, int frame) override;
  HRESULT LoadFromFile(const wchar_t* path) override {
    // A file that cannot be read or decoded leaves a null image, which SetDecoded turns into
    // E_FAIL.
    QImage image(QString::fromWCharArray(path));
    return SetDecoded(image);
  }
  HRESULT LoadFromMemory(const BYTE* data, size_t size) override;
  UINT Width() const override { return static_cast<UINT>(Image().width()); }
  UINT Height() const override { return static_cast<UINT>(Image().height()); }
  CSize Size() const override { return CSize(Image().width(), Image().height()); }
  const void* GetPixelBits() const override { return Image().constBits(); }
  // bits() gives this image its own copy of the pixels first if they are shared, so writing does
  // not change other QImage copies. The writes go straight into the picture, which is why
  // unlocking has nothing to do.
  void* LockPixelBits() override { return Image().bits(); }
  void UnlockPixelBits(void*) override {}

  // Chooses the storage in one place. Code that used m_image directly would miss the pixels of a
  // render target's bitmap.
  const QImage& Image() const { return m_external ? *m_external : m_image; }
  QImage& Image() { return m_external ? *m_external : m_image; }
  HRESULT SetDecoded(const QImage& image) {
    // Tested before the assignment, so a failed load keeps the previous picture.
    if (image.isNull()) return E_FAIL;
    // Decoders may return other pixel layouts; the conversion keeps the rule that stored pixels
    // are 4 bytes wide and premultiplied, on which Init and users of the raw pointer rely.
    Image() = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return S_OK;
  }

 private:
  QImage m_image;
  QImage* m_external;  // a render target's own image
};

// Wraps a finished QBrush, either one colour or an image used as a repeating texture. It has no
// setter, so another colour needs another brush.
class QtBrush : public RenderObjBase<IBrush> {
 public:
  QtBrush(IRenderFactory* f, COLORREF cr) : RenderObjBase(f), m_brush(ToQColor(cr)) {}
  QtBrush(IRenderFactory* f, const QImage& image) : RenderObjBase(f), m_brush(image) {}
  OBJTYPE ObjectType() const override { return OT_BRUSH; }
  const QBrush& ToQBrush() const { return m_brush; }

 private:
  QBrush m_brush;
};

// Installed families, looked up once.
QString MapFamily(const QString& face) {
  // Filled on the first call and kept for the whole run, so families installed later are not seen.
  // Qt's font database needs the application object to exist by then.
  static const QStringList installed = QFontDatabase::families();
  auto has = [&](const QString& name) { return installed.contains(name, Qt::CaseInsensitive); };
  // The layouts' Chinese UI family is a Windows font: take an installed CJK family instead.
  if (face == QString::fromWCharArray(L"微软雅黑") || face.compare("Microsoft YaHei", Qt::CaseInsensitive) == 0 ||
      face == QString::fromWCharArray(L"宋体") || face.isEmpty()) {
    // Tried in this order, and the first installed family wins.
    for (const char* candidate : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"})
      if (has(candidate)) return candidate;
    // None of the candidates is installed, so Qt's own default family is used.
    return QFont().defaultFamily();
  }
  // Other names pass through unchecked; if such a family is missing, Qt substitutes one when the
  // font is used.
  return face;
}

// Keeps the request and the resulting QFont side by side. GetDesc returns what was asked for,
// while FamilyName and TextSize report the QFont's values after mapping and defaults, so the two
// can differ.
class QtFont : public RenderObjBase<IFont> {
 public:
  QtFont(IRenderFactory* f, const SFontDesc& desc) : RenderObjBase(f), m_desc(desc) {
    m_font.setFamily(MapFamily(QString::fromWCharArray(desc.face.c_str(), desc.face.GetLength())));
    // The size is in pixels, not points, and a size of 0 or less becomes 12, because QFont does
    // not accept such pixel sizes.
    m_font.setPixelSize(desc.size > 0 ? desc.size : 12);
    // Weights collapse to two steps: 600 and above is bold, the rest normal, so 500 gives normal
    // and 700 gives bold.
    m_font.setWeight(static_cast<QFont::Weight>(desc.weight >= 600 ? QFont::Bold : QFont::Normal));
    m_font.setItalic(desc.italic);
    m_font.setUnderline(desc.underline);
    m_font.setStrikeOut(desc.strike);
    // Hinting affects glyph shapes and can affect advances, so changing this may alter measured
    // widths and with them the line breaks.
    m_font.setHintingPreference(QFont::PreferNoHinting);
  }
  OBJTYPE ObjectType() const override { return OT_FONT; }
  const SFontDesc& GetDesc() const override { return m_desc; }
  SStringW FamilyName() const override { return SStringW(m_font.family().toStdWString()); }
  int TextSize() const override { return m_font.pixelSize(); }
  BOOL IsBold() const override { return m_font.bold(); }
  BOOL IsItalic() const override { return m_font.italic(); }
  BOOL IsUnderline() const override { return m_font.underline(); }
  BOOL IsStrikeOut() const override { return m_font.strikeOut(); }
  const QFont& ToQFont() const { return m_font; }

 private:
  SFontDesc m_desc;
  QFont m_font;
};

// A set of pixels built up from rectangles. It starts empty, so a first RGN_AND leaves it empty;
// RGN_OR or a replacing mode is what fills it.
class QtRegion : public RenderObjBase<IRegion> {
 public:
  using RenderObjBase::RenderObjBase;
  OBJTYPE ObjectType() const override { return OT_RGN; }
  void CombineRect(LPCRECT rect, int mode) override {
    QRegion r(ToQRect(*rect));
    // Each mode uses the present region as the left operand. RGN_DIFF therefore cuts the rectangle
    // out: 0 to 10 without 5 to 10 leaves 0 to 5.
    switch (mode) {
      case RGN_AND: m_region &= r; break;
      case RGN_OR: m_region |= r; break;
      case RGN_XOR: m_region ^= r; break;
      case RGN_DIFF: m_region -= r; break;
      default: m_region = r; break;
    }
  }
  // Right and bottom edges are outside: a region made from 0, 0, 10, 10 contains the point 9, 9
  // but not 10, 10.
  BOOL PtInRegion(POINT pt) const override { return m_region.contains(QPoint(pt.x, pt.y)); }
  // Any overlap is enough; the rectangle need not lie fully inside.
  BOOL RectInRegion(LPCRECT rect) const override { return m_region.intersects(ToQRect(*rect)); }
  void GetRgnBox(LPRECT box) const override {
    // The edges are computed from the size because QRect::right() and bottom() are one less than
    // the RECT edges. An empty region gives an empty box.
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

// Creates the objects and carries the two helpers they look up later: bitmaps ask it for the
// decoder factory, render targets for the icon reader. Both helpers can be replaced at run time,
// and the next load or icon drawing uses the new one.
class QtRenderFactory : public TObjRefImpl<IRenderFactory> {
 public:
  IImgDecoderFactory* GetImgDecoderFactory() override { return m_decoder; }
  void SetImgDecoderFactory(IImgDecoderFactory* factory) override { m_decoder = factory; }
  BOOL CreateRenderTarget(IRenderTarget** target, int width, int height) override;
  BOOL CreateFont(IFont** font, const SFontDesc& desc) override {
    *font = new QtFont(this, desc);
    return TRUE;
  }
  BOOL CreateBitmap(IBitmap** bitmap) override {
    *bitmap = new QtBitmap(this);
    return TRUE;
  }
  BOOL CreateRegion(IRegion** region) override {
    *region = new QtRegion(this);
    return TRUE;
  }
  void SetIconReader(IconReader reader) override { m_iconReader = reader; }
  IconReader GetIconReader() const { return m_iconReader; }

 private:
  SAutoRefPtr<IImgDecoderFactory> m_decoder;
  IconReader m_iconReader = nullptr;
};

// Tries the installed decoder first and Qt's own image readers second. It is defined below
// QtRenderFactory because it calls that class's methods and needs its full definition.
HRESULT QtBitmap::LoadFromMemory(const BYTE* data, size_t size) {
  // The cast is unchecked, so a QtBitmap must be created with a QtRenderFactory or with null.
  auto* factory = static_cast<QtRenderFactory*>(GetRenderFactory());
  if (factory && factory->GetImgDecoderFactory()) {
    SAutoRefPtr<IImgX> imgx;
    // Once the decoder accepts the data, its first frame decides the result, and a failure in
    // Init2 is returned as it is. Qt is tried only when the decoder cannot be created or loads
    // nothing.
    if (factory->GetImgDecoderFactory()->CreateImgX(&imgx) && imgx->LoadFromMemory(data, size) > 0)
      return Init2(imgx, 0);
  }
  QImage image;
  image.loadFromData(data, static_cast<int>(size));
  return SetDecoded(image);
}

// Copies one decoded frame into this bitmap by way of Init, so the frame's pixels must already
// have the layout Init expects.
HRESULT QtBitmap::Init2(IImgX* imgx, int frame) {
  if (!imgx) return E_INVALIDARG;
  IImgFrame* f = imgx->GetFrame(static_cast<UINT>(frame));
  UINT w = 0, h = 0;
  // Covers a missing frame and one that cannot tell its size; the old picture stays in both cases.
  if (!f || !f->GetSize(&w, &h)) return E_FAIL;
  return Init(static_cast<int>(w), static_cast<int>(h), f->GetPixels());
}

// One clip level: a region while every push was rectangular, else a path.
struct ClipState {
  // Decides which of the next two fields is valid. A copied level keeps the old region after it
  // has turned into a path, and that region must then not be read.
  bool usePath = false;
  QRegion region;
  QPainterPath path;
};

// Paints into m_image with a long-lived QPainter. Positions from the caller are logical; the
// offset m_org is added in each call rather than set as a painter transform, so new drawing code
// has to add it too. The painter's pen, brush, smoothing and opacity carry over from call to call,
// which is why drawing code starts with Prepare. The clip in force is the last entry of m_clips,
// kept in image coordinates.
class QtRenderTarget : public TObjRefImpl<IRenderTarget> {
 public:
  QtRenderTarget(QtRenderFactory* factory, int width, int height) : m_factory(factory) {
    // Makes m_image reachable as an IBitmap without a copy. The address stays right across Resize,
    // which assigns a new image to the same member.
    m_bitmap.Attach(new QtBitmap(factory, &m_image));
    m_defFont.Attach(new QtFont(factory, SFontDesc{SStringW(L""), 12}));
    m_defPen.Attach(new QtPen(factory, PS_SOLID, RGBA(0, 0, 0, 0xFF), 1));
    m_defBrush.Attach(new QtBrush(factory, RGBA(0, 0, 0, 0xFF)));
    // The defaults are selected at once, because the drawing code uses m_font, m_pen and m_brush
    // without testing for null.
    m_font = m_defFont;
    m_pen = m_defPen;
    m_brush = m_defBrush;
    Resize(SIZE{width, height});
  }
  // An active painter must not outlive the image it paints on.
  ~QtRenderTarget() override { m_painter.reset(); }

  IRenderFactory* GetRenderFactory() const override { return m_factory; }
  HRESULT BeginDraw() override { return S_OK; }
  HRESULT EndDraw() override { return S_OK; }
  HRESULT Resize(SIZE size) override {
    // Replacing an image under an active painter is not allowed, so the painter ends first and a
    // new one begins once the new image is ready. The old contents are lost; m_org, the selected
    // objects and the text colour stay.
    m_painter.reset();
    // The image is never smaller than 1 by 1, since a null image cannot be painted on. GetSize
    // still reports 0 for such a side.
    int w = size.cx > 0 ? size.cx : 1, h = size.cy > 0 ? size.cy : 1;
    m_size = CSize(size.cx > 0 ? size.cx : 0, size.cy > 0 ? size.cy : 0);
    m_image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_clips.clear();
    ClipState all;
    // The lowest clip level is the full image. Saved clip states from before the resize no longer
    // describe this new stack.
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
    if (!qb) return E_INVALIDARG;
    *brush = new QtBrush(m_factory, qb->Image());
    return S_OK;
  }
  // The type tag picks the pen, brush or font slot, so one call changes one slot. Null and other
  // types return E_INVALIDARG before anything is changed.
  HRESULT SelectObject(IRenderObj* obj, IRenderObj** old) override {
    if (!obj) return E_INVALIDARG;
    IRenderObj* previous = nullptr;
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
  // Goes through SelectObject, so old is handed out in the same way as for a caller's own object.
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
    // Stored with the origin of this moment: with m_org at 50, a rect from 10 to 20 clips image
    // columns 60 to 70, also after the origin has changed.
    QRect r = ToQRect(*rect).translated(m_org.x, m_org.y);
    return PushClip(QRegion(r), nullptr, mode);
  }
  HRESULT PushClipRoundRect(LPCRECT rect, POINT radius, UINT mode) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)), radius.x, radius.y);
    // The region argument is only a placeholder here, because PushClip ignores it when a path is
    // given.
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
    // translated() returns a shifted copy, so the caller's region stays as it was and can be
    // pushed again.
    return PushClip(qr->ToQRegion().translated(m_org.x, m_org.y), nullptr, mode);
  }
  HRESULT PopClip() override {
    // The full-image level must remain for ApplyClip and GetClipBox to read.
    if (m_clips.size() <= 1) return E_FAIL;
    m_clips.pop_back();
    ApplyClip();
    return S_OK;
  }
  HRESULT GetClipBox(LPRECT box) override {
    const ClipState& top = m_clips.back();
    // Curved clips have fractional bounds, which are rounded outwards so the box never cuts into
    // the clip.
    QRect b = top.usePath ? top.path.boundingRect().toAlignedRect() : top.region.boundingRect();
    // Levels are stored in image coordinates, so the origin is taken off again to answer in the
    // caller's.
    b.translate(-m_org.x, -m_org.y);
    *box = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return S_OK;
  }
  HRESULT SaveClip(int* state) override {
    // Only the depth is stored, not the shapes, so the state is meaningful as long as the saved
    // level has not been popped.
    if (state) *state = static_cast<int>(m_clips.size());
    return S_OK;
  }
  HRESULT RestoreClip(int state) override {
    size_t keep = state < 1 ? 1 : static_cast<size_t>(state);
    // Shrinks only. With 5 levels, state 2 keeps two, while state 7 keeps all five.
    if (keep < m_clips.size()) m_clips.resize(keep);
    ApplyClip();
    return S_OK;
  }

  HRESULT OffsetViewportOrg(int dx, int dy, LPPOINT old) override {
    // Copied before the change, so the caller can restore it through SetViewportOrg.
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
  // Treats the text as one line with the selected font. DT_CALCRECT in DrawText is the way to
  // measure wrapped or multi-line text.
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
    // y is the top of the text, while drawText expects the baseline, hence the ascent.
    m_painter->drawText(QPoint(x + m_org.x, y + m_org.y + fm.ascent()), ToQString(text, len));
    return S_OK;
  }

  HRESULT DrawRectangle(LPCRECT rect) override {
    QPen pen = m_pen->ToQPen();
    Prepare(pen, Qt::NoBrush);
    // Half the width is taken off each side because a stroke lies centred on its outline. For a
    // rect from 0 to 10 and width 1, the outline runs from 0.5 to 9.5 and the stroke fills pixels
    // 0 and 9.
    int w = pen.width();
    // A pen of width w inside the rectangle, as GDI draws it.
    QRectF r = QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    m_painter->drawRect(r);
    return S_OK;
  }
  HRESULT FillRectangle(LPCRECT rect) override {
    Prepare(Qt::NoPen, m_brush->ToQBrush());
    m_painter->drawRect(ToQRect(*rect).translated(m_org.x, m_org.y));
    return S_OK;
  }
  HRESULT DrawRoundRect(LPCRECT rect, POINT radius) override {
    QPen pen = m_pen->ToQPen();
    Prepare(pen, Qt::NoBrush);
    // Curves need smoothing, straight rectangles do not; Prepare resets the hint to off, so it is
    // set after that call.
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
    // Half a pixel of inset keeps a one-pixel outline inside the rectangle.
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
    // Fewer than two points draw nothing and are no error.
    if (count < 2) return S_OK;
    Prepare(m_pen->ToQPen(), Qt::NoBrush);
    std::vector<QPointF> pts;
    // Pixel centres, so that a one-pixel pen covers exactly one row or column.
    for (size_t i = 0; i < count; ++i) pts.emplace_back(points[i].x + m_org.x + 0.5, points[i].y + m_org.y + 0.5);
    m_painter->drawPolyline(pts.data(), static_cast<int>(pts.size()));
    return S_OK;
  }
  HRESULT FillSolidRect(LPCRECT rect, COLORREF cr) override {
    Prepare(Qt::NoPen, Qt::NoBrush);
    m_painter->fillRect(ToQRect(*rect).translated(m_org.x, m_org.y), ToQColor(cr));
    return S_OK;
  }
  HRESULT FillSolidRoundRect(LPCRECT rect, POINT radius, COLORREF cr) override {
    // Uses a temporary brush, so the selected one stays untouched.
    Prepare(Qt::NoPen, QBrush(ToQColor(cr)));
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->drawRoundedRect(QRectF(ToQRect(*rect).translated(m_org.x, m_org.y)), radius.x, radius.y);
    return S_OK;
  }
  HRESULT ClearRect(LPCRECT rect, COLORREF cr) override {
    Prepare(Qt::NoPen, Qt::NoBrush);
    // With the normal mode a transparent colour would leave the old pixels visible; Source mode
    // replaces them.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(ToQRect(*rect).translated(m_org.x, m_org.y), ToQColor(cr));
    // Later calls expect SourceOver, and Prepare does not restore it.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return S_OK;
  }

  HRESULT DrawBitmap(LPCRECT dst, IBitmap* bitmap, int xSrc, int ySrc, BYTE alpha) override {
    CRect d(dst);
    CRect src(xSrc, ySrc, xSrc + d.Width(), ySrc + d.Height());
    // EM_NULL draws without scaling, and both rectangles have the same size, so nothing is
    // stretched.
    return DrawBitmapEx(dst, bitmap, src, MAKELONG(EM_NULL, 0), alpha);
  }
  HRESULT DrawBitmapEx(LPCRECT dst, IBitmap* bitmap, LPCRECT src, UINT mode, BYTE alpha) override;
  HRESULT DrawBitmap9Patch(LPCRECT dst, IBitmap* bitmap, LPCRECT src, LPCRECT margin, UINT mode, BYTE alpha) override;
  HRESULT DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT flags) override {
    IRenderFactory::IconReader reader = nullptr;
    if (m_factory) reader = m_factory->GetIconReader();
    // Icons can be drawn only after a reader has been registered with the factory.
    if (!reader) return E_FAIL;
    SAutoRefPtr<IBitmap> image;
    image.Attach(new QtBitmap(m_factory));
    if (!reader(icon, image)) return E_INVALIDARG;
    CSize size = image->Size();
    // Each axis is decided alone: cx 32 and cy 0 for a 16 by 16 icon gives 32 by 16.
    CRect d(x, y, x + (cx > 0 ? cx : size.cx), y + (cy > 0 ? cy : size.cy));
    CRect s(0, 0, size.cx, size.cy);
    return DrawBitmapEx(d, image, s, MAKELONG(EM_STRETCH, kHigh_FilterLevel), 0xFF);
  }
  HRESULT BitBlt(LPCRECT dst, IRenderTarget* src, int xSrc, int ySrc) override {
    auto* other = dynamic_cast<QtRenderTarget*>(src);
    if (!other) return E_INVALIDARG;
    CRect d(dst);
    Prepare(Qt::NoPen, Qt::NoBrush);
    // Copies pixels with their alpha instead of blending them, which is the difference from
    // AlphaBlend.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(ToQRect(d).translated(m_org.x, m_org.y), other->m_image,
                         QRect(xSrc + other->m_org.x, ySrc + other->m_org.y, d.Width(), d.Height()));
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return S_OK;
  }
  HRESULT AlphaBlend(LPCRECT dst, IRenderTarget* src, LPCRECT rcSrc, BYTE alpha) override {
    auto* other = dynamic_cast<QtRenderTarget*>(src);
    if (!other) return E_INVALIDARG;
    Prepare(Qt::NoPen, Qt::NoBrush, alpha);
    // Source and destination may differ in size, in which case the picture is scaled. Each
    // rectangle is shifted by the origin of its own target.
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
  void ApplyClip() {
    // Setting a clip replaces the painter's former one. That is correct because each level already
    // contains the effect of those below it.
    const ClipState& top = m_clips.back();
    if (top.usePath) m_painter->setClipPath(top.path);
    else m_painter->setClipRegion(top.region);
  }
  void Prepare(const QPen& pen, const QBrush& brush, BYTE alpha = 0xFF) {
    m_painter->setPen(pen);
    m_painter->setBrush(brush);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    // Scales both alphas from 0..255 to 0..1 and multiplies them: alpha 255 with a global alpha of
    // 51 gives 0.2.
    m_painter->setOpacity(alpha / 255.0 * m_globalAlpha / 255.0);
  }
  // Text layout shared by drawing and measuring.
  void LayoutLines(const QString& text, const QFont& font, int width, UINT format, std::vector<QString>& lines) const;

  QtRenderFactory* m_factory;
  QImage m_image;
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

HRESULT QtRenderTarget::PushClip(const QRegion& region, const QPainterPath* path, UINT mode) {
  // Works on a copy of the top level, so the level below stays intact for PopClip.
  ClipState next = m_clips.back();
  // Plain regions are kept as long as possible; one path, given now or inherited, moves the work
  // to the other branch.
  if (!path && !next.usePath) {
    switch (mode) {
      case RGN_AND: next.region &= region; break;
      case RGN_OR: next.region |= region; break;
      case RGN_XOR: next.region ^= region; break;
      case RGN_DIFF: next.region -= region; break;
      // Other modes ignore the former clip, until this level is popped.
      default: next.region = region; break;
    }
  } else {
    QPainterPath current = next.path;
    // The inherited level has no path yet, so its region is converted to serve as the left
    // operand.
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
      case RGN_XOR: next.path = current.united(other).subtracted(current.intersected(other)); break;
      default: next.path = other; break;
    }
    next.usePath = true;
  }
  m_clips.push_back(next);
  ApplyClip();
  return S_OK;
}

const wchar_t kEllipsis[] = L"...";

// The longest start of text that fits width followed by "...", or "..." alone.
QString ElideEnd(const QString& text, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(text) <= width) return text;
  QString dots = QString::fromWCharArray(kEllipsis);
  int low = 0, high = static_cast<int>(text.size());
  // Searches for the largest prefix that still fits. With letters 10 wide, dots 15 in all, 10
  // letters and width 60: mid 5 needs 65, so high is 4; then 2, 3 and 4 fit, and four letters
  // remain. If nothing fits, low stays 0.
  while (low < high) {
    int mid = (low + high + 1) / 2;
    if (fm.horizontalAdvance(text.left(mid) + dots) <= width) low = mid;
    else high = mid - 1;
  }
  return text.left(low) + dots;
}

// Appends to lines without clearing it, so callers pass an empty vector. Drawing and DT_CALCRECT
// both use it, which keeps measured and drawn breaks alike.
void QtRenderTarget::LayoutLines(const QString& text, const QFont& font, int width, UINT format,
                                 std::vector<QString>& lines) const {
  QFontMetrics fm(font);
  if (format & DT_SINGLELINE) {
    QString line = text;
    // Line breaks become spaces, so the result is always one line.
    line.replace('\n', ' ').replace('\r', ' ');
    if ((format & DT_END_ELLIPSIS) && width >= 0) line = ElideEnd(line, fm, width);
    lines.push_back(line);
    return;
  }
  const QStringList paragraphs = text.split('\n');
  for (QString paragraph : paragraphs) {
    // Splitting at the line feed leaves the carriage return of a Windows line end behind.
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
      // The width must be set before the line's start and length are read, because it decides
      // where the line ends. Word wrap breaks between words only, so a single longer word can
      // exceed the width.
      line.setLineWidth(width);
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
  // The incoming rect's width is the wrap limit, also for DT_CALCRECT, so callers set it before
  // measuring.
  LayoutLines(s, font, r.Width(), format, lines);
  int lineHeight = fm.height();
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  int height = lineHeight * static_cast<int>(lines.size());
  // Returns before the painter or the clip stack is touched, so measuring has no side effects
  // there.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return S_OK;
  }
  Prepare(QPen(ToQColor(m_textColor)), Qt::NoBrush);
  m_painter->setFont(font);
  bool noClip = (format & DT_NOCLIP) != 0;
  if (!noClip) {
    PushClipRect(rect, RGN_AND);
  }
  int y = r.top;
  if (format & DT_SINGLELINE) {
    // A height of 16 in a rect from 0 to 40 starts at 12. Text taller than the rect gets a start
    // above it and sticks out on both sides.
    if (format & DT_VCENTER) y = r.top + (r.Height() - height) / 2;
    else if (format & DT_BOTTOM) y = r.bottom - height;
  }
  for (const QString& line : lines) {
    int w = fm.horizontalAdvance(line);
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (r.Width() - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    m_painter->drawText(QPoint(x + m_org.x, y + m_org.y + fm.ascent()), line);
    y += lineHeight;
  }
  // Undoes the push above; a return added between them would have to pop as well.
  if (!noClip) PopClip();
  return S_OK;
}

HRESULT QtRenderTarget::DrawBitmapEx(LPCRECT dst, IBitmap* bitmap, LPCRECT src, UINT mode, BYTE alpha) {
  auto* qb = dynamic_cast<QtBitmap*>(bitmap);
  if (!qb || !dst) return E_INVALIDARG;
  const QImage& image = qb->Image();
  CRect d(dst);
  CRect s = src ? CRect(src) : CRect(0, 0, image.width(), image.height());
  // Nothing to draw is a success. DrawBitmap9Patch relies on this for the empty cells that zero
  // margins produce.
  if (d.IsRectEmpty() || s.IsRectEmpty()) return S_OK;
  Prepare(Qt::NoPen, Qt::NoBrush, alpha);
  // mode carries two values: the low word says how to fill dst, the high word how to filter.
  int filter = HIWORD(mode);
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, filter != kNone_FilterLevel);
  QRect target = ToQRect(d).translated(m_org.x, m_org.y);
  switch (LOWORD(mode)) {
    case EM_NULL: {
      PushClipRect(dst, RGN_AND);
      m_painter->drawImage(target.topLeft(), image, ToQRect(s));
      PopClip();
      break;
    }
    case EM_TILE: {
      // A brush repeats its whole image, so the source part is cut out first.
      QImage piece = image.copy(ToQRect(s));
      QBrush brush(piece);
      // Without the shift the tiles would be aligned to the image: a target at 100 with tiles of
      // 32 would start 4 pixels into a tile.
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
  // Neighbouring entries bound one column or row. Margins are used unscaled on both sides, so
  // borders keep their thickness whatever the size of dst.
  const int xs[4] = {s.left, s.left + m.left, s.right - m.right, s.right};
  const int ys[4] = {s.top, s.top + m.top, s.bottom - m.bottom, s.bottom};
  const int xd[4] = {d.left, d.left + m.left, d.right - m.right, d.right};
  const int yd[4] = {d.top, d.top + m.top, d.bottom - m.bottom, d.bottom};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      CRect sr(xs[col], ys[row], xs[col + 1], ys[row + 1]), dr(xd[col], yd[row], xd[col + 1], yd[row + 1]);
      bool corner = row != 1 && col != 1;
      // Corners switch to stretch but keep the caller's filter; tiling, if asked for, applies to
      // the edges and the centre.
      DrawBitmapEx(dr, bitmap, sr, corner ? MAKELONG(EM_STRETCH, HIWORD(mode)) : mode, alpha);
    }
  return S_OK;
}

BOOL QtRenderFactory::CreateRenderTarget(IRenderTarget** target, int width, int height) {
  *target = new QtRenderTarget(this, width, height);
  return TRUE;
}

}  // namespace

// Each call makes a separate factory without decoder or icon reader. Until these are set, images
// in memory are decoded by Qt and DrawIconEx fails.
IRenderFactory* CreateQtRenderFactory() { return new QtRenderFactory; }

}  // namespace SOUI
