#pragma once
// The windowless control: a node of the control tree of a host window, with attributes,
// layout, painting through IRenderTarget, input routed by the host, windowless timers and
// events. Controls derive from it and extend its message map and attribute handler.

#include <pugixml.hpp>

#include "soui/IRender.h"
#include "soui/SAttrUtil.h"
#include "soui/SAutoRefPtr.h"
#include "soui/SEventSet.h"
#include "soui/SLayoutSize.h"
#include "soui/SMsgMap.h"
#include "soui/SObject.h"
#include "soui/SSkin.h"
#include "soui/SStyle.h"
#include "soui/STrText.h"
#include "soui/SwndContainer.h"

namespace SOUI {

// GetWindow relations.
enum { GSW_FIRSTCHILD = 0, GSW_LASTCHILD, GSW_PREVSIBLING, GSW_NEXTSIBLING, GSW_PARENT, GSW_OWNER };
#define ICWND_FIRST ((::SOUI::SWindow*)0)
#define ICWND_LAST ((::SOUI::SWindow*)-1)

// Dialog-code answers of a control (what keys it wants to keep).
#define SC_WANTARROWS 0x0001
#define SC_WANTTAB 0x0002
#define SC_WANTRETURN 0x0004
#define SC_WANTCHARS 0x0080
#define SC_WANTALLKEYS 0xFFFF
#define SC_WANTSYSKEY 0x80000000

// Gravity values for linear layouts.
enum { G_Undefined = -1, G_Left = 0, G_Top = 0, G_Center = 1, G_Right = 2, G_Bottom = 2 };

// The font and text colour a control's painting replaced.
struct SPainter {
  SAutoRefPtr<IRenderObj> oldFont;
  COLORREF oldTextColor = CR_INVALID;
};

struct SwndToolTipInfo {
  SWND swnd = 0;
  DWORD dwCookie = 0;
  CRect rcTarget;
  SStringW strTip;
};

// One coordinate of an anchor position: "N", "-N" (from the far edge), "[N" (after the
// previous sibling), "]N" (from the previous sibling's near edge), "|N" (from the centre),
// "%N" (percent of the parent).
struct SPosItem {
  enum Ref { Near = 0, Far, PrevFar, PrevNear, Center, Percent };
  Ref ref = Near;
  SLayoutSize value;
  float percent = 0;
  bool Parse(const SStringW& text);
};

class SWindow : public TObjRefImpl<SObject>, public ITrCtxProvider {
  SOUI_CLASS_NAME_EX(SWindow, SObject, L"window", Window)

 public:
  enum LayoutType { Layout_Anchor = 0, Layout_VBox, Layout_HBox };

  SWindow();
  ~SWindow() override;

  // --- identity ---
  SWND GetSwnd() const { return m_swnd; }
  int GetID() const override { return m_nID; }
  void SetID(int id) { m_nID = id; }
  const wchar_t* GetName() const override { return m_strName.c_str(); }
  void SetName(const SStringW& name) { m_strName = name; }
  ULONG_PTR GetUserData() const { return m_uData; }
  void SetUserData(ULONG_PTR data) { m_uData = data; }

  // --- tree ---
  SWindow* GetParent() const { return m_pParent; }
  SWindow* GetRoot() const;
  SWindow* GetWindow(int relation) const;
  SWindow* GetChild(int index) const;  // 0-based, null when out of range
  UINT GetChildrenCount() const { return m_nChildrenCount; }
  // Takes over one reference of child. after: ICWND_FIRST, ICWND_LAST or a child.
  void InsertChild(SWindow* child, SWindow* after = ICWND_LAST);
  // Unlinks child (the caller gets the tree's reference).
  BOOL RemoveChild(SWindow* child);
  BOOL DestroyChild(SWindow* child);
  void DestroyAllChildren();
  // Removes this control from its parent and releases it.
  BOOL DestroyWindow();
  SWindow* GetOwner() const { return m_pOwner ? m_pOwner : m_pParent; }
  void SetOwner(SWindow* owner) { m_pOwner = owner; }
  BOOL IsDescendant(const SWindow* ancestor) const;

  // Depth -1: any depth.
  SWindow* FindChildByID(int id, int depth = -1);
  SWindow* FindChildByName(const wchar_t* name, int depth = -1);
  template <class T>
  T* FindChildByName2(const wchar_t* name, int depth = -1) {
    SWindow* found = FindChildByName(name, depth);
    if (!found || !found->IsClass(T::GetClassName())) {
      TraceFindFailure(T::GetClassName(), name, depth);
      return nullptr;
    }
    return static_cast<T*>(found);
  }
  template <class T>
  T* FindChildByID2(int id, int depth = -1) {
    SWindow* found = FindChildByID(id, depth);
    return found && found->IsClass(T::GetClassName()) ? static_cast<T*>(found) : nullptr;
  }

  // --- creation ---
  BOOL InitFromXml(pugi::xml_node node) override;
  // Creates the element children of node; a control may skip some (CreateChildByName null).
  virtual BOOL CreateChildren(pugi::xml_node node);
  // A child from a snippet ("<window .../>") or a node; null on failure.
  SWindow* CreateChildren(const wchar_t* xml);
  virtual SWindow* CreateChildByName(const wchar_t* name);
  ISwndContainer* GetContainer() const { return m_pContainer; }
  void SetContainer(ISwndContainer* container);

  // --- attributes ---
  HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) override;
  using SObject::SetAttribute;
  SwndStyle& GetStyle() { return m_style; }
  const SwndStyle& GetStyle() const { return m_style; }
  SStringW GetTrCtx() const override;
  ISkinObj* GetBkgndSkin() const { return m_pBgSkin; }

  // --- text ---
  virtual void SetWindowText(const wchar_t* text);
  virtual SStringW GetWindowText(BOOL raw = FALSE) const { return m_strText.GetText(raw); }
  void SetToolTipText(const wchar_t* text);
  SStringW GetToolTipText() const { return m_strToolTipText.GetText(); }

  // --- state ---
  DWORD GetState() const { return m_dwState; }
  // Sets and clears bits; returns the old state. Fires EventSwndStateChanged.
  DWORD ModifyState(DWORD add, DWORD remove, BOOL update = FALSE);
  BOOL IsChecked() const { return (m_dwState & WndState_Check) != 0; }
  void SetCheck(BOOL check);
  // Visible: this and every parent shown (checkParent) or only this.
  BOOL IsVisible(BOOL checkParent = FALSE) const;
  void SetVisible(BOOL visible, BOOL update = FALSE);
  BOOL IsDisabled(BOOL checkParent = FALSE) const;
  void EnableWindow(BOOL enable, BOOL update = FALSE);
  BOOL IsFocusable() const;
  void SetFocusable(BOOL focusable) { m_bFocusable = focusable; }
  BOOL IsMsgTransparent() const { return m_bMsgTransparent; }
  BOOL IsFocused() const;
  void SetFocus();
  void KillFocus();
  SWND SetCapture();
  BOOL ReleaseCapture();
  SWND GetCapture() const;
  // For the host: the tip of the control under pt.
  virtual BOOL UpdateToolTip(CPoint pt, SwndToolTipInfo& tipInfo);
  // The cursor the control wants at pt; FALSE leaves the host's arrow.
  virtual BOOL OnSetCursor(const CPoint& pt);
  virtual UINT OnGetDlgCode() const { return 0; }
  // What the host window answers to WM_NCHITTEST over this control (HTCAPTION drags the
  // host); HTCLIENT by default.
  virtual LRESULT OnNcHitTest(CPoint pt) { return HTCLIENT; }

  // --- caret (host client coordinates) ---
  BOOL CreateCaret(int width, int height) { return m_pContainer && m_pContainer->OnCreateCaret(m_swnd, width, height); }
  BOOL SetCaretPos(int x, int y) { return m_pContainer && m_pContainer->OnSetCaretPos(x, y); }
  BOOL DestroyCaret() { return m_pContainer && m_pContainer->OnDestroyCaret(); }

  // --- timers (delivered as WM_TIMER2 with the id) ---
  BOOL SetTimer(char id, UINT elapse);
  BOOL KillTimer(char id);

  // --- geometry (host client coordinates) ---
  CRect GetWindowRect() const { return m_rcWindow; }
  void GetWindowRect(LPRECT rect) const { *rect = m_rcWindow; }
  // The window rectangle less the non-client margin.
  virtual CRect GetClientRect() const;
  void GetClientRect(LPRECT rect) const { *rect = GetClientRect(); }
  // Where children go: the client rectangle less the padding.
  virtual CRect GetChildrenLayoutRect() const;
  // Places the control; the parent's next layout pass places it again.
  void Move(LPCRECT rect);
  void Move(int x, int y, int cx = -1, int cy = -1);
  // Lays the children out within the current rectangle, then their children.
  virtual void UpdateChildrenPosition();
  // Asks the host for a new layout pass of this control's parent (or of this, the root).
  void RequestRelayout();
  BOOL IsLayoutDirty() const { return m_bLayoutDirty; }
  // Runs the pending layout now (the root lays out the whole tree).
  void UpdateLayout();
  // Size for the parent's layout: explicit sizes, else the content (text, children, skin).
  virtual CSize GetDesiredSize(int parentWidth, int parentHeight);
  // The content's size when the width is limited to wid (-1: no limit).
  virtual CSize GetContentSize(int wid);
  void Invalidate();
  void InvalidateRect(const CRect& rect);
  int GetScale() const;

  // --- layout parameters ---
  LayoutType GetLayoutType() const { return m_layoutType; }
  const SLayoutSize& GetLayoutWidth() const { return m_width; }
  const SLayoutSize& GetLayoutHeight() const { return m_height; }
  void SetLayoutSize(const SLayoutSize& width, const SLayoutSize& height);
  float GetWeight() const { return m_weight; }

  // --- painting ---
  // Paints this control and its children inside clip (host coordinates).
  virtual void RedrawRegion(IRenderTarget* rt, const CRect& clip);
  // The font and text colour of the current state, as before painting.
  void BeforePaintEx(IRenderTarget* rt);
  // As BeforePaintEx, keeping what was selected in painter for AfterPaint to restore.
  void BeforePaint(IRenderTarget* rt, struct SPainter& painter);
  void AfterPaint(IRenderTarget* rt, struct SPainter& painter);
  virtual void DrawText(IRenderTarget* rt, const wchar_t* text, int len, LPRECT rect, UINT format);
  virtual void DrawFocus(IRenderTarget* rt);
  UINT GetTextAlign() const { return m_style.GetTextAlign(); }
  CRect GetPadding() const { return m_style.GetPadding(GetScale()); }

  // --- hit testing ---
  // The deepest visible control under pt (host coordinates) that takes input, or 0.
  virtual SWND SwndFromPoint(CPoint pt, BOOL includeMsgTransparent = FALSE);
  BOOL IsContainPoint(CPoint pt, BOOL clientOnly = FALSE) const;

  // --- messages and events ---
  LRESULT SSendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL* handled = nullptr);
  BOOL IsMsgHandled() const { return m_bMsgHandled; }
  void SetMsgHandled(BOOL handled) { m_bMsgHandled = handled; }
  SEventSet* GetEventSet() { return &m_evtSet; }
  BOOL SubscribeEvent(DWORD id, const ISlotFunctor& slot) { return m_evtSet.subscribeEvent(id, slot); }
  BOOL UnsubscribeEvent(DWORD id, const ISlotFunctor& slot) { return m_evtSet.unsubscribeEvent(id, slot); }
  // Subscribers, then the owner (while bubbleUp), then at the top the host.
  virtual BOOL FireEvent(EventArgs& evt);
  BOOL FireCommand();
  BOOL FireCtxMenu(CPoint pt);

  // Default drawing and handlers (control classes call them from theirs).
 protected:
  virtual BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
  void TraceFindFailure(const wchar_t* cls, const wchar_t* name, int depth) const;

  int OnCreate(LPVOID);
  void OnDestroy();
  BOOL OnEraseBkgnd(IRenderTarget* rt);
  void OnPaint(IRenderTarget* rt);
  void OnNcPaint(IRenderTarget* rt);
  void OnShowWindow(BOOL show, UINT status);
  void OnEnable(BOOL enable);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnRButtonDown(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt) {}
  void OnMouseHover(UINT flags, CPoint pt);
  void OnMouseLeave();
  BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
  void OnSetFocus(SWND old);
  void OnKillFocus(SWND focus);
  LRESULT OnSetScale(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetLanguage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetColorize(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // Hooks for subclasses.
  virtual void OnScaleChanged(int scale);
  virtual void OnLanguageChanged();
  virtual void OnColorize(COLORREF cr) {}
  // Window rectangle changed (after Move or a layout pass).
  virtual void OnRelayout(const CRect& rcWnd);
  // Text measuring for wrap-content sizes (DT_CALCRECT with the control's font).
  virtual CSize MeasureContent(int wid);
  // The attributes of the element in effect: its own, then the style class's, then the
  // defaults of the element and its base elements.
  void ApplyMergedAttributes(pugi::xml_node node);

  // Position and size: a change lays the window out again.
  SOUI_ATTRS_FUNC_BEGIN(SetLayoutAttribute)
    ATTR_CUSTOM(L"pos", OnAttrPos)
    ATTR_CUSTOM(L"offset", OnAttrOffset)
    ATTR_CUSTOM(L"size", OnAttrSize)
    ATTR_LAYOUTSIZE(L"width", m_width, TRUE)
    ATTR_LAYOUTSIZE(L"height", m_height, TRUE)
    ATTR_FLOAT(L"weight", m_weight, TRUE)
    ATTR_CUSTOM(L"layout_gravity", OnAttrLayoutGravity)
    ATTR_CUSTOM(L"gravity", OnAttrGravity)
    ATTR_CUSTOM(L"extend", OnAttrExtend)
    ATTR_LAYOUTSIZE(L"extend_left", m_extend.left, TRUE)
    ATTR_LAYOUTSIZE(L"extend_top", m_extend.top, TRUE)
    ATTR_LAYOUTSIZE(L"extend_right", m_extend.right, TRUE)
    ATTR_LAYOUTSIZE(L"extend_bottom", m_extend.bottom, TRUE)
    ATTR_LAYOUTSIZE(L"interval", m_interval, TRUE)
    ATTR_LAYOUTSIZE(L"maxWidth", m_maxWidth, TRUE)
    ATTR_LAYOUTSIZE(L"maxHeight", m_maxHeight, TRUE)
    ATTR_CUSTOM(L"layout", OnAttrLayoutType)
  SOUI_ATTRS_FUNC_END()
  // The window's own attributes; the style's and the defaults come after them.
  SOUI_ATTRS_FUNC_BEGIN(SetWindowAttribute)
    ATTR_INT(L"id", m_nID, FALSE)
    ATTR_STRINGW_RAW(L"name", m_strName, FALSE)
    ATTR_CUSTOM(L"text", OnAttrText)
    ATTR_CUSTOM(L"tip", OnAttrToolTip)
    ATTR_CUSTOM(L"toolTip", OnAttrToolTip)
    ATTR_CUSTOM(L"visible", OnAttrVisible)
    ATTR_CUSTOM(L"show", OnAttrVisible)
    ATTR_CUSTOM(L"enable", OnAttrEnable)
    ATTR_CUSTOM(L"disable", OnAttrDisable)
    ATTR_CUSTOM(L"disabled", OnAttrDisable)
    ATTR_BOOL(L"focusable", m_bFocusable, FALSE)
    ATTR_BOOL(L"tabStop", m_bFocusable, FALSE)  // Tab reaches exactly the focusable controls
    ATTR_BOOL(L"msgTransparent", m_bMsgTransparent, FALSE)
    ATTR_BOOL(L"clipClient", m_bClipClient, TRUE)
    ATTR_BOOL(L"drawFocusRect", m_bDrawFocusRect, TRUE)
    ATTR_INT(L"data", m_uData, FALSE)
    ATTR_CUSTOM(L"skin", OnAttrSkin)
    ATTR_CUSTOM(L"ncskin", OnAttrNcSkin)
    ATTR_STRINGW_RAW(L"trCtx", m_strTrCtx, FALSE)
    ATTR_CUSTOM(L"class", OnAttrClass)
    ATTR_IGNORE(L"animateTime")  // no animation and no off-screen cache here
    ATTR_IGNORE(L"cache")
    ATTR_IGNORE(L"float")
    ATTR_IGNORE(L"sep")
  SOUI_ATTRS_FUNC_END()
  HRESULT OnAttrPos(const SStringW& value, BOOL loading);
  HRESULT OnAttrOffset(const SStringW& value, BOOL loading);
  HRESULT OnAttrSize(const SStringW& value, BOOL loading);
  HRESULT OnAttrLayoutGravity(const SStringW& value, BOOL loading);
  HRESULT OnAttrGravity(const SStringW& value, BOOL loading);
  HRESULT OnAttrExtend(const SStringW& value, BOOL loading);
  HRESULT OnAttrLayoutType(const SStringW& value, BOOL loading);
  HRESULT OnAttrText(const SStringW& value, BOOL loading);
  HRESULT OnAttrToolTip(const SStringW& value, BOOL loading);
  HRESULT OnAttrVisible(const SStringW& value, BOOL loading);
  HRESULT OnAttrEnable(const SStringW& value, BOOL loading);
  HRESULT OnAttrDisable(const SStringW& value, BOOL loading);
  HRESULT OnAttrSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrNcSkin(const SStringW& value, BOOL loading);
  HRESULT OnAttrClass(const SStringW& value, BOOL loading);
  void SetWindowRect(const CRect& rect);

  SWND m_swnd = 0;
  int m_nID = 0;
  SStringW m_strName;
  ULONG_PTR m_uData = 0;
  ISwndContainer* m_pContainer = nullptr;
  SWindow* m_pParent = nullptr;
  SWindow* m_pOwner = nullptr;
  SWindow* m_pFirstChild = nullptr;
  SWindow* m_pLastChild = nullptr;
  SWindow* m_pNextSibling = nullptr;
  SWindow* m_pPrevSibling = nullptr;
  UINT m_nChildrenCount = 0;

  CRect m_rcWindow;
  DWORD m_dwState = WndState_Normal;
  BOOL m_bVisible = TRUE;
  BOOL m_bDisable = FALSE;
  BOOL m_bFocusable = FALSE;
  BOOL m_bMsgTransparent = FALSE;
  BOOL m_bClipClient = FALSE;
  BOOL m_bMsgHandled = FALSE;
  BOOL m_bLayoutDirty = TRUE;
  BOOL m_bDrawFocusRect = FALSE;
  int m_nScale = 100;
  COLORREF m_crColorize = 0;

  SwndStyle m_style;
  SStringW m_strBgSkin, m_strNcSkin;
  ISkinObj* m_pBgSkin = nullptr;  // borrowed from the pools
  ISkinObj* m_pNcSkin = nullptr;
  STrText m_strText{this};
  STrText m_strToolTipText{this};
  SStringW m_strTrCtx;
  SEventSet m_evtSet;

  // Layout of this control within its parent.
  int m_nPosCount = 0;
  SPosItem m_pos[4];
  float m_offsetX = 0, m_offsetY = 0;
  SLayoutSize m_width{-1.0f, SLayoutSize::px};
  SLayoutSize m_height{-1.0f, SLayoutSize::px};
  float m_weight = 0;
  int m_layoutGravity = G_Undefined;
  SLayoutRect m_extend;
  SLayoutSize m_maxWidth{-1.0f, SLayoutSize::px};
  SLayoutSize m_maxHeight{-1.0f, SLayoutSize::px};
  // Layout of the children.
  LayoutType m_layoutType = Layout_Anchor;
  SLayoutSize m_interval;
  int m_gravity = G_Undefined;

  friend class SLayoutEngine;
  friend class SHostWnd;
};

}  // namespace SOUI
