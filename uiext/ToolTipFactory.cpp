/*
 * Makes and deletes the tooltip managers of host windows.
 */
#include "uiext/ToolTipFactory.h"

#include <cwchar>

#include "uiext/SMgrTooltip.h"
#include "uiext/STooltipCmn.h"

SOUI::IToolTip* ToolTipFactory::CreateToolTip(HWND host) {
  wchar_t title[260] = {};
  ::GetWindowTextW(host, title, 260);
  if (std::wcscmp(title, SOUI::kCommonTooltipTitle) == 0) return nullptr;
  return new SOUI::SMgrTooltip(host);
}

// The cast gives null for an object of another type, and deleting null does nothing.
void ToolTipFactory::DestroyToolTip(SOUI::IToolTip* tip) { delete dynamic_cast<SOUI::SMgrTooltip*>(tip); }
