#pragma once
// The main window's frame: the caption and bottom bars (part controls with their handlers),
// the page tabs and the busy mask. SMsgMain adds the behaviour.

#include <memory>

#include "soui/STabCtrl.h"
#include "uiext/SDlgBaseWnd.h"

namespace SOUI {
class SCtrlPart;
class ISCtrlPartHandler;
}  // namespace SOUI
class SDlgMoDal;

class SUiMain : public SOUI::SDlgBaseWnd {
 public:
  SUiMain();
  ~SUiMain() override;

  // Creates the window with the layout's size, initialises it, centres it on the desktop
  // and shows it; false when the window cannot be made.
  bool CreateAndShow();

  SOUI::ISCtrlPartHandler* GetCaptionHandler() const { return m_captionHandler; }
  SOUI::ISCtrlPartHandler* GetBottomHandler() const { return m_bottomHandler; }
  SOUI::STabCtrl* GetPageTabs() const { return m_pageTabs; }
  SDlgMoDal* GetBusyMask() const { return m_busyMask; }

 protected:
  SOUI::ISCtrlPartHandler* m_captionHandler { nullptr };  // owned
  SOUI::ISCtrlPartHandler* m_bottomHandler { nullptr };   // owned
  SOUI::SCtrlPart* m_captionPart { nullptr };
  SOUI::SCtrlPart* m_bottomPart { nullptr };
  SOUI::STabCtrl* m_pageTabs { nullptr };
  SDlgMoDal* m_busyMask { nullptr };  // owned
};
