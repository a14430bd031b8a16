#include "soui/SApplication.h"
#include "soui/SStockCtrls.h"

namespace SOUI {

void SObjectDefaultRegister::RegisterWindows(SObjectFactoryMgr* mgr) const {
  mgr->TplRegisterFactory<SWindow>();
  mgr->TplRegisterFactory<SStatic>();
}

SWindow* SApplication::CreateWindowByName(const wchar_t* name) const {
  SObject* object = CreateObject(SObjectInfo(name, Window));
  if (!object) return nullptr;
  auto* window = dynamic_cast<SWindow*>(object);
  if (!window) object->Release();
  return window;
}

}  // namespace SOUI
