#pragma once
// Window styles and the style pools: named "class" attribute sets, looked up through a stack of
// pools and then the UI definition's global pool.

#include <list>
#include <map>

#include <pugixml.hpp>

#include "soui/IRender.h"
#include "soui/SAutoRefPtr.h"
#include "soui/SLayoutSize.h"
#include "soui/SObject.h"

namespace SOUI {

// Indexes of per-state values: normal, hover, pushed, disabled.
int SState2Index(DWORD state);

class SwndStyle {
 public:
  SwndStyle();
  // S_OK / S_FALSE when the attribute belongs to the style; E_NOTIMPL when it does not.
  HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL loading);

  UINT GetTextAlign() const;
  CRect GetPadding(int scale) const;
  CRect GetMargin(int scale) const;
  COLORREF GetTextColor(int stateIndex) const;
  COLORREF GetBkColor(int stateIndex) const;
  // The font of a state (falls back to the normal state's, then to the default font).
  IFont* GetTextFont(int stateIndex, int scale);
  CPoint GetRound(int scale) const;
  void SetTextColor(int stateIndex, COLORREF cr) { m_crText[stateIndex & 3] = cr; }
  void SetFont(int stateIndex, const SStringW& desc) { m_fontDesc[stateIndex & 3] = desc; m_fonts[stateIndex & 3] = nullptr; }
  void SetAlign(UINT align) { m_align = align; }
  void SetVAlign(UINT align) { m_valign = align; }
  // Fonts are re-made at the next use (after a scale or language change).
  void ResetFonts();

  SStringW m_strClass;
  SStringW m_strCursor;
  SStringW m_strSkin;  // background skin name (the window resolves it)
  SStringW m_strNcSkin;
  COLORREF m_crBorder = CR_INVALID;
  BYTE m_byAlpha = 0xFF;
  bool m_bDotted = false;
  bool m_bWordBreak = false;
  bool m_bMultiLines = false;
  bool m_bTrackMouseEvent = false;
  bool m_bBkgndBlend = true;

 private:
  // The attributes without a per-state form.
  SOUI_ATTRS_FUNC_BEGIN(SetStateless)
    ATTR_STRINGW_RAW(L"class", m_strClass, FALSE)
    ATTR_COLOR(L"colorBorder", m_crBorder, TRUE)
    ATTR_CUSTOM(L"padding", OnAttrPadding)
    ATTR_CUSTOM(L"inset", OnAttrPadding)
    ATTR_LAYOUTSIZE(L"padding_left", m_padding.left, TRUE)
    ATTR_LAYOUTSIZE(L"padding_top", m_padding.top, TRUE)
    ATTR_LAYOUTSIZE(L"padding_right", m_padding.right, TRUE)
    ATTR_LAYOUTSIZE(L"padding_bottom", m_padding.bottom, TRUE)
    ATTR_CUSTOM(L"margin", OnAttrMargin)
    ATTR_CUSTOM(L"align", OnAttrAlign)
    ATTR_CUSTOM(L"valign", OnAttrVAlign)
    ATTR_BOOL(L"dotted", m_bDotted, TRUE)
    ATTR_BOOL(L"wordBreak", m_bWordBreak, TRUE)
    ATTR_BOOL(L"multiLines", m_bMultiLines, TRUE)
    ATTR_CUSTOM(L"round", OnAttrRound)
    ATTR_STRINGW_RAW(L"cursor", m_strCursor, FALSE)
    ATTR_INT(L"alpha", m_byAlpha, TRUE)
    ATTR_BOOL(L"trackMouseEvent", m_bTrackMouseEvent, FALSE)
    ATTR_BOOL(L"bkgndBlend", m_bBkgndBlend, TRUE)
  SOUI_ATTRS_FUNC_END()
  HRESULT OnAttrPadding(const SStringW& value, BOOL loading);
  HRESULT OnAttrMargin(const SStringW& value, BOOL loading);
  HRESULT OnAttrAlign(const SStringW& value, BOOL loading);
  HRESULT OnAttrVAlign(const SStringW& value, BOOL loading);
  HRESULT OnAttrRound(const SStringW& value, BOOL loading);

  UINT m_align = DT_LEFT;
  UINT m_valign = DT_VCENTER;
  bool m_alignSet = false;
  SLayoutRect m_padding;
  SLayoutRect m_margin;
  SLayoutSize m_roundX, m_roundY;
  COLORREF m_crText[4];
  COLORREF m_crBkgnd[4];
  SStringW m_fontDesc[4];
  SAutoRefPtr<IFont> m_fonts[4];
  int m_fontScale = 0;
};

class SStylePool : public TObjRefImpl<IObjRef> {
 public:
  // Loads the "class" children (and any child with a "name") of the node.
  BOOL Init(pugi::xml_node node);
  pugi::xml_node GetStyle(const SStringW& name) const;
  bool IsEmpty() const { return m_styles.empty(); }
  void RemoveAll();
  int Count() const { return static_cast<int>(m_styles.size()); }

 private:
  pugi::xml_document m_doc;
  std::map<SStringW, pugi::xml_node> m_styles;
};

// The stack of pools pushed by windows; the newest is searched first, then the global pool.
class SStylePoolMgr {
 public:
  static void PushStylePool(SStylePool* pool);
  // Removes that pool wherever it stands; FALSE when it was not on the stack.
  static BOOL PopStylePool(SStylePool* pool);
  static pugi::xml_node GetStyle(const SStringW& name);
  static void Clear();
};

}  // namespace SOUI
