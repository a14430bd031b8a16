#include "uiext/ControlFactories.h"

#include "soui/SGifPlayer.h"
#include "uiext/SImageWndEx.h"
#include "uiext/SMCListViewEx.h"

namespace SOUI {

namespace {

using FactoryRegistrar = BOOL (*)(SObjectFactoryMgr* mgr);

template <class T>
BOOL Register(SObjectFactoryMgr* mgr) {
  return mgr->TplRegisterFactory<T>(FALSE);
}

// One line per element, in the order the program has always registered them.
constexpr FactoryRegistrar kFactories[] = {
    &Register<SMCListViewEx>,  // "mclistviewex"
    &Register<SImageWndEx>,    // "imgex"
    &Register<SGifPlayer>,     // "gifplayer", the toolkit's
    &Register<SSkinGif>,       // "gif" (a skin), the toolkit's
};

}  // namespace

int RegisterControlFactories(SObjectFactoryMgr* mgr) {
  if (!mgr) return 0;
  int added = 0;
  for (FactoryRegistrar registrar : kFactories) added += registrar(mgr) ? 1 : 0;
  return added;
}

}  // namespace SOUI
