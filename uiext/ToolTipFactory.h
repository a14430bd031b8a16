#pragma once
// The application's tooltip factory: every host window gets a new SMgrTooltip, except the
// common tooltip window itself (recognised by its title).

#include "soui/IToolTip.h"

class ToolTipFactory : public SOUI::TObjRefImpl<SOUI::IToolTipFactory> {
 public:
  SOUI::IToolTip* CreateToolTip(HWND host) override;
  // Deletes an SMgrTooltip; any other object, and null, is left alone.
  void DestroyToolTip(SOUI::IToolTip* tip) override;
};
