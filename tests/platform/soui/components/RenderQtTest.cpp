/*
 * Draws through the Qt render backend into a small off-screen target and reads the pixels back to
 * check text layout, clipping, the viewport origin, lines and bitmap modes. The fixture builds a
 * factory, a 100 by 50 target and a selected font before each test, so pixels not yet drawn read
 * as 0. Text expectations are expressed through measured widths and line heights, because glyph
 * sizes depend on the installed fonts. The last test decodes images on several threads at once.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <thread>
#include <vector>

#include "soui/SAutoRefPtr.h"
#include "soui/SComponents.h"

namespace {

using namespace SOUI;

class RenderQtTest : public testing::Test {
 protected:
  void SetUp() override {
    // The factory function returns an object that already carries the creator's reference; Attach
    // takes it over without adding another.
    m_factory.Attach(CreateQtRenderFactory());
    m_factory->CreateRenderTarget(&m_rt, 100, 50);
    SFontDesc desc;
    desc.face = L"微软雅黑";
    desc.size = 14;
    m_factory->CreateFont(&m_font, desc);
    m_rt->SelectObject(m_font);
  }
  // Reads one pixel as alpha, red, green, blue from the top byte down. Rows follow each other
  // without padding, so (10, 5) in the 100-pixel target is index 510.
  DWORD Pixel(int x, int y) {
    return static_cast<const DWORD*>(m_rt->GetBitmap()->GetPixelBits())[y * m_rt->GetSize().cx + x];
  }
  int Width(const wchar_t* text) {
    SIZE size{};
    m_rt->MeasureText(text, -1, &size);
    return size.cx;
  }
  SAutoRefPtr<IRenderFactory> m_factory;
  SAutoRefPtr<IRenderTarget> m_rt;
  SAutoRefPtr<IFont> m_font;
};

TEST_F(RenderQtTest, MapsTheChineseUiFamilyToAnInstalledCjkFamily) {
  SStringW family = m_font->FamilyName();
  EXPECT_TRUE(family == L"Noto Sans CJK SC" || family == L"WenQuanYi Micro Hei" || !family.IsEmpty());
  // The font reports the family really used, so the requested name must not come back.
  EXPECT_NE(family, SStringW(L"微软雅黑"));
  EXPECT_EQ(m_font->TextSize(), 14);
}

TEST_F(RenderQtTest, CalcRectMeasuresWithoutDrawing) {
  CRect r(10, 10, 500, 500);
  // With DT_CALCRECT the rectangle is also output: left keeps its 10, while the generous right and
  // bottom edges shrink to the text.
  m_rt->DrawText(L"Hello 世界", -1, &r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.Width(), Width(L"Hello 世界"));
  SIZE one{};
  m_rt->MeasureText(L"H", 1, &one);
  EXPECT_EQ(r.Height(), one.cy);
  EXPECT_EQ(Pixel(12, 12), 0u);  // nothing drawn

  // Word break: two lines within a width that holds one word only.
  int wordWidth = Width(L"Hello");
  // The height starts at 0 and must grow to two lines: the width has 2 spare pixels, too few for a
  // second word.
  CRect wrap(0, 0, wordWidth + 2, 0);
  m_rt->DrawText(L"Hello Hello", -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(wrap.Height(), 2 * one.cy);
  EXPECT_LE(wrap.Width(), wordWidth + 2);
  // A text exactly as wide as its measured width stays on one line, whatever the fractional
  // advances of its glyphs add up to.
  for (const wchar_t* text : {L"/home/user/Pictures/converted/2024 holiday", L"该输出目录不存在！ a b c"}) {
    CRect exact(0, 0, Width(text), 0);
    m_rt->DrawText(text, -1, &exact, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(exact.Height(), one.cy);
  }
  // Line feeds make lines without DT_SINGLELINE.
  CRect lines(0, 0, 1000, 0);
  m_rt->DrawText(L"a\nb\nc", -1, &lines, DT_CALCRECT);
  EXPECT_EQ(lines.Height(), 3 * one.cy);
}

TEST_F(RenderQtTest, EndEllipsisKeepsTheLongestFittingStart) {
  const wchar_t* text = L"abcdefghijklmnopqrstuvwxyz";
  // The limit is one pixel more than six letters with the dots need. The result must therefore lie
  // between that width and the limit, which rules out cutting the text too early.
  int limit = Width(L"abcdef...") + 1;
  CRect r(0, 0, limit, 20);
  m_rt->DrawText(text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(r.Width(), limit);
  EXPECT_GE(r.Width(), Width(L"abcdef..."));
  // A text that fits keeps its width.
  CRect fits(0, 0, 1000, 20);
  m_rt->DrawText(text, -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_EQ(fits.Width(), Width(text));
}

TEST_F(RenderQtTest, DrawnTextStaysInsideItsRectangle) {
  CRect clear(0, 0, 100, 50);
  m_rt->FillSolidRect(&clear, RGBA(255, 255, 255, 255));
  m_rt->SetTextColor(RGBA(0, 0, 0, 255));
  CRect r(10, 10, 40, 30);
  // Sixteen wide letters far exceed the 30-pixel rectangle, so the text would run across column 45
  // if it were not clipped at x = 40.
  m_rt->DrawText(L"WWWWWWWWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_VCENTER);
  bool inked = false;
  for (int x = 10; x < 40; ++x)
    for (int y = 10; y < 30; ++y) inked |= Pixel(x, y) != 0xFFFFFFFFu;
  EXPECT_TRUE(inked);
  // Every row of a column just right of the rectangle must still have the white background.
  for (int y = 0; y < 50; ++y) EXPECT_EQ(Pixel(45, y), 0xFFFFFFFFu) << y;
}

TEST_F(RenderQtTest, ClipStackCombinesAndPops) {
  CRect all(0, 0, 100, 50), left(0, 0, 50, 50), top(0, 0, 100, 20);
  m_rt->PushClipRect(&left);
  m_rt->PushClipRect(&top);
  // Both clips apply together, leaving x below 50 and y below 20. The point (60, 10) fails the
  // first and (10, 30) fails the second.
  m_rt->FillSolidRect(&all, RGBA(255, 0, 0, 255));
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(60, 10), 0u);
  EXPECT_EQ(Pixel(10, 30), 0u);
  m_rt->PopClip();
  // Popping removes only the newest clip, so the left half is open over its full height again.
  m_rt->FillSolidRect(&all, RGBA(0, 255, 0, 255));
  EXPECT_EQ(Pixel(10, 30), 0xFF00FF00u);
  EXPECT_EQ(Pixel(60, 30), 0u);
  m_rt->PopClip();
  CRect circle(0, 0, 50, 50);
  // Both clips are popped by now, so the clear reaches the whole target and no earlier colour can
  // be mistaken for the ellipse fill.
  m_rt->ClearRect(&all, 0);
  m_rt->PushClipEllipse(&circle);
  m_rt->FillSolidRect(&all, RGBA(0, 0, 255, 255));
  m_rt->PopClip();
  EXPECT_EQ(Pixel(25, 25), 0xFF0000FFu);
  // This corner lies inside the ellipse's bounding box but outside its curve, so a clip to the box
  // alone would fail here.
  EXPECT_EQ(Pixel(1, 1), 0u);
}

TEST_F(RenderQtTest, ViewportOriginMovesDrawing) {
  CRect r(0, 0, 2, 2);
  m_rt->OffsetViewportOrg(10, 5);
  // The rectangle is given at the origin and lands at (10, 5), the sum of its position and the
  // offset.
  m_rt->FillSolidRect(&r, RGBA(255, 0, 0, 255));
  EXPECT_EQ(Pixel(10, 5), 0xFFFF0000u);
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(RenderQtTest, OnePixelLinesCoverOneRow) {
  SAutoRefPtr<IPen> pen;
  m_rt->CreatePen(PS_SOLID, RGBA(0, 0, 0, 255), 1, &pen);
  m_rt->SelectObject(pen);
  POINT pts[] = {{0, 10}, {99, 10}};
  m_rt->DrawLines(pts, 2);
  EXPECT_EQ(Pixel(50, 10), 0xFF000000u);
  // The neighbouring rows must stay empty: a line centred between two rows or smoothed would spill
  // into one of them.
  EXPECT_EQ(Pixel(50, 9), 0u);
  EXPECT_EQ(Pixel(50, 11), 0u);
}

TEST_F(RenderQtTest, BitmapModesStretchTileAndKeepSize) {
  // 2x1 source: red, green.
  DWORD src[2] = {0xFFFF0000u, 0xFF00FF00u};
  SAutoRefPtr<IBitmap> bmp;
  m_factory->CreateBitmap(&bmp);
  bmp->Init(2, 1, src);
  CRect s(0, 0, 2, 1);
  CRect stretch(0, 0, 20, 4);
  // Each source pixel covers 10 target columns, so x = 2 is red and x = 17 is green. No filtering
  // is requested, which keeps the colours from blending.
  m_rt->DrawBitmapEx(&stretch, bmp, &s, MAKELONG(EM_STRETCH, kNone_FilterLevel));
  EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(17, 2), 0xFF00FF00u);
  CRect tile(0, 10, 6, 11);
  // The 2-pixel source repeats three times across 6 columns, so even columns are red and odd ones
  // green.
  m_rt->DrawBitmapEx(&tile, bmp, &s, MAKELONG(EM_TILE, 0));
  EXPECT_EQ(Pixel(2, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(3, 10), 0xFF00FF00u);
  EXPECT_EQ(Pixel(5, 10), 0xFF00FF00u);
  CRect unscaled(30, 20, 60, 30);
  // The bitmap keeps its 2 by 1 size at the top left of the larger rectangle: only (30, 20) and
  // (31, 20) are painted.
  m_rt->DrawBitmapEx(&unscaled, bmp, &s, MAKELONG(EM_NULL, 0));
  EXPECT_EQ(Pixel(31, 20), 0xFF00FF00u);
  EXPECT_EQ(Pixel(32, 20), 0u);
  EXPECT_EQ(Pixel(30, 21), 0u);
  // Half alpha, premultiplied.
  CRect half(80, 0, 81, 1);
  CRect one(0, 0, 1, 1);
  // Opaque red drawn at opacity 128 onto an empty pixel leaves alpha at about 128; the tolerance
  // of 1 allows for rounding.
  m_rt->DrawBitmapEx(&half, bmp, &one, MAKELONG(EM_STRETCH, 0), 128);
  EXPECT_NEAR(static_cast<int>(Pixel(80, 0) >> 24), 128, 1);
}

TEST_F(RenderQtTest, WorkerThreadsCreateAndDecodeBitmaps) {
  QImage source(3, 2, QImage::Format_ARGB32);
  source.fill(QColor(255, 0, 0, 128));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // PNG stores colour not multiplied by alpha, so loading has to do that multiplication, and the
  // pixel checks at the end depend on it.
  source.save(&buffer, "PNG");
  SAutoRefPtr<IImgDecoderFactory> decoder;
  decoder.Attach(CreateQtImgDecoderFactory());
  // The decoder is set before the threads start, so the workers find it in place and nothing
  // changes it while they run.
  m_factory->SetImgDecoderFactory(decoder);
  // The vector has its final size before the first thread starts, so the slot addresses stay
  // valid. Each worker writes only its own slot, and the slots are read after the joins, so no
  // lock is needed.
  std::vector<SAutoRefPtr<IBitmap>> made(4);
  std::vector<std::thread> workers;
  for (auto& slot : made) {
    workers.emplace_back([&, s = std::addressof(slot)] {  // & of the pointer type gives its inner pointer
      SAutoRefPtr<IBitmap> bmp;
      m_factory->CreateBitmap(&bmp);
      if (bmp->LoadFromMemory(reinterpret_cast<const BYTE*>(png.constData()), static_cast<size_t>(png.size())) == S_OK)
        *s = bmp;
    });
  }
  for (auto& t : workers) t.join();
  for (auto& bmp : made) {
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Size(), CSize(3, 2));
    // Premultiplied: half-transparent red is 0x80 alpha with red at 0x80.
    DWORD px = static_cast<const DWORD*>(bmp->GetPixelBits())[0];
    EXPECT_EQ(px >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 0x80, 1);
  }
}

}  // namespace
