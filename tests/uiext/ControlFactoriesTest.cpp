/*
 * Checks that RegisterControlFactories teaches an application to create the extension controls by
 * element name, with the expected base classes. The fixture registers them anew before each test,
 * so the bodies start from a filled registry and query it by layout, by window name or by object
 * type. The table kElements drives the layout test, while the other tests cover inheritance over
 * two steps, the gif skin, repeated registration and an unknown name.
 */
#include "uiext/ControlFactories.h"

#include <string>

#include "UiTestApp.h"
#include "soui/SGifPlayer.h"
#include "uiext/SImageWndEx.h"
#include "uiext/SMCListViewEx.h"

using namespace SOUI;

namespace {

class ControlFactoriesTest : public uiexttest::UiFixture {
 protected:
  // The base SetUp has to run first because it provides the App() that the registration works on.
  // A count above zero shows that this application did not know the controls yet.
  void SetUp() override {
    UiFixture::SetUp();
    EXPECT_GT(RegisterControlFactories(App()), 0);
  }
};

// Every element of the table, written as layouts may write it, with the children it needs.
struct ElementCase {
  // Spelling used in the layout. Several rows differ only in case, such as comboboxEx and
  // COMBOBOXEX, and share one key because lookup must ignore case.
  const char* element;
  const wchar_t* key;
  // Direct base, which must be reported both by the live control and by the registry.
  const wchar_t* baseElement;
  const char* children;
};
const ElementCase kElements[] = {
    {"mclistviewex", L"mclistviewex", L"div", "<header/>"},
    {"MCListViewEx", L"mclistviewex", L"div", "<header/>"},
    {"header2", L"header2", L"header", "<items/>"},
    {"part", L"part", L"captionex", ""},
    {"Part", L"part", L"captionex", ""},
    {"captionex", L"captionex", L"caption", ""},
    {"edit2", L"edit2", L"edit", ""},
    {"listboxEx", L"listboxex", L"listbox", ""},
    {"comboboxEx", L"comboboxex", L"combobase", ""},
    {"ComboBoxEx", L"comboboxex", L"combobase", ""},
    {"comboboxex", L"comboboxex", L"combobase", ""},
    {"COMBOBOXEX", L"comboboxex", L"combobase", ""},
    {"listsearch", L"listsearch", L"listboxEx", ""},
    {"SearchEdit", L"searchedit", L"edit2", ""},
    {"searchedit", L"searchedit", L"edit2", ""},
    {"SEARCHEDIT", L"searchedit", L"edit2", ""},
    {"combosearch", L"combosearch", L"comboboxEx", ""},
    {"ctrlheader", L"ctrlheader", L"header", "<items/>"},
    {"imgex", L"imgex", L"img", ""},
    {"ImgEx", L"imgex", L"img", ""},
    {"iconex", L"iconex", L"icon", ""},
    {"gifplayer", L"gifplayer", L"window", ""},
    {"starsrating", L"starsrating", L"window", ""},
};

TEST_F(ControlFactoriesTest, EveryElementCreatesItsClassFromALayout) {
  for (const ElementCase& c : kElements) {
    SCOPED_TRACE(c.element);
    const std::string xml = std::string("<root><") + c.element + " name=\"ctl\" pos=\"0,0,-0,-0\">" + c.children +
                            "</" + c.element + "></root>";
    Build(xml.c_str(), 200, 100);
    SWindow* ctl = m_root->FindChildByName(L"ctl");
    ASSERT_NE(ctl, nullptr);
    // Compared without case, since the class may report a mixed-case name while the key is lower
    // case.
    EXPECT_EQ(SStringW(ctl->GetObjectClass()).CompareNoCase(c.key), 0) << ctl->GetObjectClass();
    EXPECT_EQ(ctl->GetObjectType(), Window);
    EXPECT_TRUE(ctl->IsClass(c.baseElement));
    EXPECT_EQ(App()->BaseClassNameFromInfo(SObjectInfo(c.key, Window)).CompareNoCase(c.baseElement), 0);
    // The tree gets WM_DESTROY while it is still referenced; only then is the reference dropped,
    // so the next row builds on a clean fixture.
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
  }
}

// Each pair skips one link that the extensions add themselves: part reaches caption through
// captionex, and SearchEdit reaches edit through edit2. A wrong base in the middle would break the
// chain.
TEST_F(ControlFactoriesTest, ClassChainsRunThroughTheTablesOwnElements) {
  const struct {
    const wchar_t* element;
    const wchar_t* ancestor;
  } chains[] = {{L"part", L"caption"}, {L"combosearch", L"combobase"}, {L"SearchEdit", L"edit"}, {L"listsearch", L"listbox"}};
  for (const auto& c : chains) {
    SAutoRefPtr<SWindow> w;
    w.Attach(App()->CreateWindowByName(c.element));
    ASSERT_NE(w, nullptr) << c.element;
    EXPECT_TRUE(w->IsClass(c.ancestor)) << c.element << " is a " << c.ancestor;
  }
}

TEST_F(ControlFactoriesTest, GifSkinIsRegisteredAsASkin) {
  SObject* skin = App()->CreateObject(SObjectInfo(L"gif", Skin));
  ASSERT_NE(skin, nullptr);
  EXPECT_STREQ(skin->GetObjectClass(), L"gif");
  EXPECT_EQ(skin->GetObjectType(), Skin);
  // The raw pointer carries a reference that the test has to give back itself.
  skin->Release();
  // The type is part of the lookup, so the same name asked for as a window finds nothing.
  EXPECT_EQ(App()->CreateObject(SObjectInfo(L"gif", Window)), nullptr);
}

// SetUp has already made the first call on this application.
TEST_F(ControlFactoriesTest, SecondRegistrationAddsNothing) { EXPECT_EQ(RegisterControlFactories(App()), 0); }

TEST_F(ControlFactoriesTest, UnknownElementCreatesNothing) {
  // Capture starts before the lookup because the warning is written during it. The name is one
  // letter longer than imgex, so a prefix match would be noticed.
  testing::internal::CaptureStderr();
  EXPECT_EQ(App()->CreateWindowByName(L"imgexx"), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Warning: no object imgexx of type:1 in SOUI!!"), std::string::npos) << err;
}

}  // namespace
