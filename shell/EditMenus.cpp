/*
 * Subscribes one cancelling handler to each edit control found in a window tree. Controls added
 * after the call are not covered, so the tree has to be built first.
 */
#include "shell/EditMenus.h"

#include "soui/SEventSet.h"
#include "soui/SEvents.h"
#include "soui/SWnd.h"

using namespace SOUI;

namespace {

BOOL CancelMenu(EventArgs* evt, void*) {
  if (auto* menu = static_cast<EventCtxMenu*>(evt)) menu->bCancel = TRUE;
  return TRUE;
}

}  // namespace

void DisableEditContextMenus(SWindow* root) {
  if (!root) return;
  if (root->IsClass(L"edit")) root->SubscribeEvent(EventCtxMenu::EventID, Subscriber(&CancelMenu, nullptr));
  // Edit controls are searched for children too.
  for (UINT i = 0; i < root->GetChildrenCount(); ++i) DisableEditContextMenus(root->GetChild(static_cast<int>(i)));
}
