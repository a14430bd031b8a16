/*
 * Checks the rectangle, point, size and colour value types against literal results, following the
 * Windows conventions of half-open rectangles and packed 32-bit colours. Several tests change one
 * rectangle step by step, so each expectation depends on the result of the call before it.
 */
#include "soui/SColor.h"
#include "soui/SRect.h"

#include <gtest/gtest.h>

using SOUI::CPoint;
using SOUI::CRect;
using SOUI::CSize;

TEST(SRect, SizesEmptinessAndHitTesting) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), CSize(100, 50));
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_FALSE(r.IsRectEmpty());
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
  EXPECT_TRUE(CRect(9, 0, 5, 9).IsRectEmpty());
  EXPECT_TRUE(CRect().IsRectNull());

  struct Case {
    POINT point;
    bool inside;
  } cases[] = {
      {{10, 20}, true}, {{109, 69}, true}, {{110, 30}, false}, {{50, 70}, false}, {{9, 30}, false},
  };
  // The left and top edges belong to the rectangle, the right and bottom edges do not: x = 109 is
  // inside, x = 110 is outside.
  for (const Case& c : cases) EXPECT_EQ(r.PtInRect(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(SRect, OffsetInflateDeflateAndNormalize) {
  CRect r(0, 0, 10, 10);
  r.OffsetRect(5, -5);
  EXPECT_EQ(r, CRect(5, -5, 15, 5));
  r.InflateRect(2, 3);
  EXPECT_EQ(r, CRect(3, -8, 17, 8));
  // The four arguments move left, top, right and bottom inwards in that order: 3+1, -8+2, 17-3 and
  // 8-4 give (4, -6, 14, 4).
  r.DeflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CRect(4, -6, 14, 4));
  r.DeflateRect(CRect(1, 1, 1, 1));
  EXPECT_EQ(r, CRect(5, -5, 13, 3));
  // Moving keeps the 8 by 8 size and changes only the position.
  r.MoveToXY(0, 0);
  EXPECT_EQ(r, CRect(0, 0, 8, 8));
  CRect flipped(10, 10, 0, 0);
  flipped.NormalizeRect();
  EXPECT_EQ(flipped, CRect(0, 0, 10, 10));
  EXPECT_EQ(CRect(0, 0, 4, 4) + CPoint(1, 2), CRect(1, 2, 5, 6));
}

TEST(SRect, IntersectAndUnionFollowWindowsRules) {
  struct Case {
    RECT a, b;
    bool intersects;
    RECT intersection;
    RECT unionRect;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}, {0, 0, 20, 10}},  // touching only
      {{0, 0, 10, 10}, {3, 3, 3, 8}, false, {0, 0, 0, 0}, {0, 0, 10, 10}},     // empty one ignored
      {{20, 20, 30, 30}, {0, 0, 5, 5}, false, {0, 0, 0, 0}, {0, 0, 30, 30}},
  };
  for (const Case& c : cases) {
    // It starts with nonzero edges, so the cases without overlap prove that a failed intersection
    // writes an all-zero rectangle instead of leaving the old one.
    CRect i(1, 1, 1, 1);
    EXPECT_EQ(i.IntersectRect(c.a, c.b), c.intersects);
    EXPECT_EQ(i, c.intersection);
    EXPECT_EQ(CRect(c.a) & c.b, c.intersection);
    CRect u;
    EXPECT_TRUE(u.UnionRect(c.a, c.b));
    EXPECT_EQ(u, c.unionRect);
    EXPECT_EQ(CRect(c.a) | c.b, c.unionRect);
  }
  CRect none;
  // With two empty inputs there is nothing to enclose, and the call reports false.
  EXPECT_FALSE(none.UnionRect(CRect(), CRect(4, 4, 4, 4)));
}

TEST(SRect, PointAndSizeArithmetic) {
  CPoint p(3, 4);
  p += CSize(1, 1);
  EXPECT_EQ(p, CPoint(4, 5));
  EXPECT_EQ(p - CPoint(1, 2), CSize(3, 3));
  EXPECT_EQ(-p, CPoint(-4, -5));
  EXPECT_EQ(CSize(2, 3) + CSize(1, 1), CSize(3, 4));
}

TEST(SColor, KeepsAlphaInTheTopByte) {
  COLORREF c = RGBA(0x11, 0x22, 0x33, 0x80);
  // From the top byte down the value holds alpha 80, blue 33, green 22 and red 11, so red is the
  // lowest byte.
  EXPECT_EQ(c, 0x80332211u);
  EXPECT_EQ(GetAValue(c), 0x80);
  SOUI::SColor color(c);
  EXPECT_EQ(color, SOUI::SColor(0x11, 0x22, 0x33, 0x80));
  EXPECT_EQ(color.toCOLORREF(), c);
  EXPECT_EQ(color.toRGB(), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(SOUI::SColor(RGB(1, 2, 3), 0xFF).toCOLORREF(), 0xFF030201u);
}
