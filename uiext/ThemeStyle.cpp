/*
 * Holds the process-wide theme name, loads the style block that matches it into a style pool, and
 * installs translation tables from resources. LoadLanguagePackage adds the program's own resources
 * as a provider only while the second table loads and the font pool is cleared.
 */
#include "uiext/ThemeStyle.h"

#include "soui/SApplication.h"
#include "soui/SUiDef.h"

#include <cstring>

namespace SOUI {
namespace {

// A static inside a function is built on first use, so the name is ready even for code that runs
// during static initialisation.
SStringW& ThemeName() {
  static SStringW name(L"default");
  return name;
}

// The "language" table of a resource, installed with the translator; false when missing.
bool InstallTable(ITranslatorMgr* translators, const SStringW& type, const SStringW& name, bool makeCurrent) {
  SApplication* app = SApplication::getSingletonPtr();
  pugi::xml_document doc;
  if (!app || !app->LoadXmlDocment(doc, type.c_str(), name.c_str())) return false;
  // The result tells whether the resource was found and parsed, not whether a translator was
  // installed.
  if (!translators) return true;
  SAutoRefPtr<ITranslator> table;
  if (!translators->CreateTranslator(&table) || !table) return true;
  table->Load(doc.child("language"));
  if (makeCurrent) translators->SetLanguage(table->name());
  translators->InstallTranslator(table);
  return true;
}

}  // namespace

SStringW GetUiThemeName() { return ThemeName(); }

void SetUiThemeName(const SStringW& name) { ThemeName() = name; }

int ApplyThemeStyle(pugi::xml_node themeStyle, SAutoRefPtr<SStylePool> pool) {
  if (!themeStyle || !themeStyle.first_child()) return -1;
  const SStringW theme = GetUiThemeName();
  for (pugi::xml_node block = themeStyle.first_child(); block; block = block.next_sibling()) {
    if (block.type() != pugi::node_element || std::strcmp(block.name(), "style") != 0) continue;
    if (XmlW(block.attribute("theme").value()) != theme) continue;
    // A null pool falls back to the current UI definition's. When that has none either, the block
    // is skipped and the result is still 0.
    SStylePool* target = pool;
    if (!target) {
      SUiDefInfo* uidef = GetCurrentUiDef();
      target = uidef ? uidef->GetStylePool() : nullptr;
    }
    if (target) target->Init(block);
    break;
  }
  return 0;
}

bool LoadLanguagePackage(const SStringW& name1, const SStringW& type1, const SStringW& name2, const SStringW& type2) {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app) return false;
  ITranslatorMgr* translators = app->GetTranslator();
  // Loaded before the module provider is added, so this table must come from the providers already
  // present.
  const bool first = InstallTable(translators, type1, name1, true);
  SAutoRefPtr<IResProvider> module;
  // Attach takes over the reference the new provider was created with, so it is released at the
  // end of the function.
  module.Attach(CreateModuleResProvider());
  app->AddResProvider(module, nullptr);
  // Runs even when the first table failed, so one missing table does not keep the other from being
  // installed.
  const bool second = InstallTable(translators, type2, name2, false);
  // Fonts are made again from their descriptors, now with the installed tables' fonts.
  ClearFontPool();
  app->RemoveResProvider(module);
  return first && second;
}

IResProvider* CreateModuleResProvider() {
  auto* provider = new SResProviderPE;
  // GetModuleHandleW(nullptr) names the executable of the process, even when called from a DLL.
  provider->Init(reinterpret_cast<WPARAM>(GetModuleHandleW(nullptr)), 0);
  return provider;
}

}  // namespace SOUI
