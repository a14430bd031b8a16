#pragma once
// A translatable text: the source as written and the text shown, translated in the owner's
// translation context whenever the language changes.

#include "soui/SString.h"

namespace SOUI {

class ITrCtxProvider {
 public:
  virtual ~ITrCtxProvider() = default;
  virtual SStringW GetTrCtx() const = 0;
};

class STrText {
 public:
  explicit STrText(const ITrCtxProvider* provider = nullptr) : m_provider(provider) {}
  void SetCtxProvider(const ITrCtxProvider* provider) { m_provider = provider; }
  void SetText(const SStringW& text, bool autoTranslate = true);
  // The shown text, or the source when raw.
  SStringW GetText(BOOL raw = FALSE) const { return raw ? m_source : m_shown; }
  void TranslateText();
  bool IsAutoTranslate() const { return m_autoTranslate; }

 private:
  const ITrCtxProvider* m_provider = nullptr;
  SStringW m_source;
  SStringW m_shown;
  bool m_autoTranslate = true;
};

// The application translator's text for source in context ctx; unchanged without one.
SStringW TrText(const SStringW& source, const SStringW& ctx);

}  // namespace SOUI
