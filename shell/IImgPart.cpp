/*
 * Ties a page to its part control and passes its requests to the main window as posted messages,
 * so the page never waits for their handling.
 */
#include "shell/IImgPart.h"

#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"

IImgPart::IImgPart(SMsgMain* main, SOUI::SCtrlPart* part)
    : ISCtrlPartHandler(main, part), m_hostWnd(main ? main->GetHwnd() : nullptr) {}

void IImgPart::PostShowMask() { ::PostMessageW(m_hostWnd, UM_SHOW_MASK, 0, 0); }
void IImgPart::PostHideMask() { ::PostMessageW(m_hostWnd, UM_HIDE_MASK, 0, 0); }
void IImgPart::PostClose() { ::PostMessageW(m_hostWnd, WM_CLOSE, 0, 0); }
SOUI::SCtrlPart* IImgPart::GetPartWindow() const { return m_part; }
