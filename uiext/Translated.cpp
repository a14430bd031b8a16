#include "uiext/Translated.h"

#include "soui/SApplication.h"

SOUI::SStringW Translated(const SOUI::SStringW& text) {
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  SOUI::ITranslatorMgr* translator = app ? app->GetTranslator() : nullptr;
  SOUI::SStringW translated;
  if (translator && translator->tr(text, SOUI::SStringW(L"text"), translated) && !translated.IsEmpty()) return translated;
  return text;
}
