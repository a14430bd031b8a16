/*
 * Builds the main window from its layout, shows it, and on destruction deletes the two bar
 * handlers and the busy mask, but not the part controls or page tabs.
 */
#include "shell/SUiMain.h"

#include "foundation/WindowHelpers.h"
#include "shell/ResourceIdTable.h"
#include "shell/SDlgMoDal.h"
#include "uiext/SCtrlPart.h"

SUiMain::SUiMain() : SDlgBaseWnd(R.LAYOUT.XML_MAINWND) {}

SUiMain::~SUiMain() {
  delete m_captionHandler;
  m_captionHandler = nullptr;
  delete m_bottomHandler;
  m_bottomHandler = nullptr;
  delete m_busyMask;
  m_busyMask = nullptr;
}

bool SUiMain::CreateAndShow() {
  // Centring and showing need m_hWnd, so a failed Create returns first.
  if (!Create(nullptr)) return false;
  ::CenterOnWindow(m_hWnd, ::GetDesktopWindow(), false, true);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  return true;
}
