#include "shell/SMsgMain.h"

#include "conversion/MainThreadDispatcher.h"
#include "shell/CBLLMain.h"
#include "foundation/WindowHelpers.h"
#include "shell/ControlNameTable.h"
#include "foundation/app/AppUtil.h"
#include "shell/PartManager.h"
#include "shell/ResourceIdTable.h"
#include "shell/SDlgMoDal.h"
#include "shell/ShellSystem.h"
#include "shell/ShellMessages.h"
#include "shell/SPartBottom.h"
#include "shell/SPartCaption.h"
#include "soui/SApplication.h"
#include "soui/SGifPlayer.h"
#include "uiext/SComboBoxEx.h"
#include "uiext/SCtrlPart.h"
#include "uiext/SListBoxEx.h"

using namespace SOUI;

BOOL SMsgMain::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID) {
  if (dwMsgMapID == 0) {
    switch (uMsg) {
      case WM_CREATE:
        // The host registers its drop dispatcher with the window when the first page
        // registers a control's drop target.
        ::SetTimer(hWnd, TIMER_MAIN_REFRESH, 400, nullptr);
        break;
      case WM_INITDIALOG:
        MainThreadDispatcher::Instance().SetTarget(hWnd);
        LoadParts();
        m_partsReady = true;
        break;
      case WM_SIZE:
        OnSizeButtons(static_cast<UINT>(wParam));
        if (m_maskCount > 0) PlaceMask();
        break;
      case WM_CLOSE:
        OnClose();
        lResult = 0;
        return TRUE;
      case WM_COMMAND:
        if (HIWORD(wParam) == 0 && LOWORD(wParam) == IDC_OPEN_SETTINGS) {
          CBLLMain::Instance()->OpenSettings(hWnd);
        }
        break;
      case UM_SHOW_MASK:
        OnShowMask();
        lResult = 0;
        return TRUE;
      case UM_HIDE_MASK:
        OnHideMask();
        lResult = 1;
        return TRUE;
      default: break;
    }
  }
  return SUiMain::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

void SMsgMain::LoadParts() {
  m_captionPart = FindChildByName2<SCtrlPart>(ctrl_name::part_caption);
  m_bottomPart = FindChildByName2<SCtrlPart>(ctrl_name::part_bottom);
  if (m_captionPart) AddReceiver(m_captionPart);
  if (m_bottomPart) AddReceiver(m_bottomPart);
  m_captionHandler = std::make_unique<SPartCaption>(this, m_captionPart);
  m_bottomHandler = std::make_unique<SPartBottom>(this, m_bottomPart);
  if (m_captionPart) m_captionPart->SetAttribute(SStringW(L"src"), SStringW(R.LAYOUTGLOBAL.part_main_caption), FALSE);
  if (m_bottomPart) m_bottomPart->SetAttribute(SStringW(L"src"), SStringW(R.LAYOUTGLOBAL.part_main_bottom), FALSE);
  if (m_captionPart) m_captionPart->SetHandler(m_captionHandler.get());
  if (m_bottomPart) m_bottomPart->SetHandler(m_bottomHandler.get());
  m_pageTabs = FindChildByName2<STabCtrl>(ctrl_name::tab_home);

  m_busyMask = std::make_unique<SDlgMoDal>();
  // A child host over the client area: it moves with the window by itself. Hidden until a
  // show request.
  if (!m_busyMask->CreateEx(m_hWnd, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_LAYERED, 0, 0, 1, 1)) m_busyMask.reset();
  DisableEditContextMenus(GetRoot());
}

void SMsgMain::OnSizeButtons(UINT type) {
  // Maximised, the window fills the work area: no shadow margin, so the caption's buttons
  // reach the screen's corner.
  if (type == SIZE_MAXIMIZED || type == SIZE_RESTORED) {
    if (SWindow* frame = GetRoot() ? GetRoot()->GetWindow(GSW_FIRSTCHILD) : nullptr)
      frame->SetAttribute(SStringW(L"pos"), SStringW(type == SIZE_MAXIMIZED ? L"0,0,-0,-0" : L"7,7,-7,-7"), FALSE);
  }
  if (!m_partsReady) return;
  SWindow* maxButton = FindChildByName(ctrl_name::btn_max);
  SWindow* restoreButton = FindChildByName(ctrl_name::btn_restore);
  if (!maxButton || !restoreButton) return;
  if (type == SIZE_MAXIMIZED) {
    restoreButton->SetVisible(TRUE, TRUE);
    maxButton->SetVisible(FALSE, TRUE);
  } else if (type == SIZE_RESTORED) {
    restoreButton->SetVisible(FALSE, TRUE);
    maxButton->SetVisible(TRUE, TRUE);
  }
}

void SMsgMain::OnClose() {
  // The caption asks the one close question; a close for an update asks nothing.
  SPartCaption* caption = m_captionHandler.get();
  if (!m_closeConfirmed && !(caption && caption->IsClosingForUpdate())) {
    if (caption && caption->ConfirmClose() != 1) return;
    m_closeConfirmed = true;
  }
  CBLLMain::Instance()->RequestClose();
}

void SMsgMain::PlaceMask() {
  // A child window's position is relative to the parent's client area, so the mask goes to 0, 0
  // with the full client size.
  if (!m_busyMask || !m_busyMask->GetHwnd()) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::SetWindowPos(m_busyMask->GetHwnd(), HWND_TOP, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOACTIVATE);
}

void SMsgMain::SyncMask(bool show) {
  if (!m_busyMask || !m_busyMask->GetHwnd()) return;
  // The request must agree with the count: a show with count 2 or a hide with count 1 changes
  // nothing.
  if (show && m_maskCount == 1) {
    PlaceMask();
    ::ShowWindow(m_busyMask->GetHwnd(), SW_SHOWNORMAL);
    ::SetFocus(m_busyMask->GetHwnd());  // keys must not reach the page under the veil either
  } else if (!show && m_maskCount == 0) {
    ::ShowWindow(m_busyMask->GetHwnd(), SW_HIDE);
  }
}

void SMsgMain::OnShowMask() {
  ++m_maskCount;
  // Only the first request shows the mask. After two shows, the first hide takes the count from 2
  // to 1 and the mask stays; the second takes it to 0 and hides it.
  if (m_maskCount == 1) SyncMask(true);
}

void SMsgMain::OnHideMask() {
  // A hide without a matching show is dropped. A count of -1 would make the next show reach 0 and
  // leave the mask hidden.
  if (m_maskCount == 0) return;
  --m_maskCount;
  if (m_maskCount == 0) SyncMask(false);
}

BOOL SMsgMain::_HandleEvent(EventArgs* evt) {
  if (!evt || evt->GetID() != EventCmd::EventID) return FALSE;
  const SStringW& name = evt->nameFrom;
  if (name == ctrl_name::btn_close) {
    OnClose();
  } else if (name == ctrl_name::btn_min) {
    Minimize();
  } else if (name == ctrl_name::btn_max) {
    Maximize();
  } else if (name == ctrl_name::btn_restore) {
    Restore();
  } else {
    return FALSE;
  }
  return TRUE;
}

int RunMainWindow(SApplication& app) { return CBLLMain::Instance()->CreateMainWindow(app); }

void RegisterShellFactories(SApplication& app) {
  app.TplRegisterFactory<SCtrlPart>();
  app.TplRegisterFactory<SGifPlayer>();
  app.TplRegisterFactory<SSkinGif>();
  app.TplRegisterFactory<SComboBoxEx>();  // the settings dialog
  app.TplRegisterFactory<SListBoxEx>();
}
