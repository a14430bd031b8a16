/*
 * Integer geometry for layout and painting: the three classes derive from the plain Windows
 * structures and add no data or virtual functions, so their objects keep the structures' layout
 * and can be passed where those are expected. The variants of shifting and resizing a rectangle
 * end in one two-argument OffsetRect and one four-argument InflateRect, and the operators & and |
 * end in IntersectRect and UnionRect. Methods that change an object work in place, while the
 * binary arithmetic operators return a new value. Sides are not put in order automatically, so a
 * rectangle can be inverted until NormalizeRect is called.
 */
#pragma once
// Points, sizes and rectangles over the Windows structures, with their Windows rules:
// a rectangle holds left <= x < right and top <= y < bottom; it is empty when its width or its
// height is not positive.

#include "win/types.h"

#include <utility>

namespace SOUI {

class CSize : public SIZE {
 public:
  CSize() noexcept : SIZE{0, 0} {}
  CSize(int width, int height) noexcept : SIZE{width, height} {}
  CSize(const SIZE& size) noexcept : SIZE(size) {}

  bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
  CSize operator+(const SIZE& other) const { return CSize(cx + other.cx, cy + other.cy); }
  CSize operator-(const SIZE& other) const { return CSize(cx - other.cx, cy - other.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CSize& operator+=(const SIZE& other) {
    cx += other.cx;
    cy += other.cy;
    return *this;
  }
  CSize& operator-=(const SIZE& other) {
    cx -= other.cx;
    cy -= other.cy;
    return *this;
  }
};

class CPoint : public POINT {
 public:
  CPoint() noexcept : POINT{0, 0} {}
  CPoint(int x0, int y0) noexcept : POINT{x0, y0} {}
  CPoint(const POINT& point) noexcept : POINT(point) {}
  // Explicit, so a size does not silently become a position where a point is expected.
  explicit CPoint(const SIZE& size) noexcept : POINT{size.cx, size.cy} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void SetPoint(int x0, int y0) {
    x = x0;
    y = y0;
  }
  bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
  CPoint operator+(const SIZE& size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(const SIZE& size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator+(const POINT& point) const { return CPoint(x + point.x, y + point.y); }
  // The distance between two points is a size, while subtracting a size gives a point: (10,20) -
  // (4,5) is the size (6,15).
  CSize operator-(const POINT& point) const { return CSize(x - point.x, y - point.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint& operator+=(const SIZE& size) {
    Offset(size.cx, size.cy);
    return *this;
  }
  CPoint& operator-=(const SIZE& size) {
    Offset(-size.cx, -size.cy);
    return *this;
  }
  CPoint& operator+=(const POINT& point) {
    Offset(point.x, point.y);
    return *this;
  }
  CPoint& operator-=(const POINT& point) {
    Offset(-point.x, -point.y);
    return *this;
  }
};

class CRect : public RECT {
 public:
  CRect() noexcept : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
  CRect(const RECT& rect) noexcept : RECT(rect) {}
  // A null pointer gives the zero rectangle, so optional RECT arguments can be passed straight in.
  CRect(const RECT* rect) noexcept : RECT(rect ? *rect : RECT{0, 0, 0, 0}) {}
  // Right and bottom lie one past the last pixel: point (10,20) with size (30,40) gives
  // (10,20,40,60).
  CRect(const POINT& topLeft, const SIZE& size) noexcept
      : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  CRect(const POINT& topLeft, const POINT& bottomRight) noexcept
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative when the sides are the wrong way round; callers that need a real extent normalize or
  // test for empty first.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the fraction toward zero: sides 0 and 5 give 2, sides -3 and 0 give -1.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Points at this object itself, so a function that fills a RECT through it changes the rectangle
  // directly.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  // Stricter than empty: (5,5,5,9) has no width and is empty, but it is not null.
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(const POINT& point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
  bool EqualRect(const RECT& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }

  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(const POINT& point) { OffsetRect(point.x, point.y); }
  void OffsetRect(const SIZE& size) { OffsetRect(size.cx, size.cy); }
  // Moves by the difference to the current corner, which keeps width and height.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void MoveToY(int y) { OffsetRect(0, y - top); }

  // Both opposite sides move, so the width grows by twice dx and the height by twice dy.
  void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
  void InflateRect(const SIZE& size) { InflateRect(size.cx, size.cy); }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // The sides of the RECT are the amounts for each side.
  void InflateRect(const RECT& by) { InflateRect(by.left, by.top, by.right, by.bottom); }
  // There is no stop at zero: taking 6 from both sides of a width of 10 leaves -2, an inverted
  // rectangle that counts as empty.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(const SIZE& size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(const RECT& by) { InflateRect(-by.left, -by.top, -by.right, -by.bottom); }

  // Swaps the sides that are the wrong way round.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  // The common part; with none, this becomes (0,0,0,0) and the result is false.
  bool IntersectRect(const RECT& a, const RECT& b) {
    // Built in a local because a or b may be this very rectangle, as in operator&=. (0,0,10,10)
    // and (5,5,20,20) give (5,5,10,10).
    CRect out(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
    // Rectangles that merely touch have no common part: right side 10 against left side 10 leaves
    // a width of 0.
    if (CRect(a).IsRectEmpty() || CRect(b).IsRectEmpty() || out.IsRectEmpty()) {
      SetRectEmpty();
      return false;
    }
    *this = out;
    return true;
  }

  // The smallest rectangle holding both; empty rectangles do not count. False when the
  // result is empty.
  bool UnionRect(const RECT& a, const RECT& b) {
    // Both tests are done before anything is written, since operator|= passes this rectangle as a.
    bool emptyA = CRect(a).IsRectEmpty(), emptyB = CRect(b).IsRectEmpty();
    if (emptyA && emptyB) {
      SetRectEmpty();
      return false;
    }
    // The other rectangle is taken unchanged, so a union started from (0,0,0,0) does not stretch
    // to the origin: adding (5,5,9,9) gives (5,5,9,9).
    if (emptyA) {
      *this = b;
    } else if (emptyB) {
      *this = a;
    } else {
      // The sides are passed by value and computed before SetRect stores any of them, so an
      // operand that is this rectangle is still read intact.
      SetRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
    }
    return true;
  }

  // Compares the four sides, so two empty rectangles with different coordinates are unequal.
  bool operator==(const RECT& other) const { return EqualRect(other); }
  CRect& operator+=(const POINT& point) {
    OffsetRect(point);
    return *this;
  }
  CRect& operator-=(const POINT& point) {
    OffsetRect(-point.x, -point.y);
    return *this;
  }
  CRect& operator&=(const RECT& other) {
    IntersectRect(*this, other);
    return *this;
  }
  CRect& operator|=(const RECT& other) {
    UnionRect(*this, other);
    return *this;
  }
  CRect operator+(const POINT& point) const {
    CRect out(*this);
    out += point;
    return out;
  }
  CRect operator-(const POINT& point) const {
    CRect out(*this);
    out -= point;
    return out;
  }
  // The success flag is dropped here; a caller detects a missing overlap by testing the result
  // with IsRectEmpty.
  CRect operator&(const RECT& other) const {
    CRect out;
    out.IntersectRect(*this, other);
    return out;
  }
  CRect operator|(const RECT& other) const {
    CRect out;
    out.UnionRect(*this, other);
    return out;
  }
};

}  // namespace SOUI
