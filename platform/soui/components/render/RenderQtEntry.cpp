// render-skia: the toolkit's render component.
#include "soui/SComponents.h"

extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(SOUI::IObjRef** object) {
  if (!object) return FALSE;
  *object = SOUI::CreateQtRenderFactory();
  return TRUE;
}
