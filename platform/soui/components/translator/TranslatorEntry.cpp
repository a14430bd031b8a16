// translator: the toolkit's translator component.
#include "soui/SComponents.h"

extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(SOUI::IObjRef** object) {
  if (!object) return FALSE;
  *object = SOUI::CreateTranslatorMgr();
  return TRUE;
}
