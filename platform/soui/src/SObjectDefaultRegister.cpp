/*
 * Registers the built-in window classes with a factory manager and creates windows by name.
 * CreateWindowByName looks only under type Window, so RegisterWindows has to run before these
 * classes can be created that way.
 */
#include "soui/SApplication.h"
#include "soui/SButton.h"
#include "soui/SCaption.h"
#include "soui/SCheckBox.h"
#include "soui/SComboBox.h"
#include "soui/SHeaderCtrl.h"
#include "soui/SIconWnd.h"
#include "soui/SImageWnd.h"
#include "soui/SListBox.h"
#include "soui/SListView.h"
#include "soui/SMCListView.h"
#include "soui/SPanel.h"
#include "soui/SProgress.h"
#include "soui/SRichEdit.h"
#include "soui/SSliderBar.h"
#include "soui/SStockCtrls.h"
#include "soui/STabCtrl.h"

namespace SOUI {

// mgr must not be null. A new built-in control needs its line here, or it can't be created by name
// unless something else registers it.
void SObjectDefaultRegister::RegisterWindows(SObjectFactoryMgr* mgr) const {
  mgr->TplRegisterFactory<SWindow>();
  mgr->TplRegisterFactory<SStatic>();
  mgr->TplRegisterFactory<SButton>();
  mgr->TplRegisterFactory<SImageButton>();
  mgr->TplRegisterFactory<SImageWnd>();
  mgr->TplRegisterFactory<SIconWnd>();
  mgr->TplRegisterFactory<SCheckBox>();
  mgr->TplRegisterFactory<SProgress>();
  mgr->TplRegisterFactory<SSliderBar>();
  mgr->TplRegisterFactory<STabCtrl>();
  mgr->TplRegisterFactory<STabPage>();
  mgr->TplRegisterFactory<SCaption>();
  mgr->TplRegisterFactory<SPanel>();
  mgr->TplRegisterFactory<SScrollView>();
  mgr->TplRegisterFactory<SListBox>();
  mgr->TplRegisterFactory<SComboBox>();
  mgr->TplRegisterFactory<SRichEdit>();
  mgr->TplRegisterFactory<SEdit>();
  mgr->TplRegisterFactory<SHeaderCtrl>();
  mgr->TplRegisterFactory<SListView>();
  mgr->TplRegisterFactory<SMCListView>();
}

SWindow* SApplication::CreateWindowByName(const wchar_t* name) const {
  SObject* object = CreateObject(SObjectInfo(name, Window));
  if (!object) return nullptr;
  auto* window = dynamic_cast<SWindow*>(object);
  // An object registered as Window but not derived from SWindow is released here, so the caller
  // gets null and the object does not leak.
  if (!window) object->Release();
  return window;
}

}  // namespace SOUI
