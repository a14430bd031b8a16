#pragma once
// What the two tooltip windows share: a borderless tool window on a layout, shown after the
// mouse has rested over a control with a tip (timer 1), hidden after the auto-pop time
// (timer 2), when the mouse leaves the control, or when a mouse button goes down or up.
// The object deletes itself after its window's final message.

#include "soui/IToolTip.h"
#include "uiext/SDlgBaseWnd.h"

namespace SOUI {

class STooltipBase : public IToolTip, public SDlgBaseWnd {
 public:
  enum { kShowTimer = 1, kPopTimer = 2 };

  STooltipBase(const wchar_t* layoutId, int showDelay, int autoPop);
  ~STooltipBase() override;

  // The hidden tip window: no parent, a no-activate topmost tool window.
  HWND CreateTipWindow();

  // Passes the message to RelayEvent while the window exists; never eats it.
  BOOL PreTranslateMessage(MSG* msg) override;
  void ClearTip() override;
  void RelayEvent(const MSG* msg) override;
  void ShowTip(BOOL show);

  const SStringW& GetTipText() const { return m_text; }
  CRect GetToolRect() const { return m_toolRect; }
  TIPID GetTipId() const { return m_tipId; }
  int GetShowDelay() const { return m_showDelay; }
  int GetAutoPop() const { return m_autoPop; }
  SWindow* GetTextChild() const { return SWindowMgr::GetWindow(m_textChild); }

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  // The window's place while the tip waits after a mouse move at pt (client coordinates of
  // the message's window).
  virtual CPoint ArmedPosition(HWND msgWnd, CPoint pt) = 0;
  // The window's rectangle when shown, from its laid-out rectangle.
  virtual CRect ShownRect(CRect laidOut) = 0;
  // The text child, looked up when the window is initialised.
  virtual SWindow* FindTextChild() = 0;

  void Forget();  // hidden, no rectangle, no text, no auto-pop
  // A new tip for the control under the pointer: its show delay starts now, so a pointer that
  // comes to rest with the move that found the control (no later move) still gets the tip.
  void ArmShow();
  void OnTimer(UINT_PTR id);
  void OnFinalMessage(HWND hWnd) override;

  int m_showDelay;
  int m_autoPop;
  SStringW m_text;
  CRect m_toolRect;
  TIPID m_tipId;
  SWND m_textChild { 0 };
  bool m_deleting { false };
};

}  // namespace SOUI
