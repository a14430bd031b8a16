/*
 * Keeps the source text beside the shown one, so a repeated TranslateText, as after a language
 * change, starts from the source and not from an earlier translation.
 */
#include "soui/STrText.h"

#include "soui/SApplication.h"

namespace SOUI {

void STrText::SetText(const SStringW& text, bool autoTranslate) {
  m_source = text;
  m_autoTranslate = autoTranslate;
  TranslateText();
}

void STrText::TranslateText() {
  if (!m_autoTranslate) {
    m_shown = m_source;
    return;
  }
  m_shown = TrText(m_source, m_provider ? m_provider->GetTrCtx() : SStringW());
}

SStringW TrText(const SStringW& source, const SStringW& ctx) {
  SApplication* app = SApplication::getSingletonPtr();
  // Without a translator the source itself is shown.
  if (!app || !app->GetTranslator() || source.IsEmpty()) return source;
  SStringW out;
  if (app->GetTranslator()->tr(source, ctx, out)) return out;
  return source;
}

}  // namespace SOUI
