/*
 * Each stock event is a class produced by a macro pair, with its static id and name served through
 * the virtual getters of EventArgs. A subscriber receives only an EventArgs pointer, tests GetID
 * and casts down to reach the fields. Event sets take the object by reference, so whatever a
 * subscriber writes into it stays visible to later subscribers and to the code that fired.
 */
#pragma once
// Events: the arguments a control fires (id, sender, the firing control's id and name,
// whether it bubbles to the owner) and the stock event ids with their fields.

#include "soui/SObject.h"
#include "soui/SRect.h"

namespace SOUI {

class SWindow;

// The values are explicit because the ranges have gaps. SHeaderCtrl.h declares 18002 and 18004
// itself, so a new header event must avoid those too.
enum SEventId {
  EVT_STATECHANGED = 8106,
  EVT_MOUSE_HOVER = 9000,
  EVT_MOUSE_LEAVE = 9001,
  EVT_SETFOCUS = 9100,
  EVT_KILLFOCUS = 9101,
  EVT_CMD = 10000,
  EVT_CTXMENU = 10001,
  EVT_ITEMPANEL_CLICK = 10007,
  EVT_LB_SELCHANGING = 12000,
  EVT_LB_SELCHANGED = 12001,
  EVT_LV_SELCHANGING = 15100,
  EVT_LV_SELCHANGED = 15101,
  EVT_RE_NOTIFY = 16000,
  EVT_SLIDER_POS = 17000,
  EVT_HEADER_CLICK = 18000,
  EVT_HEADER_ITEMCHANGING = 18001,
  EVT_HEADER_ITEMSWAP = 18003,
  EVT_CB_SELCHANGE = 19000,
};

// The defaulted destructor releases nothing, so the arguments do not own the sender.
class EventArgs {
 public:
  explicit EventArgs(SObject* sender);
  virtual ~EventArgs() = default;
  virtual int GetID() const = 0;
  virtual const wchar_t* GetName() const = 0;

  SObject* sender;      // the control that fired
  int idFrom;           // its id
  SStringW nameFrom;    // its name
  BOOL bubbleUp = TRUE; // a subscriber clears it to stop the event at this control
  UINT handled = 0;     // subscribers that returned TRUE
};

// T is the event class itself. Its EventID and EventName are looked up when these bodies are
// instantiated, by which time T is complete.
template <class T>
class TplEventArgs : public EventArgs {
 public:
  explicit TplEventArgs(SObject* sender) : EventArgs(sender) {}
  int GetID() const override { return T::EventID; }
  const wchar_t* GetName() const override { return T::EventName(); }
};

// Leaves the class body open and public: the lines up to SOUI_EVENT_END become its fields. The ::
// qualification lets other namespaces declare events too.
#define SOUI_EVENT_DEF(cls, id, name)                     \
  class cls : public ::SOUI::TplEventArgs<cls> {          \
   public:                                                \
    enum { EventID = id };                                \
    static const wchar_t* EventName() { return name; }   \
    explicit cls(::SOUI::SObject* s) : TplEventArgs<cls>(s) {}

#define SOUI_EVENT_END() };

SOUI_EVENT_DEF(EventSwndStateChanged, EVT_STATECHANGED, L"on_state_changed")
  DWORD dwOldState = 0;
  DWORD dwNewState = 0;
  // TRUE when at least one bit of the mask differs. Going from 1 to 5, CheckState(4) compares 0
  // with 4 and gives TRUE, while CheckState(1) compares 1 with 1 and gives FALSE.
  BOOL CheckState(DWORD state) const { return (dwOldState & state) != (dwNewState & state); }
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventSwndMouseHover, EVT_MOUSE_HOVER, L"on_mouse_hover")
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventSwndMouseLeave, EVT_MOUSE_LEAVE, L"on_mouse_leave")
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventSetFocus, EVT_SETFOCUS, L"on_set_focus")
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventKillFocus, EVT_KILLFOCUS, L"on_kill_focus")
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventCmd, EVT_CMD, L"on_command")
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventCtxMenu, EVT_CTXMENU, L"on_conext_menu")
  CPoint pt;
  // Starts FALSE, so an event nobody subscribes to is never marked cancelled.
  BOOL bCancel = FALSE;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventItemPanelClick, EVT_ITEMPANEL_CLICK, L"on_itemparem_click")
  UINT uMsg = 0;
  // How to read this and lParam depends on uMsg.
  WPARAM wParam = 0;
  LPARAM lParam = 0;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventLBSelChanging, EVT_LB_SELCHANGING, L"on_listbox_sel_changing")
  int nNewSel = -1;
  // -1 means no item, since 0 is a valid index.
  int nOldSel = -1;
  BOOL bCancel = FALSE;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventLBSelChanged, EVT_LB_SELCHANGED, L"on_listbox_sel_changed")
  int nNewSel = -1;
  int nOldSel = -1;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventLVSelChanging, EVT_LV_SELCHANGING, L"on_listview_select_changing")
  int iOldSel = -1;
  int iNewSel = -1;
  BOOL bCancel = FALSE;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventLVSelChanged, EVT_LV_SELCHANGED, L"on_listview_select_changed")
  int iOldSel = -1;
  int iNewSel = -1;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventRENotify, EVT_RE_NOTIFY, L"on_richedit_notify")
  DWORD iNotify = 0;
  // Untyped, so check iNotify before casting it; the event does not free it.
  LPVOID pv = nullptr;
  HRESULT hr = S_OK;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventSliderPos, EVT_SLIDER_POS, L"on_slider_pos")
  int nPos = 0;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventHeaderClick, EVT_HEADER_CLICK, L"on_header_click")
  int iItem = -1;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventHeaderItemChanging, EVT_HEADER_ITEMCHANGING, L"on_header_item_changing")
  int iItem = -1;
  int nWidth = 0;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventHeaderItemSwap, EVT_HEADER_ITEMSWAP, L"on_header_item_swap")
  int iOldIndex = -1;
  int iNewIndex = -1;
SOUI_EVENT_END()

SOUI_EVENT_DEF(EventCBSelChange, EVT_CB_SELCHANGE, L"on_combobox_sel_change")
  int nCurSel = -1;
// The only index carried: a subscriber that needs the previous selection must remember it.
SOUI_EVENT_END()

}  // namespace SOUI
