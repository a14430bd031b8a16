/*
 * Draws control backgrounds from images or plain colours and keeps these skins in pools by name
 * and scale. A control's state is mapped to a frame index, and the skin draws that frame into the
 * target rectangle. LoadSkins fills a pool from XML; GetSkin returns the exact scale or makes a
 * scaled copy of the nearest variant and stores it in the pool. SSkinPoolMgr searches the pushed
 * pools from the top, then the current UI definition's pool, then the system pool. Skins are
 * reference counted: a pool holds one reference per entry, and GetSkin hands out pointers without
 * adding one.
 */
#include "soui/SSkin.h"

#include <set>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "soui/SApplication.h"
#include "soui/SAttrUtil.h"
#include "soui/SUiDef.h"

#include "SPoolStack.h"

namespace SOUI {
namespace {

SPoolStack<SSkinPool>& SkinPoolStack() {
  static SPoolStack<SSkinPool> stack;
  return stack;
}

// Rounds to the nearest integer, halves upwards: 15 from 100 to 150 is 22.5 and gives 23.
// Computing in double avoids an integer overflow in the product. A scale of 0 or less in "from"
// returns the value unchanged instead of dividing by it.
int ScaleBy(int value, int to, int from) {
  if (from <= 0 || to == from) return value;
  return static_cast<int>(std::floor(static_cast<double>(value) * to / from + 0.5));
}

IBitmap* LoadSkinImage(const SStringW& src) {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app) return nullptr;
  SStringW type, name;
  // A source without a colon is a bare name and is looked up as type IMG.
  if (!ParseResID(src, type, name)) {
    type = L"IMG";
    name = src;
  }
  return app->LoadImage(type.c_str(), name.c_str());
}

}  // namespace

int ISkinObj::StateToIndex(DWORD state, int states) {
  int index = SState2Index(state);
  // A skin with fewer frames than the control has states shows its first frame for the missing
  // ones: index 3 with 3 states becomes 0.
  if (index >= states) index = 0;
  return index;
}

void ISkinObj::DrawByState(IRenderTarget* rt, LPCRECT rect, DWORD state, BYTE alpha) {
  DrawByIndex(rt, rect, StateToIndex(state, GetStates()), alpha);
}

HRESULT ISkinObj::OnAttrScale(const SStringW& value, BOOL) {
  m_scale = ParseInt(value);
  // Zero, negative or unreadable scales would spoil later size calculations, so they fall back to
  // 100 percent.
  if (m_scale <= 0) m_scale = 100;
  return S_FALSE;
}

HRESULT SSkinImgList::OnAttrSrc(const SStringW& value, BOOL) {
  IBitmap* image = LoadSkinImage(value);
  m_image = image;
  // m_image holds its own reference after the assignment, so the one from loading is given back.
  // Releasing before the assignment could destroy the bitmap. A failed load clears the old image,
  // and drawing then does nothing.
  if (image) image->Release();
  return image ? S_OK : E_FAIL;
}

HRESULT SSkinImgList::OnAttrStates(const SStringW& value, BOOL) {
  SetStates(ParseInt(value));
  return S_OK;
}

HRESULT SSkinImgList::OnAttrFilterLevel(const SStringW& value, BOOL) {
  if (value.CompareNoCase(L"low") == 0) m_filter = kLow_FilterLevel;
  else if (value.CompareNoCase(L"medium") == 0) m_filter = kMedium_FilterLevel;
  else if (value.CompareNoCase(L"high") == 0) m_filter = kHigh_FilterLevel;
  else if (value.CompareNoCase(L"none") == 0) m_filter = kNone_FilterLevel;
  else m_filter = ParseInt(value);
  return S_OK;
}

// The image is drawn for the skin's own scale.
HRESULT SSkinImgList::OnAttrImageScale(const SStringW& value, BOOL loading) {
  HRESULT hr = OnAttrScale(value, loading);
  // With both scales equal the image is used at its natural size. Scale changes only m_scale in
  // the copy, so the ratio of the two gives the size: an image made for 200 shows a 40-pixel frame
  // as 20 at scale 100.
  m_imageScale = m_scale;
  return hr;
}

// Cuts the image into m_states equal frames, stacked or side by side, so m_states must be above
// zero. The division drops a remainder: 100 pixels in 3 frames are 33 each, and the last frame
// ends at 99.
CRect SSkinImgList::FrameRect(int index) const {
  if (!m_image) return CRect();
  CSize size = m_image->Size();
  // An index out of range falls back to the first frame, so the rectangle stays within the image.
  if (index < 0 || index >= m_states) index = 0;
  if (m_vertical) {
    int h = size.cy / m_states;
    return CRect(0, index * h, size.cx, (index + 1) * h);
  }
  int w = size.cx / m_states;
  return CRect(index * w, 0, (index + 1) * w, size.cy);
}

// The low word holds tile or stretch, the high word the filter level.
UINT SSkinImgList::Mode() const { return MAKELONG(m_tile ? EM_TILE : EM_STRETCH, m_filter); }

SIZE SSkinImgList::GetSkinSize() const {
  CRect frame = FrameRect(0);
  return SIZE{ScaleBy(frame.Width(), m_scale, m_imageScale), ScaleBy(frame.Height(), m_scale, m_imageScale)};
}

void SSkinImgList::DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha) {
  if (!m_image || !rt || !rect) return;
  DrawFrame(rt, rect, FrameRect(index), alpha);
}

void SSkinImgList::DrawFrame(IRenderTarget* rt, LPCRECT rect, const CRect& src, BYTE alpha) {
  rt->DrawBitmapEx(rect, m_image, src, Mode(), alpha);
}

// Carries the fields shared by the image skins; the bitmap is shared, not duplicated. m_scale is
// left to the caller, and derived classes add their own fields in Scale. A new field that is not
// added here is lost in scaled copies.
void SSkinImgList::CopyTo(SSkinImgList* other) const {
  other->m_name = m_name;
  other->m_image = m_image;
  other->m_states = m_states;
  other->m_vertical = m_vertical;
  other->m_tile = m_tile;
  other->m_filter = m_filter;
  other->m_imageScale = m_imageScale;
}

// The new object's first reference belongs to the caller; in SSkinPool::GetSkin it passes to the
// pool. Derived classes need their own version, or the copy would lose their way of drawing.
ISkinObj* SSkinImgList::Scale(int scale) {
  auto* copy = new SSkinImgList;
  CopyTo(copy);
  copy->m_scale = scale;
  return copy;
}

HRESULT SSkinImgFrame::OnAttrMarginX(const SStringW& value, BOOL) {
  m_margin.left = m_margin.right = ParseInt(value);
  return S_OK;
}

HRESULT SSkinImgFrame::OnAttrMarginY(const SStringW& value, BOOL) {
  m_margin.top = m_margin.bottom = ParseInt(value);
  return S_OK;
}

// Draws the frame in nine parts so that borders keep their thickness when the middle grows. Source
// cuts use the margins in image pixels, destination cuts the scaled ones: a margin of 4 at twice
// the image's scale covers 8 pixels.
void SSkinImgFrame::DrawFrame(IRenderTarget* rt, LPCRECT rect, const CRect& src, BYTE alpha) {
  CRect dst(rect);
  // The destination's corners follow the skin's scale; never more than the destination.
  CRect m(ScaleBy(m_margin.left, m_scale, m_imageScale), ScaleBy(m_margin.top, m_scale, m_imageScale),
          ScaleBy(m_margin.right, m_scale, m_imageScale), ScaleBy(m_margin.bottom, m_scale, m_imageScale));
  // Margins that would overlap are cut to half each. With 8 on both sides and a width of 10, each
  // becomes 5 and the middle column vanishes.
  if (m.left + m.right > dst.Width()) m.left = m.right = dst.Width() / 2;
  if (m.top + m.bottom > dst.Height()) m.top = m.bottom = dst.Height() / 2;
  const int xs[4] = {src.left, src.left + m_margin.left, src.right - m_margin.right, src.right};
  const int ys[4] = {src.top, src.top + m_margin.top, src.bottom - m_margin.bottom, src.bottom};
  const int xd[4] = {dst.left, dst.left + m.left, dst.right - m.right, dst.right};
  const int yd[4] = {dst.top, dst.top + m.top, dst.bottom - m.bottom, dst.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      CRect s(xs[col], ys[row], xs[col + 1], ys[row + 1]);
      CRect d(xd[col], yd[row], xd[col + 1], yd[row + 1]);
      // A zero margin or a vanished middle leaves empty parts, which are skipped.
      if (s.IsRectEmpty() || d.IsRectEmpty()) continue;
      bool corner = row != 1 && col != 1;
      // Corners are stretched even in a tiled skin, so their shape is not repeated; only edges and
      // centre follow the tile setting.
      UINT mode = corner ? MAKELONG(EM_STRETCH, m_filter) : Mode();
      rt->DrawBitmapEx(d, m_image, s, mode, alpha);
    }
  }
}

ISkinObj* SSkinImgFrame::Scale(int scale) {
  auto* copy = new SSkinImgFrame;
  CopyTo(copy);
  copy->m_margin = m_margin;
  copy->m_scale = scale;
  return copy;
}

SSkinColorRect::SSkinColorRect() {
  // CR_INVALID marks a colour as not set, which DrawByIndex tests before it fills or draws a
  // border.
  for (auto& c : m_colors) c = CR_INVALID;
}

void SSkinColorRect::DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha) {
  if (!rt || !rect) return;
  // The mask keeps the index within the four colours, so 5 reads entry 1. A state without its own
  // colour uses the first; if that is not set either, there is no fill.
  COLORREF cr = m_colors[index & 3] != CR_INVALID ? m_colors[index & 3] : m_colors[0];
  // There is no image to relate to, so the radius is given for 100 percent.
  CPoint radius(ScaleBy(m_radius.x, m_scale, 100), ScaleBy(m_radius.y, m_scale, 100));
  BYTE old = rt->SetGlobalAlpha(alpha);
  if (cr != CR_INVALID) {
    if (radius.x || radius.y) rt->FillSolidRoundRect(rect, radius, cr);
    else rt->FillSolidRect(rect, cr);
  }
  if (m_border != CR_INVALID) {
    IPen* pen = nullptr;
    if (rt->CreatePen(PS_SOLID, m_border, m_borderWidth, &pen) == S_OK) {
      IRenderObj* oldPen = nullptr;
      rt->SelectObject(pen, &oldPen);
      CRect r(rect);
      if (radius.x || radius.y) rt->DrawRoundRect(r, radius);
      else rt->DrawRectangle(r);
      // The old pen goes back before the new one is released, so the target is not left with a pen
      // that is gone. SelectObject handed out a reference to the old pen, which is released as
      // well.
      rt->SelectObject(oldPen);
      if (oldPen) oldPen->Release();
      pen->Release();
    }
  }
  // The alpha belongs to the render target and would affect later drawing, so it is restored on
  // every path that changed it.
  rt->SetGlobalAlpha(old);
}

ISkinObj* SSkinColorRect::Scale(int scale) {
  auto* copy = new SSkinColorRect;
  for (int i = 0; i < 4; ++i) copy->m_colors[i] = m_colors[i];
  copy->m_border = m_border;
  copy->m_borderWidth = m_borderWidth;
  copy->m_radius = m_radius;
  copy->m_name = m_name;
  copy->m_scale = scale;
  return copy;
}

void SSkinScrollbar::DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha) {
  if (!m_image || !rt || !rect) return;
  // The index packs two numbers: the part in the low word selects the row, the state in the high
  // word the column. Part 2 in state 1 is the cell in the third row and second column.
  int part = LOWORD(index), state = HIWORD(index);
  // An unknown part draws nothing, while an unknown state falls back to the first column.
  if (part >= kParts) return;
  if (state >= m_states) state = 0;
  CSize size = m_image->Size();
  int w = size.cx / m_states, h = size.cy / kParts;
  CRect src(state * w, part * h, (state + 1) * w, (part + 1) * h);
  bool arrow = part == SB_LINEUP || part == SB_LINEDOWN || part == SB_LINELEFT || part == SB_LINERIGHT;
  // An arrow is stretched as one picture; the other parts go through DrawFrame, where their
  // margins keep their size.
  if (arrow) rt->DrawBitmapEx(rect, m_image, src, MAKELONG(EM_STRETCH, m_filter), alpha);
  else DrawFrame(rt, rect, src, alpha);
}

SIZE SSkinScrollbar::GetSkinSize() const {
  if (!m_image) return SIZE{0, 0};
  CSize size = m_image->Size();
  return SIZE{ScaleBy(size.cx / m_states, m_scale, m_imageScale), ScaleBy(size.cy / kParts, m_scale, m_imageScale)};
}

int SSkinScrollbar::GetIdealSize() const {
  // m_ideal is given in the image's scale. Without it, the width of one cell is used.
  if (m_ideal > 0) return ScaleBy(m_ideal, m_scale, m_imageScale);
  return GetSkinSize().cx;
}

ISkinObj* SSkinScrollbar::Scale(int scale) {
  auto* copy = new SSkinScrollbar;
  CopyTo(copy);
  copy->m_margin = m_margin;
  copy->m_ideal = m_ideal;
  copy->m_scale = scale;
  return copy;
}

SSkinPool::~SSkinPool() { RemoveAll(); }

int SSkinPool::LoadSkins(pugi::xml_node node) {
  SApplication* app = SApplication::getSingletonPtr();
  if (!node || !app) return 0;
  int loaded = 0;
  // A name defined here replaces every scale variant of an earlier definition (a layout's own
  // skin must not lose to another file's 200 % variant of the same name); the variants listed
  // together here stay together.
  std::set<SStringW> named;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    ISkinObj* skin = app->CreateSkinByName(XmlW(child.name()).c_str());
    if (!skin) continue;
    skin->InitFromXml(child);
    const SStringW name = skin->GetName();
    // Only the first skin of each name in this node clears the old variants, so a second variant
    // listed here does not remove the first. Unnamed skins clear nothing.
    if (!name.IsEmpty() && named.insert(name).second) {
      // Keys sort by name and then by scale, so INT_MIN finds the first variant and the others
      // follow directly.
      auto first = m_skins.lower_bound(std::make_pair(name, INT_MIN));
      auto last = first;
      while (last != m_skins.end() && last->first.first == name) last->second->Release(), ++last;
      m_skins.erase(first, last);
    }
    if (AddSkin(skin)) ++loaded;
    // AddSkin took its own reference, so the one from creation is dropped. A skin that AddSkin
    // refused is given up here.
    skin->Release();
  }
  return loaded;
}

BOOL SSkinPool::AddSkin(ISkinObj* skin) {
  if (!skin || SStringW(skin->GetName()).IsEmpty()) return FALSE;
  auto key = std::make_pair(SStringW(skin->GetName()), skin->GetScale());
  auto it = m_skins.find(key);
  // Taken before the old entry is released, so adding the very same object again does not destroy
  // it.
  skin->AddRef();
  if (it != m_skins.end()) {
    it->second->Release();
    it->second = skin;
  } else {
    m_skins[key] = skin;
  }
  return TRUE;
}

// Scaled copies are stored under the requested scale, so the next request is an exact hit. The
// pointer is borrowed: it can become invalid after RemoveAll or a LoadSkins that redefines the
// name, unless the caller adds a reference.
ISkinObj* SSkinPool::GetSkin(const SStringW& name, int scale) {
  auto exact = m_skins.find(std::make_pair(name, scale));
  if (exact != m_skins.end()) return exact->second;
  ISkinObj* nearest = nullptr;
  for (auto it = m_skins.lower_bound(std::make_pair(name, INT_MIN)); it != m_skins.end() && it->first.first == name; ++it) {
    // The smallest difference wins and a tie keeps the lower scale. With variants 100 and 200, a
    // request for 175 uses 200 and one for 150 uses 100.
    if (!nearest || std::abs(it->first.second - scale) < std::abs(nearest->GetScale() - scale)) nearest = it->second;
  }
  if (!nearest) return nullptr;
  ISkinObj* scaled = nearest->Scale(scale);
  // A skin that cannot be scaled is returned as it is, without a new entry.
  if (!scaled) return nearest;
  scaled->SetName(name);
  m_skins[std::make_pair(name, scale)] = scaled;  // the pool keeps the copy's reference
  return scaled;
}

void SSkinPool::RemoveAll() {
  for (auto& entry : m_skins) entry.second->Release();
  m_skins.clear();
}

void SSkinPoolMgr::PushSkinPool(SSkinPool* pool) { SkinPoolStack().Push(pool); }

BOOL SSkinPoolMgr::PopSkinPool(SSkinPool* pool) { return SkinPoolStack().Pop(pool) ? TRUE : FALSE; }

// The first pool that knows the name in any scale wins, because each pool scales its nearest
// variant. An exact scale further down is therefore not reached.
ISkinObj* SSkinPoolMgr::GetSkin(const SStringW& name, int scale) {
  if (name.IsEmpty()) return nullptr;
  if (ISkinObj* skin = SkinPoolStack().FindTopDown([&](SSkinPool* pool) { return pool->GetSkin(name, scale); }))
    return skin;
  SUiDefInfo* uidef = GetCurrentUiDef();
  if (uidef && uidef->GetSkinPool())
    if (ISkinObj* skin = uidef->GetSkinPool()->GetSkin(name, scale)) return skin;
  SApplication* app = SApplication::getSingletonPtr();
  if (app && app->GetSystemSkinPool()) return app->GetSystemSkinPool()->GetSkin(name, scale);
  return nullptr;
}

void SSkinPoolMgr::Clear() {
  // Empties only the stack of pushed pools; the UI definition's pool and the system pool still
  // answer.
  SkinPoolStack().Clear();
}

ISkinObj* GETSKIN(const SStringW& name, int scale) { return SSkinPoolMgr::GetSkin(name, scale); }

}  // namespace SOUI
