#include <gtest/gtest.h>

#include "ShellTestEnv.h"
#include "shell/SSouiResourceLoader.h"
#include "soui/SStyle.h"
#include "soui/SUiDef.h"

namespace {

using namespace SOUI;
using shelltest::ShellAppFixture;

class SSouiResourceLoaderTest : public ShellAppFixture {};

TEST_F(SSouiResourceLoaderTest, AnIdNeedsExactlyOneColonAndAResourceThatParses) {
  SSouiResourceLoader loader(SSouiResourceLoader::Color);
  EXPECT_FALSE(loader.Load(nullptr, L"UIDEFGLOBAL"));
  EXPECT_FALSE(loader.Load(nullptr, L"UIDEFGLOBAL:global_color:x"));
  EXPECT_FALSE(loader.Load(nullptr, L"UIDEFGLOBAL:no_such_resource"));
  // Types and names match without regard to case.
  EXPECT_TRUE(loader.Load(nullptr, L"uidefglobal:GLOBAL_COLOR"));
}

TEST_F(SSouiResourceLoaderTest, OnlyTheDefaultThemesClassesAreLoaded) {
  // All three themes define this class; the light "default" one is in use.
  pugi::xml_node bkgnd = SStylePoolMgr::GetStyle(SStringW(L"gts_md_wnd_bkgnd"));
  ASSERT_TRUE(bkgnd);
  EXPECT_STREQ(bkgnd.attribute("colorBkgnd").value(), "#F5F6F8");
  // The shared colours and font classes are in the UI definition.
  SStringW border;
  EXPECT_TRUE(GetCurrentUiDef()->NamedColors().Get(SStringW(L"font_nm"), border));
  EXPECT_TRUE(SStylePoolMgr::GetStyle(SStringW(L"ft-wryh-14--ct-333333")));
}

TEST_F(SSouiResourceLoaderTest, ReleasingTheHolderTakesItsProvidersOut) {
  GlobalResourceLoaders extra;
  LoadGlobalUiResources(extra, nullptr, L"default");
  ASSERT_TRUE(extra.skin && extra.style && extra.color && extra.theme);
  extra.Release();
  EXPECT_FALSE(extra.skin || extra.style || extra.color || extra.theme);
  // The program's own resources are still there.
  pugi::xml_document doc;
  EXPECT_TRUE(App()->LoadXmlDocment(doc, SStringW(L"LAYOUT:XML_MAINWND")));
}

}  // namespace
