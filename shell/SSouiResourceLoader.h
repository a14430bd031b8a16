#pragma once
// The loaders of the shared ("global") skins, styles, colours and theme styles: each adds a
// provider over the program's own resources to the application and hands one resource's
// root element to the toolkit.

#include <memory>

#include "soui/SApplication.h"

class SSouiResourceLoader {
 public:
  enum Kind { Style = 0, ThemeStyle = 1, Skin = 2, Color = 3, String = 4 };

  explicit SSouiResourceLoader(int kind) : m_kind(kind) {}
  ~SSouiResourceLoader();
  SSouiResourceLoader(const SSouiResourceLoader&) = delete;
  SSouiResourceLoader& operator=(const SSouiResourceLoader&) = delete;

  // Creates the provider on first use (added to the application without a UI definition)
  // and initialises it on the module.
  BOOL Init(HMODULE module);
  // "TYPE:NAME": false unless the id has exactly one ":" and the resource parses.
  bool Load(HMODULE module, const wchar_t* resId);
  int GetKind() const { return m_kind; }

 private:
  int m_kind;
  SOUI::SAutoRefPtr<SOUI::IResProvider> m_provider;
};

// The four loaders start-up creates; dropping the holder takes their providers out of the
// application (skin, style, colour, theme style, in that order).
struct GlobalResourceLoaders {
  std::shared_ptr<SSouiResourceLoader> skin;
  std::shared_ptr<SSouiResourceLoader> style;
  std::shared_ptr<SSouiResourceLoader> theme;
  std::shared_ptr<SSouiResourceLoader> color;

  void Release();
};

// Creates the four loaders (replacing any the holder had) and loads the shared skins,
// styles, colours and the theme styles of `theme` from the module. Results are ignored: a
// missing resource leaves that kind empty.
void LoadGlobalUiResources(GlobalResourceLoaders& holder, HMODULE module, const wchar_t* theme);
