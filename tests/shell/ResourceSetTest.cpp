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
#include "soui/SComboBase.h"
#include "soui/SComponents.h"
#include "soui/SHostWnd.h"
#include "soui/SMenuEx.h"
#include "soui/SUnreadAttributes.h"
#include "uiext/SComboBoxEx.h"
#include "uiext/ThemeStyle.h"

#include <algorithm>
#include <functional>
#include <memory>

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

// The converted string is a temporary that dies at the end of the full expression, so its
// characters are copied into a std::string before returning. The result can therefore be kept in
// sets and failure messages.
std::string Narrow(const std::wstring& w) { return std::string(S_CW2A(SStringW(w.c_str())).c_str()); }

// Callers assert on the returned flag before they read the document, because a failed load would
// leave them searching a tree without the layout's nodes.
bool Load(pugi::xml_document& doc, const wchar_t* id) { return SApplication::getSingleton().LoadXmlDocment(doc, SStringW(id)); }

// The search goes depth first and stops at the first match, so with duplicate names the earlier
// node in the document counts. An element without a name attribute compares as an empty string.
// When nothing matches, the result is a null node that tests as false, which is what the callers'
// assertions rely on.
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
    // Each row parses its layout afresh, so rows are independent and may stand in any order. A
    // load failure or a missing name ends the whole test, while a wrong element name is noted and
    // the remaining rows are still checked.
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, c.layout)) << Narrow(c.layout);
    pugi::xml_node node = FindNamed(doc, c.name);
    ASSERT_TRUE(node) << Narrow(c.layout) << " has no " << c.name;
    EXPECT_STREQ(node.name(), c.element) << Narrow(c.layout) << " " << c.name;
  }
  // The bar parts are filled from the shared layouts at run time, so they carry no src.
  pugi::xml_document main;
  ASSERT_TRUE(Load(main, L"LAYOUT:XML_MAINWND"));
  // A null node also answers with an empty attribute, so this line alone could not tell a missing
  // part from one without src. The table above must stay ahead of it, since its part_caption row
  // has already established that the node exists.
  EXPECT_FALSE(FindNamed(main, "part_caption").attribute("src"));
  EXPECT_STREQ(FindNamed(main, "part_home").attribute("src").value(), "LAYOUT:PAGE_HOME");
}

// Skin references: "skin" and every attribute ending in "Skin" (sbSkin, btnSkin, ...).
bool IsSkinAttribute(const std::string& name) {
  // The length test keeps the subtraction from wrapping on short names and demands something
  // before the suffix. For "sbSkin" the size is 6, so the comparison starts at index 2 and
  // matches; a bare "Skin" has size 4 and is refused. Case matters in both comparisons.
  return name == "skin" || (name.size() > 4 && name.compare(name.size() - 4, 4, "Skin") == 0);
}

// Walks the whole subtree and adds to the caller's set, so one set can gather several subtrees and
// a skin named twice is looked up once. Empty values are passed over because they name nothing to
// resolve.
void CollectSkins(pugi::xml_node node, std::set<std::string>& out) {
  for (pugi::xml_attribute a : node.attributes())
    if (IsSkinAttribute(a.name()) && *a.value()) out.insert(a.value());
  for (pugi::xml_node child : node.children()) CollectSkins(child, out);
}

// Skins a layout defines for itself (<skin> blocks inside it).
std::set<std::string> LocalSkins(pugi::xml_node root) {
  // The XPath takes the direct children of skin elements at whatever depth those stand, because a
  // layout may nest the block. Unnamed children are left out, as nothing could refer to them.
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
    // CompareNoCase gives 0 for a match, so both calls being non-zero means the type is neither of
    // the two. The type is the text before the colon, for example LAYOUT in LAYOUT:PAGE_HOME.
    if (type.CompareNoCase(L"LAYOUT") && type.CompareNoCase(L"LAYOUTGLOBAL")) continue;
    std::vector<BYTE> data;
    // An id whose data is absent or empty is dropped here without a failure. The caller therefore
    // compares the size of the list with the shipped layouts, and the test that loads the entire
    // table asserts the data of each id.
    if (SApplication::getSingleton().GetRawBuffer(id, data) && !data.empty()) ids.push_back(all[i]);
  }
  return ids;
}

// Image references a layout makes directly ("src", "img" ... with a "TYPE:NAME" value of an
// image type), as opposed to skins.
bool IsImageReference(const std::string& value) {
  // The value must be longer than the prefix, so a bare "png:" is no reference. Case is ignored,
  // and a value such as LAYOUT:PAGE_HOME fits none of the prefixes and is left to other checks.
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
  // Guards against a check that passes because it had nothing to look at: if the table walk found
  // fewer layouts than the ten listed at the top, the loops below would cover too little.
  EXPECT_GE(layouts.size(), std::size(kShippedLayouts));
  for (const std::wstring& id : layouts) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, id.c_str())) << Narrow(id);
    std::set<std::string> skins;
    // Layout-local style and theme blocks name skins too; drop the skin blocks themselves.
    for (pugi::xml_node child : doc.document_element().children())
      if (std::string(child.name()) != "skin") CollectSkins(child, skins);
    // Names the layout defines for itself are taken out before the lookup, because the pools are
    // asked later without a window of this layout having been built. What remains has to come from
    // the skins shared by the program.
    for (const std::string& local : LocalSkins(doc)) skins.erase(local);
    sources.emplace_back(Narrow(id), skins);
    // And every picture it names directly is compiled in.
    std::set<std::string> images;
    // Unlike the skin names, the images are gathered from the whole document, skin blocks
    // included, so the picture behind a layout's own skin is checked here as well.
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
  // Counts names per source, not per scale: a skin used by two layouts adds two, and its three
  // scales add nothing more. The lower bound after the loops fails the test if the collecting step
  // stops finding names.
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
    // Classes the layout declares in its own style block are accepted without asking the pool, for
    // the same reason as local skins: no window of the layout is built here, so the pool is asked
    // just for the shared ones.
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
  // The style comes back as an XML node, so its attributes can be read directly. If the class were
  // missing, the null node would give an empty string and the comparison would fail without
  // crashing.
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
    // All six comparisons are non-zero only when the type is none of the image types, and such
    // entries are skipped. Each accepted entry must yield bytes and is counted for the total
    // below.
    if (type.CompareNoCase(L"PNG") && type.CompareNoCase(L"PNGGLOBAL") && type.CompareNoCase(L"PNGSYSTEM") &&
        type.CompareNoCase(L"pngTooltip") && type.CompareNoCase(L"GIF") && type.CompareNoCase(L"ICON"))
      continue;
    std::vector<BYTE> data;
    EXPECT_TRUE(SApplication::getSingleton().GetRawBuffer(id, data) && !data.empty()) << Narrow(all[i]);
    ++images;
  }
  // The sum is 157, the number of table entries whose type passed the filter above. Adding or
  // removing an image in the table means changing this sum too; it catches an entry that
  // disappears, which the loop itself cannot notice.
  EXPECT_EQ(images, 48u + 71u + 34u + 2u + 1u + 1u);
  for (const wchar_t* skins : {L"VALUES:SKIN", L"UIDEFGLOBAL:GLOBAL_SKIN", L"XML:SYS_XML_SKIN"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, skins)) << Narrow(skins);
    for (pugi::xml_node skin : doc.child("skin").children()) {
      const char* src = skin.attribute("src").value();
      // A skin without src draws on no resource, so there is nothing to fetch for it. A missing
      // attribute reads as an empty string, never as a null pointer, which makes the dereference
      // valid.
      if (!*src) continue;
      std::vector<BYTE> data;
      EXPECT_TRUE(SApplication::getSingleton().GetRawBuffer(SStringW(S_CA2W(SStringA(src))), data))
          << Narrow(skins) << ": " << skin.attribute("name").value() << " -> " << src;
    }
  }
}

}  // namespace

namespace {

// Compares the entire type and not just its beginning, so LAYOUT does not match
// LAYOUTGLOBAL:dlg_mask and callers have to ask for both.
bool IsType(const SStringW& id, const wchar_t* type) { return id.Left(id.Find(L':')).CompareNoCase(type) == 0; }

// A window built from a layout: its own host for a window layout, a roomy host holding it for
// a fragment ("include" root).
std::unique_ptr<SHostWnd> Build(const SStringW& id) {
  // The document is parsed once here just to learn its root element, which decides between the two
  // ways of building. The result is null when loading or window creation fails; otherwise the
  // caller owns the host and calls DestroyWindow before letting it go.
  pugi::xml_document doc;
  if (!SApplication::getSingleton().LoadXmlDocment(doc, id)) return nullptr;
  if (std::string(doc.document_element().name()) == "SOUI") {
    auto host = std::make_unique<SHostWnd>(id.c_str());
    return host->Create() ? std::move(host) : nullptr;
  }
  auto host = std::make_unique<SHostWnd>(L"LAYOUT:XML_MODALDLG");
  if (!host->Create()) return nullptr;
  // The fragment is brought in by an include element, the same route a layout would use. It joins
  // a host that has already been created, so the layout is updated afterwards to give the new
  // controls their places.
  host->GetRoot()->CreateChildren((SStringW(L"<include src=\"") + id + L"\"/>").c_str());
  host->UpdateLayout();
  return host;
}

// Visits the whole tree below the window, but not the window itself. Each list is closed before
// the walk goes on, so no two stand open together, and the null test covers a combo box whose
// DropDown left no window.
void OpenEveryDropDown(SWindow* window) {
  for (SWindow* child = window->GetWindow(GSW_FIRSTCHILD); child; child = child->GetWindow(GSW_NEXTSIBLING)) {
    if (auto* combo = dynamic_cast<SComboBase*>(child)) {
      combo->DropDown();
      if (combo->GetDropDownWnd()) combo->GetDropDownWnd()->EndDropDown();
    }
    OpenEveryDropDown(child);
  }
}

// What the toolkit noted while building the fragment or layout and opening its drop-downs,
// less what it may leave without effect: an off-screen cache changes no pixel here, and a
// tab switch with no animation steps is what the toolkit does anyway.
std::vector<std::string> Unread(const std::function<void()>& build) {
  // The recorder has to exist before build runs and its entries are read before it goes out of
  // scope. Each call has its own recorder, so one layout's notes do not appear under the next.
  SUnreadAttributes recorder;
  build();
  std::vector<std::string> out;
  for (const SUnreadAttributes::Entry& e : recorder.Entries()) {
    // Both exceptions apply just to entries of the Ignored kind. An animateSteps of "5" is still
    // reported, and so is a cache attribute on an element that does not know it.
    if (e.kind == SUnreadAttributes::Kind::Ignored &&
        (e.attribute.CompareNoCase(L"cache") == 0 ||
         (e.attribute.CompareNoCase(L"animateSteps") == 0 && e.value == L"0")))
      continue;
    const char* kind = e.kind == SUnreadAttributes::Kind::Unknown ? "unknown"
                       : e.kind == SUnreadAttributes::Kind::Ignored ? "ignored" : "no such element";
    // The wording is compared literally by the test of this check further down, so a change of
    // format has to be made in both places. An entry for an unknown element has an empty attribute
    // and value, which leaves the equals sign with empty quotes.
    out.push_back("<" + Narrow(e.element.c_str()) + " " + Narrow(e.attribute.c_str()) + "=\"" +
                  Narrow(e.value.c_str()) + "\"> " + kind);
  }
  return out;
}

TEST_F(ResourceSetTest, EveryEntryOfTheResourceIdTableLoadsByItsName) {
  size_t count = 0;
  const wchar_t* const* all = ResourceIdTable::All(&count);
  SAutoRefPtr<ITranslatorMgr> translators;
  // Attach takes over the reference that the creating call returns, without adding one. The
  // manager is installed before the loop and before the language package is loaded, because the
  // lookups at the end ask this same object for the texts.
  translators.Attach(CreateTranslatorMgr());
  App()->SetTranslator(translators);
  for (size_t i = 0; i < count; ++i) {
    const SStringW id(all[i]);
    SCOPED_TRACE(Narrow(all[i]));
    std::vector<BYTE> data;
    ASSERT_TRUE(SApplication::getSingleton().GetRawBuffer(id, data) && !data.empty());
    if (IsType(id, L"LAYOUT") || IsType(id, L"LAYOUTGLOBAL")) {
      // The suffix has exactly 10 characters. This entry has a layout type but is a menu, so it
      // goes through the menu loader; building it as a window would be the wrong path, and the
      // attribute test below skips it likewise.
      if (id.Right(10).CompareNoCase(L"menu_empty") == 0) {
        SMenuEx menu;
        EXPECT_TRUE(menu.LoadMenu(id));
        continue;
      }
      std::unique_ptr<SHostWnd> host = Build(id);
      ASSERT_TRUE(host);
      EXPECT_TRUE(host->GetRoot()->GetWindow(GSW_FIRSTCHILD)) << "no control built";
      // The window is destroyed before the next id is taken, so the windows of the whole table do
      // not pile up during the loop.
      host->DestroyWindow();
    } else if (IsType(id, L"SMENUEX")) {
      SMenuEx menu;
      EXPECT_TRUE(menu.LoadMenu(id));
    } else if (!IsType(id, L"PNG") && !IsType(id, L"PNGGLOBAL") && !IsType(id, L"PNGSYSTEM") &&
               !IsType(id, L"pngTooltip") && !IsType(id, L"GIF") && !IsType(id, L"ICON")) {
      // Whatever is neither layout, menu nor image is expected to be XML and must parse. For
      // images the byte check above is all this test asks.
      pugi::xml_document doc;
      EXPECT_TRUE(Load(doc, all[i]));
    }
  }
  // The two English tables: they load and give the English texts (the program never
  // installs them).
  EXPECT_TRUE(LoadLanguagePackage(L"en", L"lang", L"en", L"LANGGLOBAL"));
  struct Case {
    const wchar_t* source;
    const wchar_t* context;
    const wchar_t* english;
  } cases[] = {{L"添加文件", L"", L"Add files"},
               {L"源图片文件（%d个）", L"text", L"Source images (%d)"},
               {L"刷新", L"wkeWindow", L"refresh"},
               {L"在线客服", L"", L"Customer service"}};
  for (const Case& c : cases) {
    SStringW out;
    EXPECT_TRUE(translators->tr(c.source, c.context, out)) << Narrow(c.source);
    EXPECT_EQ(out, SStringW(c.english));
  }
}

// Every text a layout shows has its English text in one of the two tables, under the
// layout's translation context.
TEST_F(ResourceSetTest, EveryLayoutTextHasItsEnglishText) {
  std::vector<pugi::xml_document> tables(2);
  ASSERT_TRUE(Load(tables[0], L"LANG:EN"));
  ASSERT_TRUE(Load(tables[1], L"LANGGLOBAL:EN"));
  // Holds pairs of context and source text, since the same text may be translated differently in
  // two contexts. Messages with an empty translation are not entered, so an untranslated text
  // counts as missing.
  std::set<std::pair<std::string, std::string>> known;
  for (const pugi::xml_document& table : tables)
    for (pugi::xml_node ctx : table.child("language").children("context"))
      for (pugi::xml_node msg : ctx.children("message"))
        if (*msg.child("translation").text().get()) known.insert({ctx.attribute("name").value(), msg.child("source").text().get()});
  // One character from the CJK ranges or the full-width forms is enough to demand a translation.
  // "JPG" or "100%" has none and is skipped, while a text whose only such character is the
  // full-width colon, 0xFF1A, is checked.
  auto chinese = [](const std::string& s) {
    const SStringW w = S_CA2W(SStringA(s.c_str()), CP_UTF8);
    for (int i = 0; i < w.GetLength(); ++i)
      if ((w[i] >= 0x3000 && w[i] <= 0x9FFF) || (w[i] >= 0xFF00 && w[i] <= 0xFFEF)) return true;
    return false;
  };
  size_t count = 0, checked = 0;
  const wchar_t* const* all = ResourceIdTable::All(&count);
  for (size_t i = 0; i < count; ++i) {
    const SStringW id(all[i]);
    if (!IsType(id, L"LAYOUT") && !IsType(id, L"LAYOUTGLOBAL") && !IsType(id, L"SMENUEX")) continue;
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, all[i])) << Narrow(all[i]);
    // The context is read from the root element and applies to all texts of the layout. Without
    // the attribute it is an empty string, which matches a table context whose name is empty.
    const std::string ctx = doc.document_element().attribute("trCtx").value();
    for (pugi::xpath_node n : doc.select_nodes("//*")) {
      std::vector<std::string> texts;
      for (const char* attr : {"text", "tip", "title", "cueText"}) texts.push_back(n.node().attribute(attr).value());
      std::string content = n.node().text().get();
      // Trims the indentation around element text, as the lookup needs an exact match. For pure
      // white space the first erase empties the string; the second search then finds nothing, and
      // its result plus one wraps to 0, which is a valid position in an empty string.
      content.erase(0, content.find_first_not_of(" \t\r\n"));
      content.erase(content.find_last_not_of(" \t\r\n") + 1);
      texts.push_back(content);
      for (const std::string& text : texts) {
        if (!chinese(text)) continue;
        EXPECT_TRUE(known.count({ctx, text})) << Narrow(all[i]) << ": \"" << text << "\"";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 60u);
}

TEST_F(ResourceSetTest, LayoutsGiveNoAttributeThatNoControlReads) {
  size_t count = 0;
  const wchar_t* const* all = ResourceIdTable::All(&count);
  for (size_t i = 0; i < count; ++i) {
    const SStringW id(all[i]);
    if ((!IsType(id, L"LAYOUT") && !IsType(id, L"LAYOUTGLOBAL")) || id.Right(10).CompareNoCase(L"menu_empty") == 0)
      continue;
    std::unique_ptr<SHostWnd> host;
    // The drop-downs are opened inside the recorded call, so notes made while they open are
    // included. The host is captured by reference because it must outlive the recording: it is
    // checked and destroyed afterwards.
    const std::vector<std::string> unread = Unread([&] {
      host = Build(id);
      if (host) OpenEveryDropDown(host->GetRoot());
    });
    ASSERT_TRUE(host) << Narrow(all[i]);
    for (const std::string& entry : unread) ADD_FAILURE() << Narrow(all[i]) << ": " << entry;
    host->DestroyWindow();
  }
  // The skins are objects from layouts too.
  for (const wchar_t* id : {L"VALUES:SKIN", L"UIDEFGLOBAL:GLOBAL_SKIN", L"XML:SYS_XML_SKIN"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, id)) << Narrow(id);
    // A fresh pool makes the skins load again while the recorder is listening; the pools the
    // application already filled would produce no notes. Attach takes over the reference from new,
    // so the pool is freed with the pointer.
    SAutoRefPtr<SSkinPool> pool;
    pool.Attach(new SSkinPool);
    for (const std::string& entry : Unread([&] { EXPECT_GT(pool->LoadSkins(doc.child("skin")), 0); }))
      ADD_FAILURE() << Narrow(id) << ": " << entry;
  }
}

// The check itself: an attribute no control knows, one the toolkit accepts without effect and
// an element no factory makes are each reported; what is read is not.
TEST_F(ResourceSetTest, UnreadAttributeCheckReportsWhatNoControlReads) {
  SHostWnd host(L"LAYOUT:XML_MODALDLG");
  ASSERT_TRUE(host.Create());
  struct Case {
    const wchar_t* xml;
    std::vector<std::string> expected;
  } cases[] = {
      {L"<window colorBkgnd=\"#FFFFFF\" pos=\"0,0,10,10\"/>", {}},
      {L"<window colourBkgnd=\"#FFFFFF\"/>", {"<window colourBkgnd=\"#FFFFFF\"> unknown"}},
      {L"<text float=\"1\">x</text>", {"<text float=\"1\"> ignored"}},
      {L"<windw pos=\"0,0\"/>", {"<windw =\"\"> no such element"}},
      {L"<comboboxEx dropWidth=\"95\" dropDwonOffsetY=\"2\" animateTime=\"200\"><liststyle itemHeight=\"26\" "
       L"colorItemHot=\"#EEEEEE\"/></comboboxEx>",
       {"<listboxEx colorItemHot=\"#EEEEEE\"> unknown"}},
  };
  for (const Case& c : cases) {
    // The pieces are added one after another to the same host, yet each comparison sees just its
    // own notes. In the combo box case the inner liststyle is reported under the element
    // listboxEx, and its itemHeight is absent because it was read.
    EXPECT_EQ(Unread([&] { host.GetRoot()->CreateChildren(c.xml); }), c.expected) << Narrow(c.xml);
  }
  host.DestroyWindow();
}

// The page's drop-downs: the format list at least 95 pixels wide (plus its list's frame),
// each list 2 pixels below its box and growing in 200 ms; the output folder cut at its end;
// the thread choice of the settings a drop-down list.
TEST_F(ResourceSetTest, PageComboBoxesTakeTheirLayoutAttributes) {
  std::unique_ptr<SHostWnd> page = Build(SStringW(L"LAYOUT:PAGE_IMGCONVERT"));
  ASSERT_TRUE(page);
  for (const wchar_t* name : {L"cbx_s_format", L"cbx_s_Dpi", L"cbx_s_outdir"}) {
    SCOPED_TRACE(Narrow(name));
    auto* combo = page->FindChildByName2<SComboBoxEx>(name);
    ASSERT_TRUE(combo);
    // An empty list would give the drop-down nothing to show, so a combo box without items gets
    // one before it is opened.
    if (combo->GetCount() == 0) combo->InsertItem(-1, L"JPG");
    EXPECT_EQ(combo->GetAnimateTime(), 200);
    CRect box = combo->GetWindowRect();
    // The control's rectangle is relative to the client area, whereas the drop-down is a window of
    // its own measured in screen coordinates. Adding the client origin brings both into the same
    // system before their edges are compared.
    POINT origin{0, 0};
    ClientToScreen(page->GetHwnd(), &origin);
    box.OffsetRect(origin.x, origin.y);
    combo->DropDown();
    ASSERT_TRUE(combo->GetDropDownWnd());
    // This has to be asked right after DropDown, since the animation lasts just 200 ms.
    EXPECT_TRUE(combo->GetDropDownWnd()->IsAnimating());
    CRect rc;
    GetWindowRect(combo->GetDropDownWnd()->GetHwnd(), &rc);
    EXPECT_EQ(rc.top, box.bottom + 2);
    if (std::wstring(name) == L"cbx_s_format") {
      EXPECT_EQ(box.Width(), 89);
      // The box is 89 wide, below the minimum of 95, so the minimum applies and the frame adds 2
      // on each side: 99 in all. The other two lists take the width of their box plus the same 4.
      EXPECT_EQ(rc.Width(), 95 + 2 + 2);
    } else {
      EXPECT_EQ(rc.Width(), box.Width() + 2 + 2);
    }
    combo->GetDropDownWnd()->EndDropDown();
  }
  auto* outdir = page->FindChildByName2<SComboBoxEx>(L"cbx_s_outdir");
  EXPECT_TRUE(outdir->GetStyle().m_bDotted);
  EXPECT_NE(outdir->GetDottedMode(), SStringW(L"middle")) << "cut at the end";
  page->DestroyWindow();

  SHostWnd settings(L"LAYOUT:XML_CMNSET");
  ASSERT_TRUE(settings.Create());
  auto* thread = settings.FindChildByName2<SComboBoxEx>(L"cbx_s_thread");
  ASSERT_TRUE(thread);
  EXPECT_TRUE(thread->IsDropdown());
  settings.DestroyWindow();
}

}  // namespace
