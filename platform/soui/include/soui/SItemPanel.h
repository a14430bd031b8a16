#pragma once
// A row of a list view: a small tree of controls built from the view's template and hosted by
// the view. Its children live in the row's own coordinates (0,0 at the row's top-left); the
// view hands it mouse, key and input-method messages in its own coordinates (DoFrameEvent),
// which the row makes relative and routes to the child under the pointer, with its own hover,
// capture and focus. A press, release or double-click fires EventItemPanelClick (10007).
// State bits: hover (WndState_Hover, 1) and selected (WndState_Check, 4).

#include "soui/SWnd.h"

namespace SOUI {

class SItemPanel;

// What a view offers its rows.
struct IItemContainer {
  virtual ~IItemContainer() = default;
  virtual void OnItemSetCapture(SItemPanel* pItem, BOOL bCapture) = 0;
  // The row's rectangle in the view's (host) coordinates; FALSE when the row is not shown.
  virtual BOOL OnItemGetRect(const SItemPanel* pItem, CRect& rcItem) const = 0;
  virtual BOOL IsItemRedrawDelay() const = 0;
  virtual void OnItemRequestRelayout(SItemPanel* pItem) = 0;
};

class SItemPanel : public SWindow, public ISwndContainer {
  SOUI_CLASS_NAME(SItemPanel, SWindow, L"itempanel")

 public:
  // A row owned by the caller (one reference), built from xmlNode when it is given.
  static SItemPanel* Create(SWindow* pFrameHost, pugi::xml_node xmlNode, IItemContainer* pItemContainer);
  // The row is its children's container: it takes them down while it is still whole.
  ~SItemPanel() override;
  // The view is going: the row no longer reaches it (nor its host).
  void DetachFromView() {
    m_pFrmHost = nullptr;
    m_pItemContainer = nullptr;
  }

  LPARAM GetItemIndex() const { return m_lpItemIndex; }
  void SetItemIndex(LPARAM index) { m_lpItemIndex = index; }
  ULONG_PTR GetItemData() const { return m_dwData; }
  void SetItemData(ULONG_PTR data) { m_dwData = data; }
  SWindow* GetFrameHost() const { return m_pFrmHost; }
  IItemContainer* GetItemContainer() const { return m_pItemContainer; }
  // Sets the hover/selected bits (and repaints).
  void ModifyItemState(DWORD add, DWORD remove) { ModifyState(add, remove, TRUE); }

  // A message from the view, points in the view's (host) coordinates.
  LRESULT DoFrameEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Paints the row into rt at its rectangle (host coordinates).
  void Draw(IRenderTarget* rt, const CRect& rc);
  // Sizes the row (its own coordinates) and lays its children out.
  void SetRowSize(int width, int height);
  CRect GetItemRect() const;
  // Mouse leaves the row: its hovered child hears of it.
  void OnFrameMouseLeave();
  SWND SwndFromPointInRow(CPoint ptRow);
  BOOL FireEvent(EventArgs& evt) override;

  // --- ISwndContainer (for the row's children) ---
  HWND GetHostHwnd() override;
  BOOL OnFireEvent(EventArgs& evt) override;
  SWND OnSetSwndCapture(SWND swnd) override;
  BOOL OnReleaseSwndCapture() override;
  SWND OnGetSwndCapture() override { return m_swndCapture; }
  SWND GetFocus() override { return m_swndFocus; }
  void OnSetSwndFocus(SWND swnd) override;
  SWND GetHover() override { return m_swndHover; }
  void OnRedraw(const CRect& rect) override;
  void OnRelayout() override;
  BOOL IsTranslucent() const override;
  int GetScale() const;
  SStringW GetTranslatorContext() const override;
  IAcceleratorMgr* GetAcceleratorMgr() override;
  SMessageLoop* GetMsgLoop() override;
  BOOL SetSwndTimer(SWND swnd, char id, UINT elapse) override;
  BOOL KillSwndTimer(SWND swnd, char id) override;

 protected:
  SItemPanel(SWindow* pFrameHost, IItemContainer* pItemContainer);
  ISwndContainer* HostContainer() const { return m_pFrmHost ? m_pFrmHost->GetContainer() : nullptr; }
  void UpdateHover(SWND hit, CPoint ptRow, WPARAM keys);

  SWindow* m_pFrmHost;
  IItemContainer* m_pItemContainer;
  LPARAM m_lpItemIndex = -1;
  ULONG_PTR m_dwData = 0;
  SWND m_swndCapture = 0;
  SWND m_swndFocus = 0;
  SWND m_swndHover = 0;
};

}  // namespace SOUI
