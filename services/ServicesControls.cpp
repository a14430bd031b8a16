#include "services/ServicesControls.h"

#include "services/SWkeWebkit.h"

int RegisterServicesControls(SOUI::SObjectFactoryMgr* mgr) {
  if (!mgr) return 0;
  return mgr->TplRegisterFactory<SOUI::SWkeWebkit>(FALSE) ? 1 : 0;
}
