/*
 * Moves interface definitions from the program's resources into the application's shared pools.
 * LoadGlobalUiResources makes four loaders and calls Load on each; Load prepares the provider
 * through Init, parses the XML and passes on the root element that matches the loader's kind. A
 * provider stays registered as long as its loader lives.
 */
#include "shell/SSouiResourceLoader.h"

#include "shell/ResourceIdTable.h"
#include "soui/SUiDef.h"
#include "uiext/ThemeStyle.h"

using namespace SOUI;

SSouiResourceLoader::~SSouiResourceLoader() {
  if (!m_provider) return;
  // The application may already be gone when the last loader is dropped, so its pointer is tested
  // first.
  if (SApplication* app = SApplication::getSingletonPtr()) app->RemoveResProvider(m_provider);
  m_provider = nullptr;
}

BOOL SSouiResourceLoader::Init(HMODULE module) {
  // A repeated Init reuses the provider and only initialises it again, so it is not registered
  // twice.
  if (!m_provider) {
    m_provider.Attach(new SResProviderPE);
    SApplication::getSingleton().AddResProvider(m_provider, nullptr);
  }
  return m_provider->Init(reinterpret_cast<WPARAM>(module), 0);
}

bool SSouiResourceLoader::Load(HMODULE module, const wchar_t* resId) {
  Init(module);
  SStringW id(resId ? resId : L"");
  SStringW parts[3];
  // Room for three parts lets "A:B:C" be told from "A:B": the first gives 3 and is refused, as is
  // an id without a colon.
  if (SplitString(id, L':', parts, 3) != 2) return false;
  pugi::xml_document doc;
  if (!SApplication::getSingleton().LoadXmlDocment(doc, parts[0].c_str(), parts[1].c_str())) return false;
  SUiDefInfo* uidef = SApplication::getSingleton().GetUiDef();
  switch (m_kind) {
    case Style:
      if (uidef) uidef->GetStylePool()->Init(doc.child("style"));
      break;
    case ThemeStyle: ApplyThemeStyle(doc.child("themeStyle"), nullptr); break;
    case Skin:
      if (uidef) uidef->GetSkinPool()->LoadSkins(doc.child("skin"));
      break;
    case Color:
      if (uidef) uidef->NamedColors().Init(doc.child("color"));
      break;
    case String:
      if (uidef) uidef->NamedStrings().Init(doc.child("string"));
      break;
    default: break;
  }
  return true;
}

void GlobalResourceLoaders::Release() {
  skin.reset();
  style.reset();
  color.reset();
  theme.reset();
}

void LoadGlobalUiResources(GlobalResourceLoaders& holder, HMODULE module, const wchar_t* theme) {
  SetUiThemeName(theme ? theme : L"default");
  holder.skin = std::make_shared<SSouiResourceLoader>(SSouiResourceLoader::Skin);
  holder.style = std::make_shared<SSouiResourceLoader>(SSouiResourceLoader::Style);
  holder.color = std::make_shared<SSouiResourceLoader>(SSouiResourceLoader::Color);
  holder.theme = std::make_shared<SSouiResourceLoader>(SSouiResourceLoader::ThemeStyle);
  holder.skin->Load(module, R.UIDEFGLOBAL.global_skin);
  holder.style->Load(module, R.UIDEFGLOBAL.global_style);
  holder.color->Load(module, R.UIDEFGLOBAL.global_color);
  holder.theme->Load(module, R.UIDEFGLOBAL.global_theme_style);
}
