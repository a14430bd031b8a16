/*
 * Checks how style classes are picked from a themeStyle element by the current theme name, and how
 * a language package is loaded. The theme name is global state that ApplyThemeStyle reads, so
 * tests set it before applying styles or creating a window, and the fixture's TearDown puts it
 * back. The loaded classes land in the given pool, or in the global one when the pool is null.
 */
#include "uiext/ThemeStyle.h"

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "soui/SComponents.h"
#include "soui/SUiDef.h"
#include "uiext/SDlgBaseWnd.h"

namespace {

using namespace SOUI;

class ThemeStyleTest : public uiexttest::AppFixture {
 protected:
  // The returned node belongs to m_doc, and the next Parse replaces that document. Use a node
  // before parsing again.
  pugi::xml_node Parse(const char* xml) {
    EXPECT_TRUE(m_doc.load_string(xml));
    return m_doc.first_child();
  }
  pugi::xml_document m_doc;
};

// Holds two traps for "dark": an element of another name with the same theme, and a second style
// block for it further down. Neither may be loaded.
constexpr const char* kThreeThemes =
    "<themeStyle>"
    "<style theme=\"default\"><class name=\"c_default\"/></style>"
    "<other theme=\"dark\"><class name=\"c_not_a_style\"/></other>"
    "<style theme=\"dark\"><class name=\"c_dark\"/><class name=\"c_dark2\"/></style>"
    "<style theme=\"panda\"><class name=\"c_panda\"/></style>"
    "<style theme=\"dark\"><class name=\"c_dark_again\"/></style>"
    "</themeStyle>";

TEST_F(ThemeStyleTest, LoadsOnlyTheFirstBlockOfTheThemeExactly) {
  const struct {
    const char* theme;
    int result;
    std::vector<const wchar_t*> loaded;
  } cases[] = {
      {"dark", 0, {L"c_dark", L"c_dark2"}},
      {"default", 0, {L"c_default"}},
      {"Dark", 0, {}},  // case matters
      {"", 0, {}},
  };
  const wchar_t* everyClass[] = {L"c_default", L"c_not_a_style", L"c_dark", L"c_dark2", L"c_panda", L"c_dark_again"};
  for (const auto& c : cases) {
    SetUiThemeName(XmlW(c.theme));
    SAutoRefPtr<SStylePool> pool;
    // Attach takes over the reference the new pool starts with, so the count stays at 1.
    pool.Attach(new SStylePool);
    EXPECT_EQ(ApplyThemeStyle(Parse(kThreeThemes), pool), c.result) << c.theme;
    EXPECT_EQ(pool->Count(), static_cast<int>(c.loaded.size())) << c.theme;
    // Goes through all class names, not just the wanted ones, so that a class from the wrong block
    // is noticed. A theme without a block still returns 0 and leaves the pool empty.
    for (const wchar_t* name : everyClass) {
      bool want = std::find_if(c.loaded.begin(), c.loaded.end(), [&](const wchar_t* n) { return SStringW(n) == name; }) !=
                  c.loaded.end();
      EXPECT_EQ(!pool->GetStyle(name).empty(), want) << c.theme << " " << S_CW2A(name).c_str();
    }
  }
}

TEST_F(ThemeStyleTest, EmptyOrMissingElementGivesMinusOne) {
  SAutoRefPtr<SStylePool> pool;
  pool.Attach(new SStylePool);
  // An element without children and a null node both give -1, unlike an unmatched theme, which
  // gives 0.
  EXPECT_EQ(ApplyThemeStyle(Parse("<themeStyle/>"), pool), -1);
  EXPECT_EQ(ApplyThemeStyle(pugi::xml_node(), pool), -1);
  EXPECT_EQ(pool->Count(), 0);
  EXPECT_EQ(pool->GetRefCount(), 1) << "the reference it was given is released";
}

TEST_F(ThemeStyleTest, NoPoolLoadsIntoTheGlobalPool) {
  ASSERT_TRUE(GetCurrentUiDef());
  // The theme name is still "default" here, which is why c_default is the class looked for.
  EXPECT_EQ(ApplyThemeStyle(Parse(kThreeThemes), nullptr), 0);
  EXPECT_FALSE(GetCurrentUiDef()->GetStylePool()->GetStyle(L"c_default").empty());
}

TEST_F(ThemeStyleTest, AWindowTakesTheClassesOfItsLayoutForTheCurrentTheme) {
  for (const char* theme : {"default", "dark"}) {
    // Set before Create, because the classes are taken for the theme that is current when the
    // window's layout is loaded.
    SetUiThemeName(XmlW(theme));
    SDlgBaseWnd wnd(L"LAYOUT:TEST_THEMED");
    ASSERT_TRUE(wnd.Create());
    COLORREF expected = std::string(theme) == "dark" ? RGBA(2, 2, 2, 255) : RGBA(1, 1, 1, 255);
    EXPECT_EQ(wnd.FindChildByName(L"txt")->GetStyle().GetTextColor(0), expected) << theme;
    EXPECT_EQ(wnd.GetStylePool()->Count(), 1);
  }
}

TEST_F(ThemeStyleTest, LanguagePackageInstallsBothTablesAndMakesTheFirstCurrent) {
  SAutoRefPtr<ITranslatorMgr> translators;
  translators.Attach(CreateTranslatorMgr());
  // LoadLanguagePackage is given no translator, so it has to be installed in the application
  // beforehand.
  App()->SetTranslator(translators);
  EXPECT_TRUE(LoadLanguagePackage(L"EN", L"LANG", L"EN", L"LANGGLOBAL"));
  EXPECT_EQ(translators->GetLanguage(), SStringW(L"en"));
  SStringW out;
  translators->tr(L"提示", L"text", out);
  EXPECT_EQ(out, SStringW(L"Notice"));
  translators->tr(L"确认", L"text", out);
  EXPECT_EQ(out, SStringW(L"OK"));
  EXPECT_FALSE(LoadLanguagePackage(L"EN", L"LANG", L"NONE", L"LANGGLOBAL")) << "one table missing";
}

// Holds in any test order because AppFixture::TearDown resets the name.
TEST_F(ThemeStyleTest, ThemeNameStartsAsDefault) { EXPECT_EQ(GetUiThemeName(), SStringW(L"default")); }

}  // namespace
