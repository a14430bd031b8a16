#include "shell/SUiMain.h"

#include "foundation/WindowHelpers.h"
#include "shell/ResourceIdTable.h"
#include "shell/SDlgMoDal.h"
#include "shell/SPartBottom.h"
#include "shell/SPartCaption.h"
#include "uiext/SCtrlPart.h"

SUiMain::SUiMain() : SDlgBaseWnd(R.LAYOUT.XML_MAINWND) {}

SUiMain::~SUiMain() {
  // The bars' handlers before the mask, as they were made.
  m_captionHandler.reset();
  m_bottomHandler.reset();
  m_busyMask.reset();
}

bool SUiMain::CreateAndShow() {
  // Centring and showing need m_hWnd, so a failed Create returns first.
  if (!Create(nullptr)) return false;
  ::CenterOnWindow(m_hWnd, ::GetDesktopWindow(), false, true);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  return true;
}
