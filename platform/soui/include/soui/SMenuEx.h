#pragma once
// A popup menu from a menu resource ("SMENUEX:menu"): the root element's attributes style the
// popup (class, colours, padding, "itemHeight", "width"), each "item" child (id, text as
// content or attribute, "disable", its own style attributes) is a row. TrackPopupMenu shows it
// at a screen point at a scale and runs a nested loop until an item is chosen, a press lands
// outside, or Esc; the chosen id is posted to the owner as WM_COMMAND (notification 0) unless
// TPM_RETURNCMD asks for it as the result. No submenus: the program's menus have none.

#include <pugixml.hpp>

#include "soui/SHostWnd.h"
#include "soui/SMessageLoop.h"

#ifndef TPM_RETURNCMD
#define TPM_LEFTALIGN 0x0000
#define TPM_RETURNCMD 0x0100
#endif

namespace SOUI {

class SMenuExItem;

class SMenuEx {
 public:
  SMenuEx() = default;
  ~SMenuEx();
  SMenuEx(const SMenuEx&) = delete;
  SMenuEx& operator=(const SMenuEx&) = delete;

  BOOL LoadMenu(const SStringW& resId);
  BOOL LoadMenu(pugi::xml_node node);
  // The id chosen (0 for none). Blocks in a nested loop while the menu is open.
  UINT TrackPopupMenu(UINT flags, int x, int y, HWND owner, int scale = 100);
  // Closes the open menu with an id (0: nothing chosen).
  void EndMenu(UINT id = 0);
  // The menu that is open now, or null (one at a time).
  static SMenuEx* GetRunningMenu();
  SHostWnd* GetMenuWnd() const;
  int GetItemCount() const;

 private:
  class MenuWnd;
  pugi::xml_document m_xml;
  MenuWnd* m_wnd = nullptr;
  SAutoRefPtr<SMessageLoop> m_loop;
  UINT m_result = 0;
  bool m_ended = false;
};

}  // namespace SOUI
