#pragma once
// Colour themes and translation tables. A layout (or the shared theme-style resource) holds
// <themeStyle> with one <style theme="NAME"> block of style classes per theme; the block of
// the process-wide theme name is the one loaded.

#include <pugixml.hpp>

#include "soui/SResProvider.h"
#include "soui/SStyle.h"

namespace SOUI {

// "default" from process start. UI thread only (no lock).
SStringW GetUiThemeName();
// Takes effect for windows built afterwards.
void SetUiThemeName(const SStringW& name);

// Loads the classes of the first <style> child whose "theme" equals the theme name exactly
// (case-sensitive) into pool, or into the current UI definition's pool when pool is null.
// -1 when the element is missing or empty, else 0 (also when no block matched).
int ApplyThemeStyle(pugi::xml_node themeStyle, SAutoRefPtr<SStylePool> pool);

// Installs the table (type1:name1) as the current language and the table (type2:name2)
// beside it; true only when both loaded. Whatever loaded stays installed.
bool LoadLanguagePackage(const SStringW& name1, const SStringW& type1, const SStringW& name2, const SStringW& type2);

// A provider over the resources compiled into the running program; the caller owns it.
IResProvider* CreateModuleResProvider();

}  // namespace SOUI
