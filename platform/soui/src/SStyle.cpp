/*
 * Holds a widget's text style, with colours and fonts for four states, and keeps named style nodes
 * in pools. SetAttribute splits a name such as colorTextHover into a property and a state index,
 * the same index SState2Index derives from window state bits, and the getters fall back to the
 * normal state where nothing was set. Style lookup goes through the pushed pools and then the
 * current UI definition's pool.
 */
#include "soui/SStyle.h"

#include <vector>

#include "soui/SAttrUtil.h"
#include "soui/SSkin.h"
#include "soui/SUiDef.h"

#include "SPoolStack.h"

namespace SOUI {
namespace {

// Pushed pools, oldest first; each holds a reference.
SPoolStack<SStylePool>& PoolStack() {
  static SPoolStack<SStylePool> stack;
  return stack;
}

struct StateSuffix {
  const wchar_t* suffix;
  int index;
};
// The indices must match SState2Index and the four-element arrays in SwndStyle. The empty suffix
// stands for the normal state, and both push spellings share 2.
constexpr StateSuffix kStates[] = {{L"", 0}, {L"Hover", 1}, {L"Push", 2}, {L"Pushdown", 2}, {L"Disable", 3}};

// "colorTextHover" with prefix "colorText" -> 1; -1 when the name is not prefix + a state.
int StateOf(const SStringW& name, const wchar_t* prefix) {
  int len = static_cast<int>(std::wcslen(prefix));
  if (name.Left(len).CompareNoCase(prefix) != 0) return -1;
  SStringW rest = name.Mid(len);
  // The whole remainder must match, so "fontSize" is not a font state and yields -1.
  for (const StateSuffix& s : kStates)
    if (rest.CompareNoCase(s.suffix) == 0) return s.index;
  return -1;
}

}  // namespace

// The order of the tests sets the priority: disabled beats pushed or checked, which beat hover. A
// hovered and pressed widget gets 2.
int SState2Index(DWORD state) {
  if (state & WndState_Disable) return 3;
  if (state & (WndState_PushDown | WndState_Check)) return 2;
  if (state & WndState_Hover) return 1;
  return 0;
}

SwndStyle::SwndStyle() {
  // CR_INVALID marks a colour as not set, which is what the getters test. Only the normal text
  // colour gets a real default, opaque black.
  for (int i = 0; i < 4; ++i) {
    m_crText[i] = CR_INVALID;
    m_crBkgnd[i] = CR_INVALID;
  }
  m_crText[0] = RGBA(0, 0, 0, 0xFF);
}

HRESULT SwndStyle::SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) {
  int state;
  // State names are tried first; whatever matches none of the three prefixes goes to SetStateless.
  if ((state = StateOf(name, L"colorText")) >= 0) {
    m_crText[state] = ParseColor(value);
    return S_OK;
  }
  if ((state = StateOf(name, L"colorBkgnd")) >= 0) {
    m_crBkgnd[state] = ParseColor(value);
    return S_OK;
  }
  if ((state = StateOf(name, L"font")) >= 0) {
    m_fontDesc[state] = value;
    // Drops the cached font so that GetTextFont builds it from the new description.
    m_fonts[state] = nullptr;
    return S_OK;
  }
  return SetStateless(name, value, loading);
}

HRESULT SwndStyle::OnAttrPadding(const SStringW& value, BOOL) {
  m_padding.parseString(value);
  return S_OK;
}

HRESULT SwndStyle::OnAttrMargin(const SStringW& value, BOOL) {
  m_margin.parseString(value);
  return S_OK;
}

HRESULT SwndStyle::OnAttrAlign(const SStringW& value, BOOL) {
  if (value.CompareNoCase(L"center") == 0) m_align = DT_CENTER;
  else if (value.CompareNoCase(L"right") == 0) m_align = DT_RIGHT;
  else m_align = DT_LEFT;
  // Recorded for an unknown word too, which counts as left.
  m_alignSet = true;
  return S_OK;
}

HRESULT SwndStyle::OnAttrVAlign(const SStringW& value, BOOL) {
  if (value.CompareNoCase(L"top") == 0) m_valign = DT_TOP;
  else if (value.CompareNoCase(L"bottom") == 0) m_valign = DT_BOTTOM;
  else m_valign = DT_VCENTER;
  return S_OK;
}

HRESULT SwndStyle::OnAttrRound(const SStringW& value, BOOL) {
  SStringW parts[2];
  int n = SplitString(value, L',', parts, 2);
  m_roundX = SLayoutSize::fromString(n > 0 ? parts[0] : SStringW(L"0"));
  // A single value serves both axes: "8" gives 8 and 8, while "8,4" gives 8 across and 4 down.
  m_roundY = n > 1 ? SLayoutSize::fromString(parts[1]) : m_roundX;
  return S_OK;
}

UINT SwndStyle::GetTextAlign() const {
  UINT format = m_align;
  if (m_bMultiLines) {
    format |= m_bWordBreak ? DT_WORDBREAK : 0;
  } else {
    // Vertical alignment is added only here because DrawText honours it only together with
    // DT_SINGLELINE.
    format |= DT_SINGLELINE | m_valign;
    if (m_bDotted) format |= DT_END_ELLIPSIS;
  }
  if (m_bMultiLines && m_bDotted) format |= DT_END_ELLIPSIS;
  return format | DT_NOPREFIX;
}

CRect SwndStyle::GetPadding(int scale) const { return CRect(m_padding.toPixelRect(scale)); }
CRect SwndStyle::GetMargin(int scale) const { return CRect(m_margin.toPixelRect(scale)); }

COLORREF SwndStyle::GetTextColor(int index) const {
  index &= 3;
  return m_crText[index] != CR_INVALID ? m_crText[index] : m_crText[0];
}

COLORREF SwndStyle::GetBkColor(int index) const {
  index &= 3;
  return m_crBkgnd[index] != CR_INVALID ? m_crBkgnd[index] : m_crBkgnd[0];
}

// Fonts are cached for one scale at a time; a call with another scale drops all four. Callers that
// alternate between scales make it create fonts again each time.
IFont* SwndStyle::GetTextFont(int index, int scale) {
  index &= 3;
  if (scale != m_fontScale) {
    ResetFonts();
    m_fontScale = scale;
  }
  // A state without its own description shares slot 0, so changing the normal font reaches it as
  // well. If slot 0 is empty too, the UI definition's default is used.
  if (m_fontDesc[index].IsEmpty()) index = 0;
  if (!m_fonts[index]) {
    SStringW desc = m_fontDesc[index];
    if (desc.IsEmpty() && GetCurrentUiDef()) desc = GetCurrentUiDef()->GetDefFontDesc();
    m_fonts[index] = GetFontByDesc(desc, scale);
  }
  return m_fonts[index];
}

CPoint SwndStyle::GetRound(int scale) const { return CPoint(m_roundX.toPixelSize(scale), m_roundY.toPixelSize(scale)); }

void SwndStyle::ResetFonts() {
  for (auto& font : m_fonts) font = nullptr;
}

BOOL SStylePool::Init(pugi::xml_node node) {
  if (!node) return FALSE;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.attribute("name").value();
    if (!*name) continue;
    // A pugi node is only a handle into its document. Copying into m_doc keeps the styles usable
    // after the source document is gone.
    pugi::xml_node copy = m_doc.append_copy(child);
    // A later style with the same name replaces the earlier entry. Existing styles are not cleared
    // first, so repeated calls add up.
    m_styles[XmlW(name)] = copy;
  }
  return TRUE;
}

// An unknown name gives an empty node, which tests as false.
pugi::xml_node SStylePool::GetStyle(const SStringW& name) const {
  auto it = m_styles.find(name);
  return it == m_styles.end() ? pugi::xml_node() : it->second;
}

void SStylePool::RemoveAll() {
  // The handles go first, since resetting the document invalidates the nodes they point to.
  m_styles.clear();
  m_doc.reset();
}

void SStylePoolMgr::PushStylePool(SStylePool* pool) { PoolStack().Push(pool); }

BOOL SStylePoolMgr::PopStylePool(SStylePool* pool) { return PoolStack().Pop(pool) ? TRUE : FALSE; }

pugi::xml_node SStylePoolMgr::GetStyle(const SStringW& name) {
  if (pugi::xml_node style = PoolStack().FindTopDown([&](SStylePool* pool) { return pool->GetStyle(name); }))
    return style;
  SUiDefInfo* uidef = GetCurrentUiDef();
  // This is the last place searched, so a name it lacks gives an empty node.
  if (uidef && uidef->GetStylePool()) return uidef->GetStylePool()->GetStyle(name);
  return pugi::xml_node();
}

void SStylePoolMgr::Clear() {
  PoolStack().Clear();
}

}  // namespace SOUI
