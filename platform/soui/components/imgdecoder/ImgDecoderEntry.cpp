// imgdecoder-gdip: the toolkit's image-decoder component.
#include "soui/SComponents.h"

extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(SOUI::IObjRef** object) {
  if (!object) return FALSE;
  *object = SOUI::CreateQtImgDecoderFactory();
  return TRUE;
}
