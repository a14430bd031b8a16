/*
 * Turns clicks and file drops on the home page into calls on the business controller,
 * CBLLMain::Instance(); the page keeps no file list itself. OnInitDialog first finds the controls,
 * then registers the drop target and subscribes the click handlers, because both of those steps
 * use the pointers found. A control missing from the layout stays null and is passed over.
 */
#include "shell/CImgHomeMsg.h"

#include "shell/CBLLMain.h"
#include "shell/CDropTarget.h"
#include "shell/ControlNameTable.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "soui/SButton.h"
#include "soui/SEventSet.h"
#include "soui/SEvents.h"
#include "uiext/SCtrlPart.h"

using namespace SOUI;

void CImgHomeUI::FindControls() {
  if (!m_part) return;
  m_addFile = m_part->FindChildByName2<SImageButton>(ctrl_name::btn_add_file);
  m_addDir = m_part->FindChildByName2<SImageButton>(ctrl_name::btn_add_dir);
  m_dropArea = m_part->FindChildByName2<SImageButton>(ctrl_name::btn_Drop_add_file);
}

void CImgHomeMsg::OnInitDialog() {
  // A second run would subscribe every handler again, so one click would call the controller
  // twice.
  if (m_initialised) return;
  if (m_host) m_hostWnd = m_host->GetHwnd();
  FindControls();
  RegisterDropTarget();
  if (m_addFile) m_addFile->SubscribeEvent(EventCmd::EventID, Subscriber(&CImgHomeMsg::OnAddFile, this));
  if (m_addDir) m_addDir->SubscribeEvent(EventCmd::EventID, Subscriber(&CImgHomeMsg::OnAddDir, this));
  if (m_dropArea) m_dropArea->SubscribeEvent(EventCmd::EventID, Subscriber(&CImgHomeMsg::OnDropAreaClick, this));
  m_initialised = true;
}

void CImgHomeMsg::RegisterDropTarget() {
  // Registration needs both the control's window handle and its container, so this runs after
  // FindControls.
  if (!m_dropArea || !m_dropArea->GetContainer()) return;
  auto* target = new CDropTarget(this);
  m_dropArea->GetContainer()->RegisterDragDrop(m_dropArea->GetSwnd(), target);
  target->Release();  // the host keeps the only reference
}

LRESULT CImgHomeMsg::OnUserMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == UM_FILES_ADDED) CBLLMain::Instance()->RunAnalysis();
  return 0;
}

void CImgHomeMsg::OnTimer(UINT_PTR) {
  // Marks the timer message as not handled here, so that its normal processing goes on.
  SetMsgHandled(FALSE);
}

bool CImgHomeMsg::OnDropFiles(HDROP drop) {
  CBLLMain* controller = CBLLMain::Instance();
  // Tested before the list is touched, so a drop cannot change it while the controller is busy.
  if (controller->IsBusy()) return true;
  return controller->List().OnDropFiles(drop);
}

BOOL CImgHomeMsg::OnAddFile(EventArgs*) {
  CBLLMain::Instance()->AddFiles();
  return TRUE;
}

BOOL CImgHomeMsg::OnAddDir(EventArgs*) {
  CBLLMain::Instance()->AddFolder();
  return TRUE;
}

BOOL CImgHomeMsg::OnDropAreaClick(EventArgs*) {
  CBLLMain::Instance()->AddFiles();
  return TRUE;
}

BOOL CImgHomeMsg::OnClearFiles(EventArgs*) {
  CBLLMain::Instance()->ConfirmRemoveAll();
  return TRUE;
}
