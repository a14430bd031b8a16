// The shipped resource set checked as a whole: the controls code looks up exist with the
// element code expects, every skin and style class a layout (or a style class) names
// resolves, and every image of the resource-id table is in the executable.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <strings.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ShellTestEnv.h"
#include "shell/ResourceIdTable.h"
#include "soui/SSkin.h"
#include "soui/SStyle.h"
#include "soui/SUiDef.h"
#include "uiext/ThemeStyle.h"

namespace {

using namespace SOUI;
using shelltest::ShellAppFixture;

// The layouts this program ships today (others join with their windows).
const wchar_t* const kShippedLayouts[] = {
    L"LAYOUT:XML_MAINWND",           L"LAYOUT:PAGE_HOME",         L"LAYOUT:XML_MODALDLG",
    L"LAYOUT:XML_NEW_TIP",           L"LAYOUT:XML_TOLLTIP_IMAGE", L"LAYOUTGLOBAL:part_main_caption",
    L"LAYOUTGLOBAL:part_main_bottom", L"LAYOUTGLOBAL:dlg_mask",   L"LAYOUTGLOBAL:dlg_tooltip",
    L"LAYOUTGLOBAL:XML_WKEDLG",
};

std::string Narrow(const std::wstring& w) { return std::string(S_CW2A(SStringW(w.c_str())).c_str()); }

bool Load(pugi::xml_document& doc, const wchar_t* id) { return SApplication::getSingleton().LoadXmlDocment(doc, SStringW(id)); }

pugi::xml_node FindNamed(pugi::xml_node root, const char* name) {
  return root.find_node([name](pugi::xml_node n) { return std::string(n.attribute("name").value()) == name; });
}

class ResourceSetTest : public ShellAppFixture {};

TEST_F(ResourceSetTest, ControlsThatCodeLooksUpExistWithTheirElement) {
  struct Case {
    const wchar_t* layout;
    const char* name;
    const char* element;
  } cases[] = {
      {L"LAYOUT:XML_MAINWND", "part_caption", "part"},
      {L"LAYOUT:XML_MAINWND", "part_bottom", "part"},
      {L"LAYOUT:XML_MAINWND", "tab_home", "tabctrl"},
      {L"LAYOUT:XML_MAINWND", "part_home", "part"},
      {L"LAYOUT:XML_MAINWND", "part_image_convert", "part"},
      {L"LAYOUT:PAGE_HOME", "btn_add_file", "imgbtn"},
      {L"LAYOUT:PAGE_HOME", "btn_add_dir", "imgbtn"},
      {L"LAYOUT:PAGE_HOME", "btn_Drop_add_file", "imgbtn"},
      {L"LAYOUT:XML_MODALDLG", "gif_loading", "gifplayer"},
      {L"LAYOUT:XML_MODALDLG", "text_describe", "text"},
      {L"LAYOUTGLOBAL:part_main_caption", "text_title", "text"},
      {L"LAYOUTGLOBAL:part_main_caption", "img_head", "imgex"},
      {L"LAYOUTGLOBAL:part_main_caption", "btn_menu", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_caption", "btn_min", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_caption", "btn_max", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_caption", "btn_restore", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_caption", "btn_close", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_bottom", "btn_web", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_bottom", "btn_customer", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_bottom", "btn_update", "imgbtn"},
      {L"LAYOUTGLOBAL:part_main_bottom", "version", "text"},
      {L"LAYOUTGLOBAL:part_main_bottom", "ui_ad", "wkeWebkit"},
      {L"LAYOUTGLOBAL:dlg_mask", "bg_mask", "window"},
      {L"LAYOUTGLOBAL:dlg_tooltip", "txt_tip", "edit"},
      {L"LAYOUT:XML_TOLLTIP_IMAGE", "txt_tip", "text"},
      {L"LAYOUT:XML_NEW_TIP", "title_name", "text"},
      {L"LAYOUT:XML_NEW_TIP", "btn_close", "imgbtn"},
      {L"LAYOUT:XML_NEW_TIP", "btn_ok", "button"},
      {L"LAYOUT:XML_NEW_TIP", "btn_no", "button"},
      {L"LAYOUT:XML_NEW_TIP", "wnd_tip", "scrollview"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, c.layout)) << Narrow(c.layout);
    pugi::xml_node node = FindNamed(doc, c.name);
    ASSERT_TRUE(node) << Narrow(c.layout) << " has no " << c.name;
    EXPECT_STREQ(node.name(), c.element) << Narrow(c.layout) << " " << c.name;
  }
  // The bar parts are filled from the shared layouts at run time, so they carry no src.
  pugi::xml_document main;
  ASSERT_TRUE(Load(main, L"LAYOUT:XML_MAINWND"));
  EXPECT_FALSE(FindNamed(main, "part_caption").attribute("src"));
  EXPECT_STREQ(FindNamed(main, "part_home").attribute("src").value(), "LAYOUT:PAGE_HOME");
}

// Skin references: "skin" and every attribute ending in "Skin" (sbSkin, btnSkin, ...).
bool IsSkinAttribute(const std::string& name) {
  return name == "skin" || (name.size() > 4 && name.compare(name.size() - 4, 4, "Skin") == 0);
}

void CollectSkins(pugi::xml_node node, std::set<std::string>& out) {
  for (pugi::xml_attribute a : node.attributes())
    if (IsSkinAttribute(a.name()) && *a.value()) out.insert(a.value());
  for (pugi::xml_node child : node.children()) CollectSkins(child, out);
}

// Skins a layout defines for itself (<skin> blocks inside it).
std::set<std::string> LocalSkins(pugi::xml_node root) {
  std::set<std::string> names;
  for (pugi::xpath_node n : root.select_nodes("//skin/*"))
    if (*n.node().attribute("name").value()) names.insert(n.node().attribute("name").value());
  return names;
}

// Every layout the executable carries (whatever its type), by its id in the resource table.
std::vector<std::wstring> CarriedLayouts() {
  std::vector<std::wstring> ids;
  size_t count = 0;
  const wchar_t* const* all = ResourceIdTable::All(&count);
  for (size_t i = 0; i < count; ++i) {
    SStringW id(all[i]);
    SStringW type = id.Left(id.Find(L':'));
    if (type.CompareNoCase(L"LAYOUT") && type.CompareNoCase(L"LAYOUTGLOBAL")) continue;
    std::vector<BYTE> data;
    if (SApplication::getSingleton().GetRawBuffer(id, data) && !data.empty()) ids.push_back(all[i]);
  }
  return ids;
}

// Image references a layout makes directly ("src", "img" ... with a "TYPE:NAME" value of an
// image type), as opposed to skins.
bool IsImageReference(const std::string& value) {
  for (const char* type : {"png:", "pngglobal:", "pngsystem:", "gif:", "icon:", "img:"})
    if (value.size() > std::strlen(type) && strncasecmp(value.c_str(), type, std::strlen(type)) == 0) return true;
  return false;
}

void CollectImages(pugi::xml_node node, std::set<std::string>& out) {
  for (pugi::xml_attribute a : node.attributes())
    if (IsImageReference(a.value())) out.insert(a.value());
  for (pugi::xml_node child : node.children()) CollectImages(child, out);
}

TEST_F(ResourceSetTest, EverySkinALayoutOrStyleNamesResolvesAtEachScale) {
  std::vector<std::pair<std::string, std::set<std::string>>> sources;
  const std::vector<std::wstring> layouts = CarriedLayouts();
  EXPECT_GE(layouts.size(), std::size(kShippedLayouts));
  for (const std::wstring& id : layouts) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, id.c_str())) << Narrow(id);
    std::set<std::string> skins;
    // Layout-local style and theme blocks name skins too; drop the skin blocks themselves.
    for (pugi::xml_node child : doc.document_element().children())
      if (std::string(child.name()) != "skin") CollectSkins(child, skins);
    for (const std::string& local : LocalSkins(doc)) skins.erase(local);
    sources.emplace_back(Narrow(id), skins);
    // And every picture it names directly is compiled in.
    std::set<std::string> images;
    CollectImages(doc, images);
    for (const std::string& image : images) {
      std::vector<BYTE> data;
      EXPECT_TRUE(SApplication::getSingleton().GetRawBuffer(SStringW(S_CA2W(SStringA(image.c_str()))), data) &&
                  !data.empty())
          << Narrow(id) << " names the image " << image;
    }
  }
  for (const wchar_t* id : {L"VALUES:STYLE", L"UIDEFGLOBAL:GLOBAL_STYLE", L"UIDEFGLOBAL:GLOBAL_THEME_STYLE", L"UIDEF:XML_INIT"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, id)) << Narrow(id);
    std::set<std::string> skins;
    CollectSkins(doc, skins);
    sources.emplace_back(Narrow(id), skins);
  }
  size_t checked = 0;
  for (const auto& [where, skins] : sources) {
    for (const std::string& skin : skins) {
      for (int scale : {100, 150, 200}) {
        EXPECT_NE(SSkinPoolMgr::GetSkin(SStringW(S_CA2W(SStringA(skin.c_str()))), scale), nullptr)
            << where << " names the skin " << skin << " (scale " << scale << ")";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20u);
  // The check can fail: an unknown name does not resolve.
  EXPECT_EQ(SSkinPoolMgr::GetSkin(SStringW(L"skin_no_such_image"), 100), nullptr);
  // The caption's head and the dialogs' pictures are images, not plain colours.
  for (const wchar_t* picture : {L"gs_icon_wechat", L"gs_icon_success", L"skin_ic_image_tip"})
    for (int scale : {100, 150, 200})
      EXPECT_NE(dynamic_cast<SSkinImgList*>(SSkinPoolMgr::GetSkin(SStringW(picture), scale)), nullptr)
          << Narrow(picture) << " at " << scale;
}

TEST_F(ResourceSetTest, EveryStyleClassALayoutNamesResolves) {
  for (const wchar_t* id : kShippedLayouts) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, id)) << Narrow(id);
    std::set<std::string> local;
    for (pugi::xpath_node n : doc.select_nodes("//style/class")) local.insert(n.node().attribute("name").value());
    for (pugi::xpath_node n : doc.select_nodes("//*[@class]")) {
      const std::string cls = n.node().attribute("class").value();
      if (local.count(cls)) continue;
      EXPECT_TRUE(SStylePoolMgr::GetStyle(SStringW(S_CA2W(SStringA(cls.c_str())))))
          << Narrow(id) << " names the class " << cls;
    }
  }
  EXPECT_FALSE(SStylePoolMgr::GetStyle(SStringW(L"cls_no_such_class")));
  // A class only the default theme defines resolves in every window; the other themes'
  // blocks are not loaded.
  EXPECT_TRUE(SStylePoolMgr::GetStyle(SStringW(L"gts_md_btn_close")));
  pugi::xml_node close = SStylePoolMgr::GetStyle(SStringW(L"gts_md_btn_close"));
  EXPECT_STREQ(close.attribute("skin").value(), "gs_btn_main_close");
}

TEST_F(ResourceSetTest, EveryImageOfTheIdTableAndEverySkinSourceIsCompiledIn) {
  size_t count = 0;
  const wchar_t* const* all = ResourceIdTable::All(&count);
  size_t images = 0;
  for (size_t i = 0; i < count; ++i) {
    SStringW id(all[i]);
    SStringW type = id.Left(id.Find(L':'));
    if (type.CompareNoCase(L"PNG") && type.CompareNoCase(L"PNGGLOBAL") && type.CompareNoCase(L"PNGSYSTEM") &&
        type.CompareNoCase(L"pngTooltip") && type.CompareNoCase(L"GIF") && type.CompareNoCase(L"ICON"))
      continue;
    std::vector<BYTE> data;
    EXPECT_TRUE(SApplication::getSingleton().GetRawBuffer(id, data) && !data.empty()) << Narrow(all[i]);
    ++images;
  }
  EXPECT_EQ(images, 48u + 71u + 34u + 2u + 1u + 1u);
  for (const wchar_t* skins : {L"VALUES:SKIN", L"UIDEFGLOBAL:GLOBAL_SKIN", L"XML:SYS_XML_SKIN"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, skins)) << Narrow(skins);
    for (pugi::xml_node skin : doc.child("skin").children()) {
      const char* src = skin.attribute("src").value();
      if (!*src) continue;
      std::vector<BYTE> data;
      EXPECT_TRUE(SApplication::getSingleton().GetRawBuffer(SStringW(S_CA2W(SStringA(src))), data))
          << Narrow(skins) << ": " << skin.attribute("name").value() << " -> " << src;
    }
  }
}

}  // namespace
