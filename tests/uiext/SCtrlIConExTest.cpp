#include "uiext/SCtrlIConEx.h"

#include <gtest/gtest.h>

#include <string>

#include "support/CtrlFixture.h"
#include "win/gdi.h"

namespace {

using namespace SOUI;

class SCtrlIConExTest : public uiexttest::CtrlFixture {
 protected:
  SCtrlIConEx* Make(const char* attrs, int scale = 100) {
    std::string xml = std::string("<iconex name=\"ic\" pos=\"0,0\" ") + attrs + "/>";
    SWindow* root = Build(xml.c_str(), 200, 200);
    if (scale != 100) root->SSendMessage(UM_SETSCALE, scale);
    auto* ic = root->FindChildByName2<SCtrlIConEx>(L"ic");
    EXPECT_TRUE(ic);
    return ic;
  }
};

TEST_F(SCtrlIConExTest, Src2LoadsAtTheScaledSizeAndAgainOnAScaleChange) {
  struct Case {
    const char* src;
    int scale;
    int px;
    int size100;
  };
  const Case cases[] = {{"ICON_LOGO:24", 150, 36, 24}, {"ICON_LOGO:29", 125, 36, 29}, {"ICON_LOGO:29", 100, 29, 29},
                        {"ICON_LOGO:24", 125, 30, 24}, {"ICON_LOGO", 100, 64, 64},    {"ICON_LOGO", 200, 64, 32}};
  for (const Case& c : cases) {
    // Loaded at 100 % first, then rescaled, as a window moved to another monitor.
    SCtrlIConEx* ic = Make((std::string("size=\"40,40\" src2=\"") + c.src + "\"").c_str(), c.scale);
    if (std::string(c.src).find(':') == std::string::npos) {
      // Without a size the icon's own size is the size at the scale it was loaded.
      ic->SetAttribute(L"src2", L"ICON_LOGO", FALSE);
    }
    EXPECT_EQ(ic->GetSize100(), c.size100) << c.src << " at " << c.scale;
    EXPECT_EQ(ic->GetIconInfoSize(), CSize(c.px, c.px)) << c.src << " at " << c.scale;
  }
}

TEST_F(SCtrlIConExTest, IconsAreCentredWithTheirAspectKept) {
  struct Case {
    const char* src;
    int cx, cy;
    CRect expected;
  };
  const Case cases[] = {
      {"ICON_LOGO:32", 24, 24, CRect(0, 0, 24, 24)},
      {"ICON_LOGO:32", 48, 24, CRect(8, -4, 40, 28)},  // only the width limits a square icon
      {"ICON_WIDE:48", 30, 100, CRect(0, 40, 30, 60)},
      {"ICON_LOGO:16", 40, 40, CRect(12, 12, 28, 28)},
  };
  for (const Case& c : cases) {
    SCtrlIConEx* ic = Make((std::string("size=\"") + std::to_string(c.cx) + "," + std::to_string(c.cy) + "\" src2=\"" + c.src + "\"").c_str());
    EXPECT_EQ(ic->IconRect(), c.expected) << c.src << " in " << c.cx << "x" << c.cy;
  }
}

TEST_F(SCtrlIConExTest, MissingOrDriveLikeNamesLoadNothing) {
  for (const char* src : {"NO_SUCH_ICON:24", "C:\\icons\\logo.ico"}) {
    SCtrlIConEx* ic = Make((std::string("size=\"24,24\" src2=\"") + src + "\"").c_str());
    EXPECT_EQ(ic->GetIcon(), nullptr) << src;
    SAutoRefPtr<IRenderTarget> rt;
    App()->GetRenderFactory()->CreateRenderTarget(&rt, 24, 24);
    ic->SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  }
}

TEST_F(SCtrlIConExTest, AHandedInIconStaysTheCallers) {
  SCtrlIConEx* ic = Make("size=\"32,32\" src2=\"ICON_LOGO:32\"");
  HICON mine = App()->LoadIcon(L"ICON_WIDE:32");
  ASSERT_TRUE(mine);
  ic->SetIcon(mine);
  EXPECT_EQ(ic->GetIcon(), mine);
  // A scale change no longer reloads (the source name is gone) and leaves the handle alone.
  m_host->GetRoot()->SSendMessage(UM_SETSCALE, 150);
  EXPECT_EQ(ic->GetIcon(), mine);
  // "src2" replaces it without destroying it.
  ic->SetAttribute(L"src2", L"ICON_LOGO:16", FALSE);
  EXPECT_NE(ic->GetIcon(), mine);
  SIZE size{0, 0};
  EXPECT_TRUE(WinGetIconSize(mine, &size));
  m_host.reset();  // the control goes; the caller's icon must survive it
  EXPECT_TRUE(WinGetIconSize(mine, &size));
  EXPECT_EQ(size.cx, 32);
  DestroyIcon(mine);
}

TEST_F(SCtrlIConExTest, SrcAloneFillsTheClient) {
  SCtrlIConEx* ic = Make("size=\"40,20\" src=\"ICON_LOGO:16\"");
  ASSERT_TRUE(ic->GetIcon());
  EXPECT_EQ(ic->GetIconInfoSize(), CSize());
  EXPECT_EQ(ic->IconRect(), ic->GetClientRect());
}

}  // namespace
