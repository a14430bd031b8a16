/*
 * Computes sizes and positions for the children of a window. DesiredSize measures a window and,
 * for sides not fixed in advance, asks it for its content size; ChildrenContentSize measures
 * children by calling their GetDesiredSize, so measuring can recurse down the tree. LayoutChildren
 * then places the visible children, either by anchors relative to the parent and the previous
 * sibling or in a row or column with weights. The anchor pass serves both jobs: it can place
 * children, collect their extent, or do both.
 */
#include "SLayoutEngine.h"

#include <algorithm>
#include <vector>

namespace SOUI {

int SLayoutEngine::ParseGravity(const SStringW& value) {
  if (value.CompareNoCase(L"center") == 0 || value.CompareNoCase(L"middle") == 0) return G_Center;
  if (value.CompareNoCase(L"right") == 0 || value.CompareNoCase(L"bottom") == 0) return G_Right;
  if (value.CompareNoCase(L"left") == 0 || value.CompareNoCase(L"top") == 0) return G_Left;
  // An unknown word gives G_Undefined, which makes LayoutLinear fall back to the parent's gravity
  // when a child carries it.
  return G_Undefined;
}

// Turns one position entry into a coordinate on the chosen axis. Near and Far count inwards from
// the parent's edges: between 0 and 200, a value of 10 gives 10 from the near edge and 190 from
// the far one.
int SLayoutEngine::Coord(const SPosItem& item, const CRect& rc, const CRect& prev, bool horizontal, int scale) {
  int v = item.value.toPixelSize(scale);
  int nearEdge = horizontal ? rc.left : rc.top, farEdge = horizontal ? rc.right : rc.bottom;
  switch (item.ref) {
    case SPosItem::Near: return nearEdge + v;
    case SPosItem::Far: return farEdge - v;
    // PrevFar places a coordinate after the previous sibling: if that ends at 80, a value of 5
    // gives 85.
    case SPosItem::PrevFar: return (horizontal ? prev.right : prev.bottom) + v;
    case SPosItem::PrevNear: return (horizontal ? prev.left : prev.top) + v;
    case SPosItem::Center: return (nearEdge + farEdge) / 2 + v;
    // Percent ignores the pixel value: 25 percent between 100 and 300 gives 150.
    case SPosItem::Percent: return nearEdge + static_cast<int>((farEdge - nearEdge) * item.percent / 100.0f);
  }
  return nearEdge;
}

void SLayoutEngine::LayoutAnchor(SWindow* parent, const CRect& rc, bool place, CSize* extent) {
  // The first child has no predecessor, so an empty rectangle at the parent's top left corner
  // stands in for one.
  CRect prev(rc.left, rc.top, rc.left, rc.top);
  for (SWindow* child = parent->m_pFirstChild; child; child = child->m_pNextSibling) {
    if (!child->m_bVisible) continue;
    int scale = child->GetScale();
    CRect target;
    // Four entries fix all edges and the child's desired size is not asked for. With two they fix
    // the start point, and with another count the child starts at the parent's corner.
    if (child->m_nPosCount == 4) {
      target.left = Coord(child->m_pos[0], rc, prev, true, scale);
      target.top = Coord(child->m_pos[1], rc, prev, false, scale);
      target.right = Coord(child->m_pos[2], rc, prev, true, scale);
      target.bottom = Coord(child->m_pos[3], rc, prev, false, scale);
    } else {
      int x = child->m_nPosCount == 2 ? Coord(child->m_pos[0], rc, prev, true, scale) : rc.left;
      int y = child->m_nPosCount == 2 ? Coord(child->m_pos[1], rc, prev, false, scale) : rc.top;
      CSize size = child->GetDesiredSize(rc.right - x, rc.bottom - y);
      if (size.cx < 0) size.cx = 0;
      if (size.cy < 0) size.cy = 0;
      // Offsets are fractions of the child's own size: -0.5 on a width of 100 moves it 50 pixels
      // left, which centres it on its x position.
      x += static_cast<int>(child->m_offsetX * size.cx);
      y += static_cast<int>(child->m_offsetY * size.cy);
      target = CRect(x, y, x + size.cx, y + size.cy);
    }
    // Crossed edges collapse to an empty rectangle at the left or top, so no negative size reaches
    // the child or the extent.
    if (target.right < target.left) target.right = target.left;
    if (target.bottom < target.top) target.bottom = target.top;
    if (place) child->SetWindowRect(target);
    if (extent) {
      // The extent is measured from the parent's corner, so what sticks out to the left or above
      // adds nothing.
      extent->cx = std::max(extent->cx, static_cast<LONG>(target.right - rc.left));
      extent->cy = std::max(extent->cy, static_cast<LONG>(target.bottom - rc.top));
    }
    // Hidden children are skipped before this point, so the next child refers to the last visible
    // one.
    prev = target;
  }
}

namespace {

// One visible child between the measuring pass and the placing pass of LayoutLinear. A weight left
// above 0 means that main is still to be filled in from the remaining space.
struct LinearItem {
  SWindow* window;
  CRect ext;
  int main = 0;   // size along the box
  int cross = 0;  // size across it
  float weight = 0;
};

}  // namespace

// Works in three passes: measure the children and add up fixed sizes, share the rest by weight,
// then place them one after another. Sharing has to wait until all fixed sizes, margins and gaps
// are known.
void SLayoutEngine::LayoutLinear(SWindow* parent, const CRect& rc, bool vertical) {
  int scale = parent->GetScale();
  int interval = parent->m_interval.toPixelSize(scale);
  std::vector<LinearItem> items;
  int mainAvail = vertical ? rc.Height() : rc.Width();
  int crossAvail = vertical ? rc.Width() : rc.Height();
  int used = 0;
  float weights = 0;
  for (SWindow* child = parent->m_pFirstChild; child; child = child->m_pNextSibling) {
    if (!child->m_bVisible) continue;
    LinearItem item{child, CRect(child->m_extend.toPixelRect(child->GetScale()))};
    int extMain = vertical ? item.ext.top + item.ext.bottom : item.ext.left + item.ext.right;
    int extCross = vertical ? item.ext.left + item.ext.right : item.ext.top + item.ext.bottom;
    const SLayoutSize& mainSize = vertical ? child->m_height : child->m_width;
    int crossRoom = crossAvail - extCross;
    CSize desired = vertical ? child->GetDesiredSize(crossRoom, mainAvail) : child->GetDesiredSize(mainAvail, crossRoom);
    item.cross = vertical ? desired.cx : desired.cy;
    const SLayoutSize& crossSize = vertical ? child->m_width : child->m_height;
    if (crossSize.isMatchParent()) item.cross = crossRoom;
    // A measured cross size is cut to the room left between the margins, while an explicitly given
    // one may exceed it.
    if (item.cross > crossRoom && !crossSize.isSpecifiedSize()) item.cross = crossRoom;
    if (child->m_weight > 0) item.weight = child->m_weight;
    else if (mainSize.isMatchParent()) item.weight = 1;
    // An explicit main size overrides the weight. A match-parent child without a weight has been
    // given 1, so it shares the rest with the weighted ones.
    if (item.weight > 0 && !mainSize.isSpecifiedSize()) {
      weights += item.weight;
    } else {
      item.weight = 0;
      item.main = std::max(0, static_cast<int>(vertical ? desired.cy : desired.cx));
      used += item.main;
    }
    used += extMain;
    items.push_back(item);
  }
  if (items.empty()) return;
  used += interval * static_cast<int>(items.size() - 1);
  // When fixed sizes already exceed the box, the rest is 0 and weighted children get no length.
  int remaining = std::max(0, mainAvail - used);
  int handedOut = 0;
  float weightsLeft = weights;
  for (LinearItem& item : items) {
    if (item.weight <= 0) continue;
    weightsLeft -= item.weight;
    // The last weighted child takes what rounding left over.
    item.main = weightsLeft <= 0 ? remaining - handedOut : static_cast<int>(remaining * item.weight / weights);
    handedOut += item.main;
  }
  int pos = vertical ? rc.top : rc.left;
  for (LinearItem& item : items) {
    SWindow* child = item.window;
    // The child's own gravity wins over the parent's; if neither is centre or right, the child
    // sits at the near side.
    int gravity = child->m_layoutGravity != G_Undefined ? child->m_layoutGravity : parent->m_gravity;
    int crossNear = vertical ? rc.left + item.ext.left : rc.top + item.ext.top;
    int crossFar = vertical ? rc.right - item.ext.right : rc.bottom - item.ext.bottom;
    int c = crossNear;
    // Centring happens between the margins: from 10 to 110, a child of 40 starts at 10 + 30 = 40.
    if (gravity == G_Center) c = crossNear + (crossFar - crossNear - item.cross) / 2;
    else if (gravity == G_Right) c = crossFar - item.cross;
    pos += vertical ? item.ext.top : item.ext.left;
    CRect target = vertical ? CRect(c, pos, c + item.cross, pos + item.main) : CRect(pos, c, pos + item.main, c + item.cross);
    child->SetWindowRect(target);
    // The far margin and the interval are added together; they do not collapse.
    pos += item.main + (vertical ? item.ext.bottom : item.ext.right) + interval;
  }
}

void SLayoutEngine::LayoutChildren(SWindow* parent) {
  CRect rc = parent->GetChildrenLayoutRect();
  switch (parent->m_layoutType) {
    case SWindow::Layout_VBox: LayoutLinear(parent, rc, true); break;
    case SWindow::Layout_HBox: LayoutLinear(parent, rc, false); break;
    // A layout type other than the two boxes is placed by anchors.
    default: LayoutAnchor(parent, rc, true, nullptr); break;
  }
}

CSize SLayoutEngine::ChildrenContentSize(SWindow* parent, int wid) {
  CSize size;
  int scale = parent->GetScale();
  if (parent->m_layoutType == SWindow::Layout_Anchor) {
    // A free width is laid out as 0 here, so anchors to the far edge are counted from the left
    // corner.
    CRect rc(0, 0, wid > 0 ? wid : 0, 0);
    LayoutAnchor(parent, rc, false, &size);
    return size;
  }
  bool vertical = parent->m_layoutType == SWindow::Layout_VBox;
  int interval = parent->m_interval.toPixelSize(scale);
  int count = 0;
  for (SWindow* child = parent->m_pFirstChild; child; child = child->m_pNextSibling) {
    if (!child->m_bVisible) continue;
    CRect ext(child->m_extend.toPixelRect(child->GetScale()));
    int room = wid;
    // The child sees the width without its margins; they are added back to the total further down.
    // A free width stays free.
    if (vertical && room > 0) room -= ext.left + ext.right;
    CSize d = child->GetDesiredSize(vertical ? room : -1, vertical ? -1 : -1);
    d.cx = std::max(0L, static_cast<long>(d.cx));
    d.cy = std::max(0L, static_cast<long>(d.cy));
    if (vertical) {
      size.cx = std::max(size.cx, static_cast<LONG>(d.cx + ext.left + ext.right));
      size.cy += d.cy + ext.top + ext.bottom;
    } else {
      size.cy = std::max(size.cy, static_cast<LONG>(d.cy + ext.top + ext.bottom));
      size.cx += d.cx + ext.left + ext.right;
    }
    ++count;
  }
  // Gaps lie between children, so three of them add two intervals.
  if (count > 1) (vertical ? size.cy : size.cx) += interval * (count - 1);
  return size;
}

// Sizes of 0 and above are explicit and already include the padding. The negative values keep
// their special meaning through toPixelSize: -1 wraps the content and -2 takes the parent's size.
CSize SLayoutEngine::DesiredSize(SWindow* w, int parentWidth, int parentHeight) {
  int scale = w->GetScale();
  CRect pad = w->m_style.GetPadding(scale), margin = w->m_style.GetMargin(scale);
  int padW = pad.left + pad.right + margin.left + margin.right;
  int padH = pad.top + pad.bottom + margin.top + margin.bottom;
  int width = w->m_width.toPixelSize(scale), height = w->m_height.toPixelSize(scale);
  int maxW = w->m_maxWidth.isSpecifiedSize() ? w->m_maxWidth.toPixelSize(scale) : -1;
  int maxH = w->m_maxHeight.isSpecifiedSize() ? w->m_maxHeight.toPixelSize(scale) : -1;
  // With both sides explicit, the content is not measured at all.
  if (width >= 0 && height >= 0) return CSize(width, height);
  // The content's width limit comes from the explicit width, else the parent's, else the maximum,
  // each less padding and margin. A width of 200 with 10 of padding on each side and no margin
  // leaves 180; -1 means no limit.
  int limit = -1;
  if (width >= 0) limit = width - padW;
  else if (width == -2 && parentWidth >= 0) limit = parentWidth - padW;
  else if (maxW >= 0) limit = maxW - padW;
  CSize content = w->GetContentSize(limit);
  // A window without content takes the size of its background skin.
  if (content.cx == 0 && content.cy == 0 && w->m_pBgSkin) content = w->m_pBgSkin->GetSkinSize();
  int cx = width >= 0 ? width : (width == -2 ? std::max(0, parentWidth) : content.cx + padW);
  int cy = height >= 0 ? height : (height == -2 ? std::max(0, parentHeight) : content.cy + padH);
  // The maximum caps wrap-content sides; explicit and match-parent sizes ignore it.
  if (width == -1 && maxW >= 0) cx = std::min(cx, maxW);
  if (height == -1 && maxH >= 0) cy = std::min(cy, maxH);
  return CSize(cx, cy);
}

}  // namespace SOUI
