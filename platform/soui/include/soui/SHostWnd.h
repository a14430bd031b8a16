#pragma once
// A host window: one native top-level window holding a tree of windowless controls built
// from a layout resource. The host lays the tree out, paints it and routes input to it:
// hit testing, hover, capture (a left-button press captures), windowless focus with Tab
// order, accelerators before keys, windowless timers, tooltips and per-control drop targets.
//
// Layout: <SOUI title="" width="" height="" ...host attributes...><root ...>children</root></SOUI>

#include <map>
#include <memory>

#include "soui/IToolTip.h"
#include "soui/SNativeWnd.h"
#include "soui/SWnd.h"
#include "win/ole.h"

namespace SOUI {

class SHostWnd;

// The host attributes of a layout.
class SHostWndAttr {
 public:
  void Init(pugi::xml_node node);
  const SStringW& GetTitle() const { return m_title; }
  const SLayoutSize& GetWidth() const { return m_width; }
  const SLayoutSize& GetHeight() const { return m_height; }
  CSize GetMinSize(int scale) const;
  void SetMinSize(const SLayoutSize& w, const SLayoutSize& h) { m_minWidth = w; m_minHeight = h; }
  void SetWidth(const SLayoutSize& w) { m_width = w; }
  void SetHeight(const SLayoutSize& h) { m_height = h; }

  SStringW m_title;
  SLayoutSize m_width{-1.0f, SLayoutSize::px};
  SLayoutSize m_height{-1.0f, SLayoutSize::px};
  SLayoutSize m_minWidth, m_minHeight;
  bool m_resizable = false;
  bool m_translucent = false;
  BYTE m_alpha = 0xFF;
  bool m_toolWindow = false;
  bool m_appWnd = false;
  bool m_sendWheel2Hover = false;
  SStringW m_wndType;
  SStringW m_trCtx;
  SStringW m_smallIcon, m_bigIcon;
  SStringW m_name;
  // A resizable host's resize bands along each edge (unset: 4 pixels at 100 %).
  SLayoutSize m_margin[4];
  bool m_hasMargin = false;
  CRect GetResizeBands(int scale) const;

 private:
  SOUI_ATTRS_FUNC_BEGIN(SetAttribute)
    ATTR_STRINGW(L"title", m_title, FALSE)
    ATTR_STRINGW_RAW(L"name", m_name, FALSE)
    ATTR_CUSTOM(L"margin", OnAttrMargin)
    ATTR_LAYOUTSIZE(L"width", m_width, FALSE)
    ATTR_LAYOUTSIZE(L"height", m_height, FALSE)
    ATTR_CUSTOM(L"size", OnAttrSize)
    ATTR_CUSTOM(L"minsize", OnAttrMinSize)
    ATTR_BOOL(L"resize", m_resizable, FALSE)
    ATTR_BOOL(L"resizable", m_resizable, FALSE)
    ATTR_BOOL(L"translucent", m_translucent, FALSE)
    ATTR_INT(L"alpha", m_alpha, FALSE)
    ATTR_BOOL(L"toolWindow", m_toolWindow, FALSE)
    ATTR_BOOL(L"appWnd", m_appWnd, FALSE)
    ATTR_BOOL(L"sendWheel2Hover", m_sendWheel2Hover, FALSE)
    ATTR_STRINGW_RAW(L"wndType", m_wndType, FALSE)
    ATTR_STRINGW_RAW(L"trCtx", m_trCtx, FALSE)
    ATTR_STRINGW_RAW(L"smallIcon", m_smallIcon, FALSE)
    ATTR_STRINGW_RAW(L"bigIcon", m_bigIcon, FALSE)
  SOUI_ATTRS_FUNC_END()
  HRESULT OnAttrSize(const SStringW& value, BOOL loading);
  HRESULT OnAttrMinSize(const SStringW& value, BOOL loading);
  HRESULT OnAttrMargin(const SStringW& value, BOOL loading);
};

// The root of a host's tree; it fills the host's client area.
class SRootWindow : public SWindow {
  SOUI_CLASS_NAME(SRootWindow, SWindow, L"root")
 public:
  explicit SRootWindow(SHostWnd* host) : m_host(host) {}
  SHostWnd* GetHost() const { return m_host; }

 protected:
  void OnScaleChanged(int scale) override;
  BOOL FireEvent(EventArgs& evt) override;

 private:
  SHostWnd* m_host;
};

class SHostWnd : public SNativeWnd, public ISwndContainer, public IAcceleratorMgr {
 public:
  explicit SHostWnd(const wchar_t* layoutId = nullptr);
  ~SHostWnd() override;

  // Builds the window from the layout; sends WM_INITDIALOG when the tree is ready.
  HWND Create(HWND parent = nullptr, int x = 0, int y = 0, int cx = 0, int cy = 0);
  HWND CreateEx(HWND parent, DWORD style, DWORD exStyle, int x, int y, int cx, int cy, BOOL sendInit = TRUE);
  // Builds the tree from a layout document's root element (host attributes and <root>).
  virtual BOOL InitFromXml(pugi::xml_node node);
  SWindow* GetRoot() { return m_root; }
  SHostWndAttr& GetHostAttr() { return m_hostAttr; }
  SWindow* FindChildByName(const wchar_t* name, int depth = -1) { return m_root->FindChildByName(name, depth); }
  SWindow* FindChildByID(int id, int depth = -1) { return m_root->FindChildByID(id, depth); }
  template <class T>
  T* FindChildByName2(const wchar_t* name, int depth = -1) { return m_root->FindChildByName2<T>(name, depth); }

  IToolTip* GetToolTip() const { return m_tooltip; }
  void SetToolTip(IToolTip* tip) { m_tooltip = tip; }
  SAcceleratorMgr& GetAccelerators() { return m_accelerators; }
  // Lays out now when anything asked for it (and fits an auto-sized window to its content).
  void UpdateLayout();
  // Paints the whole tree into rt (of the client size) as the window would show it.
  void PaintTo(IRenderTarget* rt);

  // --- ISwndContainer ---
  HWND GetHostHwnd() override { return m_hWnd; }
  BOOL OnFireEvent(EventArgs& evt) override { return _HandleEvent(&evt); }
  SWND OnSetSwndCapture(SWND swnd) override;
  BOOL OnReleaseSwndCapture() override;
  SWND OnGetSwndCapture() override { return m_capture; }
  SWND GetFocus() override { return m_focus; }
  BOOL IsFocusCueShown() const override { return m_focusCues; }
  void ShowFocusCues(bool show);
  void OnSetSwndFocus(SWND swnd) override;
  SWND GetHover() override { return m_hover; }
  void OnRedraw(const CRect& rect) override;
  void OnRelayout() override;
  BOOL IsTranslucent() const override { return m_hostAttr.m_translucent; }
  int GetScale() const override { return m_root ? m_root->GetScale() : 100; }
  SStringW GetTranslatorContext() const override { return m_hostAttr.m_trCtx; }
  IAcceleratorMgr* GetAcceleratorMgr() override { return this; }
  SMessageLoop* GetMsgLoop() override;
  BOOL RegisterDragDrop(SWND swnd, IDropTarget* target) override;
  BOOL RevokeDragDrop(SWND swnd) override;
  void UpdateTooltip() override;
  BOOL OnCreateCaret(SWND swnd, int width, int height) override {
    return m_hWnd && ::CreateCaret(m_hWnd, nullptr, width, height);
  }
  BOOL OnSetCaretPos(int x, int y) override { return ::SetCaretPos(x, y); }
  BOOL OnDestroyCaret() override { return ::DestroyCaret(); }
  BOOL SetSwndTimer(SWND swnd, char id, UINT elapse) override;
  BOOL KillSwndTimer(SWND swnd, char id) override;

  // --- IAcceleratorMgr ---
  void RegisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) override {
    m_accelerators.RegisterAccelerator(acc, target);
  }
  void UnregisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) override {
    m_accelerators.UnregisterAccelerator(acc, target);
  }
  void UnregisterAccelerators(IAcceleratorTarget* target) override { m_accelerators.UnregisterAccelerators(target); }

  // The target the host registered with its window for its controls' drop targets (null
  // before the first registration).
  IDropTarget* GetDropDispatcher() const;
  // Moves the windowless focus to the next (or previous) focusable control in tree order.
  void MoveFocus(BOOL forward);
  // The host's window-message map; derived hosts chain to it.
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  // Events that bubbled to the top of the tree.
  virtual BOOL _HandleEvent(EventArgs* evt) { return FALSE; }
  virtual int OnCreate(LPCREATESTRUCTW cs);
  virtual void OnDestroy();
  void OnFinalMessage(HWND hWnd) override;
  void OnPaint(HDC dc);
  void OnSize(UINT type, CSize size);
  void OnTimer(UINT_PTR id);
  LRESULT OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseLeave(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursor(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnHostFocus(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnGetMinMaxInfo(LPMINMAXINFO info);
  void UpdateHover(CPoint pt, WPARAM keys);
  // The control whose tip shows at the point: the first with a tip from the top down, through
  // message-transparent ones, ending at the one that takes the pointer (blocked: found it).
  static SWindow* TipControlAt(SWindow* w, CPoint pt, SwndToolTipInfo& info, bool* blocked);
  void AutoSizeToContent();
  void BuildTooltip();

  SStringW m_layoutId;
  SHostWndAttr m_hostAttr;
  SAutoRefPtr<SRootWindow> m_root;
  pugi::xml_document m_layout;
  SWND m_capture = 0;
  SWND m_focus = 0;
  SWND m_focusSaved = 0;
  bool m_focusCues = false;  // set by Tab, cleared by a mouse press, as Windows does
  SWND m_hover = 0;
  CPoint m_lastMouse;  // client coordinates of the last mouse move
  IToolTip* m_tooltip = nullptr;
  TIPID m_tipId;
  SStringW m_tipText;
  SAcceleratorMgr m_accelerators;
  SAutoRefPtr<IRenderTarget> m_memRT;
  bool m_layoutPending = false;
  bool m_inLayout = false;
  bool m_trackingLeave = false;
  std::map<SWND, SAutoRefPtr<IDropTarget>> m_dropTargets;
  class DropDispatcher;
  SAutoRefPtr<DropDispatcher> m_dropDispatcher;
  friend class DropDispatcher;
};

}  // namespace SOUI
