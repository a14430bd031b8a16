#pragma once
// The main window's frame: the caption and bottom bars (part controls with their handlers),
// the page tabs and the busy mask. SMsgMain adds the behaviour.

#include <memory>

#include "soui/STabCtrl.h"
#include "uiext/SDlgBaseWnd.h"

namespace SOUI {
class SCtrlPart;
}  // namespace SOUI
class SDlgMoDal;
class SPartBottom;
class SPartCaption;

class SUiMain : public SOUI::SDlgBaseWnd {
 public:
  SUiMain();
  ~SUiMain() override;

  // Creates the window with the layout's size, initialises it, centres it on the desktop
  // and shows it; false when the window cannot be made.
  bool CreateAndShow();

  SPartCaption* GetCaptionHandler() const { return m_captionHandler.get(); }
  SPartBottom* GetBottomHandler() const { return m_bottomHandler.get(); }
  SOUI::STabCtrl* GetPageTabs() const { return m_pageTabs; }
  SDlgMoDal* GetBusyMask() const { return m_busyMask.get(); }

 protected:
  std::unique_ptr<SPartCaption> m_captionHandler;
  std::unique_ptr<SPartBottom> m_bottomHandler;
  SOUI::SCtrlPart* m_captionPart { nullptr };
  SOUI::SCtrlPart* m_bottomPart { nullptr };
  SOUI::STabCtrl* m_pageTabs { nullptr };
  std::unique_ptr<SDlgMoDal> m_busyMask;
};
