/*
 * Maps the confirm button and the close button to different end codes, leaving other events to the
 * base dialog.
 */
#include "shell/SDlgSuccess.h"

#include "soui/SEvents.h"

using namespace SOUI;

BOOL SDlgSuccess::_HandleEvent(EventArgs* evt) {
  if (evt && evt->GetID() == EventCmd::EventID) {
    if (evt->idFrom == IDOK) {
      EndDialog(IDOK);
      return TRUE;
    }
    if (evt->nameFrom == L"btn_close") {
      EndDialog(IDCLOSE);
      return TRUE;
    }
  }
  return SDlgBase::_HandleEvent(evt);
}
