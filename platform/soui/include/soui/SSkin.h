#pragma once
// Skins: images drawn by window state (frame 0 normal, 1 hover, 2 pushed or checked,
// 3 disabled), and the skin pools that hold them by name and scale.

#include <list>
#include <map>

#include "soui/IRender.h"
#include "soui/SAutoRefPtr.h"
#include "soui/SObject.h"

namespace SOUI {

// Window state bits.
enum {
  WndState_Normal = 0,
  WndState_Hover = 1 << 0,
  WndState_PushDown = 1 << 1,
  WndState_Check = 1 << 2,
  WndState_Invisible = 1 << 3,
  WndState_Disable = 1 << 4,
};

class ISkinObj : public SObject {
 public:
  static const wchar_t* GetClassName() { return L"skinobj"; }
  static const wchar_t* BaseClassName() { return nullptr; }
  static int GetClassType() { return Skin; }
  static BOOL IsClassName(const wchar_t* name) { return SClassNameEquals(name, GetClassName()); }
  const wchar_t* GetObjectClass() const override { return GetClassName(); }
  int GetObjectType() const override { return GetClassType(); }
  BOOL IsClass(const wchar_t* name) const override { return IsClassName(name); }

  // Draws the frame for a window state.
  void DrawByState(IRenderTarget* rt, LPCRECT rect, DWORD state, BYTE alpha = 0xFF);
  virtual void DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha = 0xFF) = 0;
  // One frame's size at the skin's scale.
  virtual SIZE GetSkinSize() const = 0;
  virtual int GetStates() const { return 1; }
  virtual BOOL IgnoreState() const { return GetStates() < 2; }
  int GetScale() const { return m_scale; }
  // A copy drawn at another scale (one reference for the caller).
  virtual ISkinObj* Scale(int scale) = 0;
  const wchar_t* GetName() const override { return m_name.c_str(); }
  void SetName(const SStringW& name) { m_name = name; }

  // Frame index by state.
  static int StateToIndex(DWORD state, int states);

  typedef SObject __baseCls;  // where the attribute map passes unknown names
  SOUI_ATTRS_BEGIN()
    ATTR_STRINGW_RAW(L"name", m_name, FALSE)
    ATTR_CUSTOM(L"scale", OnAttrScale)
  SOUI_ATTRS_END()

 protected:
  HRESULT OnAttrScale(const SStringW& value, BOOL loading);

  SStringW m_name;
  int m_scale = 100;
};

// An image split into N frames side by side (or stacked with vertical="1").
class SSkinImgList : public TObjRefImpl<ISkinObj> {
  SOUI_CLASS_NAME_EX(SSkinImgList, ISkinObj, L"imglist", Skin)
 public:
  void DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha = 0xFF) override;
  SIZE GetSkinSize() const override;
  int GetStates() const override { return m_states; }
  ISkinObj* Scale(int scale) override;
  void SetImage(IBitmap* bitmap) { m_image = bitmap; }
  IBitmap* GetImage() const { return m_image; }
  void SetStates(int states) { m_states = states > 0 ? states : 1; }

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"src", OnAttrSrc)
    ATTR_CUSTOM(L"states", OnAttrStates)
    ATTR_BOOL(L"vertical", m_vertical, TRUE)
    ATTR_BOOL(L"tile", m_tile, TRUE)
    ATTR_CUSTOM(L"filterLevel", OnAttrFilterLevel)
    ATTR_CUSTOM(L"scale", OnAttrImageScale)
    ATTR_IGNORE(L"alpha")
    ATTR_IGNORE(L"enableColorize")
    ATTR_IGNORE(L"autoColorize")
    ATTR_IGNORE(L"enableScale")
  SOUI_ATTRS_END()

 protected:
  HRESULT OnAttrSrc(const SStringW& value, BOOL loading);
  HRESULT OnAttrStates(const SStringW& value, BOOL loading);
  HRESULT OnAttrFilterLevel(const SStringW& value, BOOL loading);
  HRESULT OnAttrImageScale(const SStringW& value, BOOL loading);

  void CopyTo(SSkinImgList* other) const;
  CRect FrameRect(int index) const;
  virtual void DrawFrame(IRenderTarget* rt, LPCRECT rect, const CRect& src, BYTE alpha);
  UINT Mode() const;

  SAutoRefPtr<IBitmap> m_image;
  int m_states = 1;
  bool m_vertical = false;
  bool m_tile = false;
  int m_filter = kNone_FilterLevel;
  int m_imageScale = 100;  // the scale the image was drawn for
};

// Nine-grid frames: corners kept, edges and centre stretched (or tiled).
class SSkinImgFrame : public SSkinImgList {
  SOUI_CLASS_NAME_EX(SSkinImgFrame, SSkinImgList, L"imgframe", Skin)
 public:
  ISkinObj* Scale(int scale) override;
  CRect GetMargin() const { return m_margin; }

  SOUI_ATTRS_BEGIN()
    ATTR_RECT(L"margin", m_margin, TRUE)
    ATTR_CUSTOM(L"margin-x", OnAttrMarginX)
    ATTR_CUSTOM(L"marginX", OnAttrMarginX)
    ATTR_CUSTOM(L"margin-y", OnAttrMarginY)
    ATTR_CUSTOM(L"marginY", OnAttrMarginY)
    ATTR_INT(L"left", m_margin.left, TRUE)
    ATTR_INT(L"top", m_margin.top, TRUE)
    ATTR_INT(L"right", m_margin.right, TRUE)
    ATTR_INT(L"bottom", m_margin.bottom, TRUE)
  SOUI_ATTRS_END()

 protected:
  HRESULT OnAttrMarginX(const SStringW& value, BOOL loading);
  HRESULT OnAttrMarginY(const SStringW& value, BOOL loading);

  void DrawFrame(IRenderTarget* rt, LPCRECT rect, const CRect& src, BYTE alpha) override;
  CRect m_margin;  // in image pixels
};

// Filled (optionally rounded, optionally bordered) rectangles, one colour per state.
class SSkinColorRect : public TObjRefImpl<ISkinObj> {
  SOUI_CLASS_NAME_EX(SSkinColorRect, ISkinObj, L"colorrect", Skin)
 public:
  SSkinColorRect();
  void DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha = 0xFF) override;
  SIZE GetSkinSize() const override { return SIZE{0, 0}; }
  int GetStates() const override { return 4; }
  ISkinObj* Scale(int scale) override;

  SOUI_ATTRS_BEGIN()
    ATTR_COLOR(L"normal", m_colors[0], TRUE)
    ATTR_COLOR(L"colorNormal", m_colors[0], TRUE)
    ATTR_COLOR(L"hover", m_colors[1], TRUE)
    ATTR_COLOR(L"colorHover", m_colors[1], TRUE)
    ATTR_COLOR(L"pushdown", m_colors[2], TRUE)
    ATTR_COLOR(L"colorPushdown", m_colors[2], TRUE)
    ATTR_COLOR(L"disable", m_colors[3], TRUE)
    ATTR_COLOR(L"colorDisable", m_colors[3], TRUE)
    ATTR_COLOR(L"border", m_border, TRUE)
    ATTR_COLOR(L"colorBorder", m_border, TRUE)
    ATTR_INT(L"borderWidth", m_borderWidth, TRUE)
    ATTR_POINT(L"round", m_radius, TRUE)
    ATTR_POINT(L"corner", m_radius, TRUE)
    ATTR_POINT(L"radius", m_radius, TRUE)
  SOUI_ATTRS_END()

 private:
  COLORREF m_colors[4];
  COLORREF m_border = CR_INVALID;
  int m_borderWidth = 1;
  CPoint m_radius;
};

// Scroll bar parts. The image holds one row per part (arrow up, arrow down, vertical thumb,
// vertical rail, arrow left, arrow right, horizontal thumb, horizontal rail) and one column
// per state (normal, hover, pushed, disabled); "margin" is the nine-grid of thumbs and rails.
class SSkinScrollbar : public SSkinImgFrame {
  SOUI_CLASS_NAME_EX(SSkinScrollbar, SSkinImgFrame, L"scrollbar", Skin)
 public:
  enum Part { SB_LINEUP = 0, SB_LINEDOWN, SB_VTHUMB, SB_VRAIL, SB_LINELEFT, SB_LINERIGHT, SB_HTHUMB, SB_HRAIL, kParts };
  SSkinScrollbar() { m_states = 4; }
  // index: MAKELONG(part, state index)
  void DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha = 0xFF) override;
  SIZE GetSkinSize() const override;
  ISkinObj* Scale(int scale) override;
  SOUI_ATTRS_BEGIN()
    ATTR_INT(L"size", m_ideal, TRUE)
    ATTR_INT(L"idealSize", m_ideal, TRUE)
  SOUI_ATTRS_END()
  // The width of a vertical bar (height of a horizontal one) at the skin's scale.
  int GetIdealSize() const;

 private:
  int m_ideal = 0;
};

// Named skins; a name can have variants per scale ("scale" attribute of the skin).
class SSkinPool : public TObjRefImpl<IObjRef> {
 public:
  ~SSkinPool() override;
  // Creates the node's children through the application's skin factories.
  int LoadSkins(pugi::xml_node node);
  BOOL AddSkin(ISkinObj* skin);
  // Exact scale, else a scaled copy of the nearest variant (cached).
  ISkinObj* GetSkin(const SStringW& name, int scale);
  void RemoveAll();
  bool IsEmpty() const { return m_skins.empty(); }

 private:
  std::map<std::pair<SStringW, int>, ISkinObj*> m_skins;  // each holds a reference
};

class SSkinPoolMgr {
 public:
  static void PushSkinPool(SSkinPool* pool);
  static BOOL PopSkinPool(SSkinPool* pool);
  // Pushed pools newest first, then the UI definition's global pool, then the system pool.
  static ISkinObj* GetSkin(const SStringW& name, int scale);
  static void Clear();
};

// A skin by name at a scale (borrowed; pools keep it alive), or null.
ISkinObj* GETSKIN(const SStringW& name, int scale);

}  // namespace SOUI
