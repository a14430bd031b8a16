/*
 * Exercises the application object: object factories, the named-id table, the UI definition, skins
 * at several scales, icon drawing and the message loop's return value. The tests reach it through
 * the fixture's App() and mostly look skins up with GETSKIN by name and scale. Drawing is checked
 * without a window: a skin or icon is drawn into a memory render target whose bits are read as
 * rows of 32-bit ARGB pixels, so pixel (x, y) is at y * width + x.
 */
#include "soui/SApplication.h"

#include <gtest/gtest.h>

#include "SouiTestEnv.h"
#include <QImage>

#include "soui/SHostWnd.h"
#include "soui/SSkin.h"

namespace {

using namespace SOUI;

// A skin kind of the test's own, to see factories keyed by name and kind.
class TestSkin : public SSkinColorRect {
  SOUI_CLASS_NAME_EX(TestSkin, SSkinColorRect, L"TestSkinKind", Skin)
};

class ApplicationTest : public souitest::AppFixture {};

TEST_F(ApplicationTest, FactoryKeysIgnoreCaseAndKeepTheFirstUnlessReplaced) {
  // The first registration takes the name, the second is refused because it is taken, and TRUE
  // lets the third replace the factory.
  EXPECT_TRUE(App()->TplRegisterFactory<TestSkin>());
  EXPECT_FALSE(App()->TplRegisterFactory<TestSkin>());
  EXPECT_TRUE(App()->TplRegisterFactory<TestSkin>(TRUE));
  for (const wchar_t* name : {L"testskinkind", L"TESTSKINKIND", L"TestSkinKind"}) {
    ISkinObj* skin = App()->CreateSkinByName(name);
    ASSERT_TRUE(skin) << name;
    // IsClass also answers for base classes, so the skin passes as colorrect as well as its own
    // kind.
    EXPECT_TRUE(skin->IsClass(L"colorrect"));
    EXPECT_TRUE(skin->IsClass(L"testskinkind"));
    // A skin from CreateSkinByName is the caller's to release; those from GETSKIN are used below
    // without a release.
    skin->Release();
  }
  EXPECT_EQ(App()->BaseClassNameFromInfo(SObjectInfo(L"testskinkind", Skin)), SStringW(L"colorrect"));
  // The same name as a window kind has no factory.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(App()->CreateObject(SObjectInfo(L"testskinkind", Window)));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Warning: no object testskinkind of type:1 in SOUI!!"),
            std::string::npos);
}

TEST_F(ApplicationTest, NamedIdsAreFoundExactlyByHalves) {
  static const SNamedID kIds[] = {{L"_name_start", 65535}, {L"btn_batch_start ", 65570}, {L"btn_ok", 65596},
                                  {L"progress_analy", 65599}, {L"txt_tip", 65600}};
  // TRUE says the table is already in order, which a search by halves relies on; the underscore
  // sorts before b, so _name_start comes first. Names must match in full, case and trailing space
  // included, and 0 means not found.
  App()->InitXmlNamedID(kIds, 5, TRUE);
  EXPECT_EQ(App()->Str2ID(L"progress_analy"), 65599);
  EXPECT_EQ(App()->Str2ID(L"btn_batch_start "), 65570);
  EXPECT_EQ(App()->Str2ID(L"btn_batch_start"), 0);
  EXPECT_EQ(App()->Str2ID(L"_name_start"), 65535);
  EXPECT_EQ(App()->Str2ID(L"TXT_TIP"), 0);
  // An unsorted table is sorted first.
  static const SNamedID kUnsorted[] = {{L"zz", 2}, {L"aa", 1}, {L"mm", 3}};
  // FALSE asks for the sort. Searched as given, zz would be sought to the right of the middle
  // entry aa and missed, since it stands first.
  App()->InitXmlNamedID(kUnsorted, 3, FALSE);
  EXPECT_EQ(App()->Str2ID(L"aa"), 1);
  EXPECT_EQ(App()->Str2ID(L"zz"), 2);
}

TEST_F(ApplicationTest, UiDefinitionBringsFontValuesSkinsAndStyles) {
  SUiDefInfo* uidef = App()->GetUiDef();
  ASSERT_TRUE(uidef);
  EXPECT_EQ(uidef->GetDefFontDesc(), SStringW(L"face:微软雅黑,size:14"));
  SStringW value;
  EXPECT_TRUE(uidef->NamedStrings().Get(L"title", value));
  EXPECT_EQ(value, SStringW(L"Qorvapix"));
  EXPECT_TRUE(GETSKIN(L"skin_btn4", 100));
  EXPECT_TRUE(GETSKIN(L"skin_frame", 100));  // its image named in another case
  EXPECT_FALSE(GETSKIN(L"skin_missing", 100));
  EXPECT_TRUE(uidef->GetStylePool()->GetStyle(L"cls_title"));
}

TEST_F(ApplicationTest, SkinsAtAnotherScaleAreScaledCopies) {
  ISkinObj* normal = GETSKIN(L"skin_btn4", 100);
  ISkinObj* big = GETSKIN(L"skin_btn4", 150);
  ASSERT_TRUE(normal && big);
  EXPECT_NE(normal, big);
  EXPECT_EQ(big, GETSKIN(L"skin_btn4", 150));  // cached
  // The size follows the scale, 10 * 150 / 100 = 15, while the number of states stays 4.
  EXPECT_EQ(normal->GetSkinSize().cx, 10);
  EXPECT_EQ(big->GetSkinSize().cx, 15);
  EXPECT_EQ(big->GetStates(), 4);
}

TEST_F(ApplicationTest, ALaterDefinitionOfASkinReplacesEveryScaleOfTheEarlierOne) {
  // One file brings a name at 100 % and 200 %; a layout's own skin of that name comes later.
  SSkinPool pool;
  pugi::xml_document first, second;
  first.load_string("<skin><colorrect name=\"t\" normal=\"#FF0000\" scale=\"100\"/>"
                    "<colorrect name=\"t\" normal=\"#00FF00\" scale=\"200\"/></skin>");
  ASSERT_EQ(pool.LoadSkins(first.child("skin")), 2);
  ISkinObj* oldBig = pool.GetSkin(L"t", 200);
  ASSERT_TRUE(oldBig);
  EXPECT_EQ(oldBig->GetScale(), 200);
  oldBig->AddRef();  // kept alive, so that a new skin cannot take its address
  second.load_string("<skin><colorrect name=\"t\" normal=\"#0000FF\"/></skin>");
  ASSERT_EQ(pool.LoadSkins(second.child("skin")), 1);
  // The later skin names no scale and is found at 100, so a request for 200 has to be met by
  // scaling it.
  ISkinObj* mine = pool.GetSkin(L"t", 100);
  ISkinObj* big = pool.GetSkin(L"t", 200);
  ASSERT_TRUE(mine && big);
  EXPECT_NE(big, oldBig);  // a scaled copy of the layout's own skin, not the other file's
  EXPECT_EQ(big->GetScale(), 200);
  EXPECT_EQ(big, pool.GetSkin(L"t", 200));
  oldBig->Release();
}

// A 6x6 blue image with a red 2x2 top-left corner, as a nine-grid with 2-pixel margins.
TEST_F(ApplicationTest, FrameSkinsKeepCornersAndScaleThemWithTheSkin) {
  pugi::xml_document doc;
  doc.load_string(R"(<skin><imgframe name="frame_test" src="PNG:frame" margin="2,2,2,2"/></skin>)");
  App()->GetUiDef()->GetSkinPool()->LoadSkins(doc.first_child());
  for (int scale : {100, 200}) {
    ISkinObj* skin = GETSKIN(L"frame_test", scale);
    ASSERT_TRUE(skin);
    SAutoRefPtr<IRenderTarget> rt;
    App()->GetRenderFactory()->CreateRenderTarget(&rt, 40, 40);
    CRect rc(0, 0, 40, 40);
    skin->DrawByState(rt, &rc, WndState_Normal);
    const DWORD* px = static_cast<const DWORD*>(rt->GetBitmap()->GetPixelBits());
    // At 100 the corner is 2 pixels, so (1, 1) is red and (3, 2) blue; at 200 it is 4, so (3, 3)
    // is red and (5, 4) blue.
    int corner = 2 * scale / 100;  // the corner grows with the skin's scale, not with the rectangle
    EXPECT_EQ(px[(corner - 1) * 40 + corner - 1], 0xFFFF0000u) << scale;
    EXPECT_EQ(px[corner * 40 + corner + 1], 0xFF0000FFu) << scale;
    EXPECT_EQ(px[20 * 40 + 20], 0xFF0000FFu) << scale;
  }
}

TEST_F(ApplicationTest, SystemSkinsComeFromTheSystemResources) {
  // The miss before loading proves that the later hit comes from the system resources.
  EXPECT_FALSE(GETSKIN(L"_sys_test", 100));
  SAutoRefPtr<IResProvider> provider;
  provider.Attach(new SResProviderPE);
  EXPECT_TRUE(App()->LoadSystemNamedResource(provider));
  EXPECT_TRUE(GETSKIN(L"_sys_test", 100));
}

TEST_F(ApplicationTest, IconsAreDrawnFromTheProgramsHandles) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(QColor(0, 0, 255));
  HICON icon = WinIconFromImage(image);
  SAutoRefPtr<IRenderTarget> rt;
  App()->GetRenderFactory()->CreateRenderTarget(&rt, 8, 8);
  // A size of 0 by 0 means the icon's own 4x4, which covers 2 to 5 in both directions: (3, 3)
  // turns blue and (0, 0) stays 0.
  EXPECT_EQ(rt->DrawIconEx(2, 2, icon, 0, 0, 0), S_OK);
  const DWORD* px = static_cast<const DWORD*>(rt->GetBitmap()->GetPixelBits());
  EXPECT_EQ(px[3 * 8 + 3], 0xFF0000FFu);
  EXPECT_EQ(px[0], 0u);
  DestroyIcon(icon);
  EXPECT_NE(rt->DrawIconEx(0, 0, icon, 0, 0, 0), S_OK);
}

TEST_F(ApplicationTest, RunEndsWhenTheMainWindowIsGoneOrWithTheQuitCode) {
  SHostWnd main(L"LAYOUT:HOST_INPUT");
  ASSERT_TRUE(main.Create());
  // Posted, not sent, so the window still exists when Run starts and goes away inside the loop.
  main.PostMessage(WM_CLOSE);  // the default handling destroys the window
  EXPECT_EQ(App()->Run(main.GetHwnd()), 0);
  EXPECT_FALSE(main.GetHwnd());

  SHostWnd second(L"LAYOUT:HOST_INPUT");
  ASSERT_TRUE(second.Create());
  // The quit message waits in the queue until Run reads it. Nothing closes this window, so the 5
  // can come only from the quit code.
  PostQuitMessage(5);
  EXPECT_EQ(App()->Run(second.GetHwnd()), 5);
}

}  // namespace
