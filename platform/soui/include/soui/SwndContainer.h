#pragma once
// What a tree of windowless controls needs from the host it lives in, and the registry that
// maps control ids (SWND) to controls.

#include "soui/SAccelerator.h"
#include "soui/SMessageLoop.h"
#include "soui/SRect.h"
#include "soui/SString.h"

struct IDropTarget;

namespace SOUI {

typedef DWORD SWND;
class SWindow;
class EventArgs;

struct ISwndContainer {
  virtual ~ISwndContainer() = default;
  virtual HWND GetHostHwnd() = 0;
  // The event went up to the top of the tree: the host's own event handling.
  virtual BOOL OnFireEvent(EventArgs& evt) = 0;
  virtual SWND OnSetSwndCapture(SWND swnd) = 0;
  virtual BOOL OnReleaseSwndCapture() = 0;
  virtual SWND OnGetSwndCapture() = 0;
  virtual SWND GetFocus() = 0;
  virtual void OnSetSwndFocus(SWND swnd) = 0;
  virtual SWND GetHover() = 0;
  // A part of the host (client coordinates) must be painted again.
  virtual void OnRedraw(const CRect& rect) = 0;
  // A control's layout changed; the host lays out again before its next paint.
  virtual void OnRelayout() = 0;
  virtual BOOL IsTranslucent() const = 0;
  virtual int GetScale() const = 0;
  virtual SStringW GetTranslatorContext() const = 0;
  virtual IAcceleratorMgr* GetAcceleratorMgr() = 0;
  virtual SMessageLoop* GetMsgLoop() = 0;
  // Per-control drop targets; FALSE when the host takes no drops.
  virtual BOOL RegisterDragDrop(SWND swnd, IDropTarget* target) { return FALSE; }
  virtual BOOL RevokeDragDrop(SWND swnd) { return FALSE; }
  // Keyboard navigation (Tab) is in use: the focused control shows its focus.
  virtual BOOL IsFocusCueShown() const { return FALSE; }
  // The control under the cursor may have a new tip.
  virtual void UpdateTooltip() {}
  // The caret of the focused control (host client coordinates); the input method places its
  // candidate window there.
  virtual BOOL OnCreateCaret(SWND swnd, int width, int height) { return FALSE; }
  virtual BOOL OnSetCaretPos(int x, int y) { return FALSE; }
  virtual BOOL OnDestroyCaret() { return FALSE; }
  // Timers of controls run on the host window: FALSE when the host has no window.
  virtual BOOL SetSwndTimer(SWND swnd, char id, UINT elapse) = 0;
  virtual BOOL KillSwndTimer(SWND swnd, char id) = 0;
};

class SWindowMgr {
 public:
  // A new id (never reused).
  static SWND NewSwnd(SWindow* window);
  static void FreeSwnd(SWND swnd);
  static SWindow* GetWindow(SWND swnd);
};

}  // namespace SOUI
