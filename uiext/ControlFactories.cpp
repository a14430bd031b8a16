#include "uiext/ControlFactories.h"

#include "soui/SGifPlayer.h"
#include "uiext/SCaptionEx.h"
#include "uiext/SComboBoxEx.h"
#include "uiext/SComboSearch.h"
#include "uiext/SCtrlEditEx.h"
#include "uiext/SCtrlHeaderCtrl.h"
#include "uiext/SCtrlIConEx.h"
#include "uiext/SCtrlPart.h"
#include "uiext/SHeaderCtrlEx.h"
#include "uiext/SImageWndEx.h"
#include "uiext/SListBoxEx.h"
#include "uiext/SListSearch.h"
#include "uiext/SMCListViewEx.h"
#include "uiext/SSearchEdit.h"
#include "uiext/SStarsRating.h"

namespace SOUI {

namespace {

using FactoryRegistrar = BOOL (*)(SObjectFactoryMgr* mgr);

template <class T>
BOOL Register(SObjectFactoryMgr* mgr) {
  return mgr->TplRegisterFactory<T>(FALSE);
}

// One line per element, in the order the program has always registered them.
constexpr FactoryRegistrar kFactories[] = {
    &Register<SMCListViewEx>,    // "mclistviewex"
    &Register<SHeaderCtrlEx>,    // "header2"
    &Register<SCtrlPart>,        // "part"
    &Register<SCaptionEx>,       // "captionex"
    &Register<SCtrlEditEx>,      // "edit2"
    &Register<SListBoxEx>,       // "listboxEx"
    &Register<SComboBoxEx>,      // "comboboxEx"
    &Register<SListSearch>,      // "listsearch"
    &Register<SSearchEdit>,      // "SearchEdit"
    &Register<SComboSearch>,     // "combosearch"
    &Register<SCtrlHeaderCtrl>,  // "ctrlheader"
    &Register<SImageWndEx>,      // "imgex"
    &Register<SCtrlIConEx>,      // "iconex"
    &Register<SGifPlayer>,       // "gifplayer", the toolkit's
    &Register<SSkinGif>,         // "gif" (a skin), the toolkit's
    &Register<SStarsRating>,     // "starsrating"
};

}  // namespace

int RegisterControlFactories(SObjectFactoryMgr* mgr) {
  if (!mgr) return 0;
  int added = 0;
  for (FactoryRegistrar registrar : kFactories) added += registrar(mgr) ? 1 : 0;
  return added;
}

}  // namespace SOUI
