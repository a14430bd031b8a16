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
  void SetUp() override {
    UiFixture::SetUp();
    EXPECT_GT(RegisterControlFactories(App()), 0);
  }
};

// Every element of the table, written as layouts may write it.
struct ElementCase {
  const char* element;
  const wchar_t* key;
  const wchar_t* baseElement;
};
const ElementCase kElements[] = {
    {"mclistviewex", L"mclistviewex", L"div"},
    {"MCListViewEx", L"mclistviewex", L"div"},
    {"imgex", L"imgex", L"img"},
    {"ImgEx", L"imgex", L"img"},
    {"gifplayer", L"gifplayer", L"window"},
};

TEST_F(ControlFactoriesTest, EveryElementCreatesItsClassFromALayout) {
  for (const ElementCase& c : kElements) {
    SCOPED_TRACE(c.element);
    const std::string xml = std::string("<root><") + c.element + " name=\"ctl\" pos=\"0,0,-0,-0\"" +
                            (std::string(c.element) == "mclistviewex" || std::string(c.element) == "MCListViewEx"
                                 ? "><header/></" + std::string(c.element) + ">"
                                 : "/>") +
                            "</root>";
    Build(xml.c_str(), 200, 100);
    SWindow* ctl = m_root->FindChildByName(L"ctl");
    ASSERT_NE(ctl, nullptr);
    EXPECT_STREQ(ctl->GetObjectClass(), c.key);
    EXPECT_TRUE(ctl->IsClass(c.baseElement));
    EXPECT_EQ(App()->BaseClassNameFromInfo(SObjectInfo(c.key, Window)), SStringW(c.baseElement));
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
  }
}

TEST_F(ControlFactoriesTest, GifSkinIsRegisteredAsASkin) {
  SObject* skin = App()->CreateObject(SObjectInfo(L"gif", Skin));
  ASSERT_NE(skin, nullptr);
  EXPECT_STREQ(skin->GetObjectClass(), L"gif");
  EXPECT_EQ(skin->GetObjectType(), Skin);
  skin->Release();
  EXPECT_EQ(App()->CreateObject(SObjectInfo(L"gif", Window)), nullptr);
}

TEST_F(ControlFactoriesTest, SecondRegistrationAddsNothing) { EXPECT_EQ(RegisterControlFactories(App()), 0); }

TEST_F(ControlFactoriesTest, UnknownElementCreatesNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(App()->CreateWindowByName(L"imgexx"), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Warning: no object imgexx of type:1 in SOUI!!"), std::string::npos) << err;
}

}  // namespace
