/*
 * Loads a UI definition from XML into named values, skins, styles and default attributes, and
 * makes cached fonts from text descriptors. Init loads the document and InitFromNode walks its
 * blocks kind by kind, with LoadBlock following a block's src to another document. A global
 * pointer marks the current definition: InitFromNode switches it while skins load, and
 * GetFontByDesc takes the base for other fonts from it.
 */
#include "soui/SUiDef.h"

#include <map>

#include "soui/SApplication.h"
#include "soui/SAttrUtil.h"

namespace SOUI {
namespace {

SUiDefInfo* g_currentUiDef = nullptr;

// Fonts by (descriptor, scale); UI thread.
std::map<std::pair<SStringW, int>, SAutoRefPtr<IFont>>& FontPool() {
  static std::map<std::pair<SStringW, int>, SAutoRefPtr<IFont>> pool;
  return pool;
}

}  // namespace

SUiDefInfo* GetCurrentUiDef() { return g_currentUiDef; }
void SetCurrentUiDef(SUiDefInfo* info) { g_currentUiDef = info; }

SUiDefInfo::SUiDefInfo() {
  m_skinPool.Attach(new SSkinPool);
  m_stylePool.Attach(new SStylePool);
}

SUiDefInfo::~SUiDefInfo() {
  // The global pointer owns nothing, so a dying definition must clear it if it is the current one.
  if (g_currentUiDef == this) g_currentUiDef = nullptr;
}

BOOL SUiDefInfo::Init(const SResProviderMgr& resources, const SStringW& uidefId) {
  pugi::xml_document doc;
  if (!resources.LoadXmlDocment(doc, uidefId)) return FALSE;
  pugi::xml_node root = doc.child("uidef");
  if (!root) root = doc.first_child();
  return InitFromNode(resources, root);
}

// A node is only a handle into its document, so content from a src is valid just as long as holder
// lives. A src that fails to load gives an empty node, which InitFromNode skips.
void SUiDefInfo::LoadBlock(const SResProviderMgr& resources, pugi::xml_node block, pugi::xml_document& holder,
                           pugi::xml_node& content) {
  content = block;
  const char* src = block.attribute("src").value();
  if (!*src) return;
  if (!resources.LoadXmlDocment(holder, XmlW(src))) {
    content = pugi::xml_node();
    return;
  }
  // The referenced document's root is the block itself (<string>, <skin>, ...).
  content = holder.child(block.name());
  if (!content) content = holder.first_child();
}

BOOL SUiDefInfo::InitFromNode(const SResProviderMgr& resources, pugi::xml_node root) {
  if (!root) return FALSE;
  // Named values first: skins and styles may refer to them.
  static const char* const kOrder[] = {"string", "color", "dim", "font", "skin", "style", "objattr"};
  // The outer loop runs over kinds, so colours load before skins even if the document lists them
  // the other way round. Blocks of one kind keep their document order.
  for (const char* blockName : kOrder) {
    for (pugi::xml_node block = root.child(blockName); block; block = block.next_sibling(blockName)) {
      pugi::xml_document holder;
      pugi::xml_node content;
      LoadBlock(resources, block, holder, content);
      if (!content) continue;
      SStringW kind = XmlW(blockName);
      if (kind == L"string") m_strings.Init(content);
      else if (kind == L"color") m_colors.Init(content);
      else if (kind == L"dim") m_dims.Init(content);
      else if (kind == L"font") {
        // Attributes face="Arial" size="14" become "face:Arial,size:14". A later font block with
        // attributes replaces the whole descriptor.
        SStringW desc;
        for (pugi::xml_attribute attr = content.first_attribute(); attr; attr = attr.next_attribute()) {
          if (!desc.IsEmpty()) desc += L",";
          desc += XmlW(attr.name()) + L":" + XmlW(attr.value());
        }
        if (!desc.IsEmpty()) m_defFont = desc;
      } else if (kind == L"skin") {
        SUiDefInfo* previous = GetCurrentUiDef();
        SetCurrentUiDef(this);  // so that skins resolve @color/ of this definition
        m_skinPool->LoadSkins(content);
        SetCurrentUiDef(previous);
      } else if (kind == L"style") {
        m_stylePool->Init(content);
      } else if (kind == L"objattr") {
        for (pugi::xml_node element = content.first_child(); element; element = element.next_sibling()) {
          if (element.type() != pugi::node_element) continue;
          SStringW key = XmlW(element.name());
          key.MakeLower();
          // The element is copied into m_objAttr because content may belong to holder, which is
          // destroyed at the end of this pass. A repeated element name points the map at the
          // latest copy.
          m_objDefaults[key] = m_objAttr.append_copy(element);
        }
      }
    }
  }
  return TRUE;
}

pugi::xml_node SUiDefInfo::GetObjDefAttr(const SStringW& element) const {
  SStringW key = element;
  key.MakeLower();
  auto it = m_objDefaults.find(key);
  return it == m_objDefaults.end() ? pugi::xml_node() : it->second;
}

SFontDesc ParseFontDesc(const SStringW& text, int scale, const SFontDesc* base) {
  SFontDesc desc;
  if (base) desc = *base;
  SStringW parts[16];
  int n = SplitString(text, L',', parts, 16);
  bool sizeGiven = false;
  for (int i = 0; i < n; ++i) {
    int colon = parts[i].Find(L':');
    if (colon < 0) continue;
    SStringW key = parts[i].Left(colon), value = parts[i].Mid(colon + 1);
    key.Trim();
    value.Trim();
    if (key.CompareNoCase(L"face") == 0) desc.face = value;
    else if (key.CompareNoCase(L"size") == 0) {
      desc.size = SLayoutSize::fromString(value).toPixelSize(100);
      sizeGiven = true;
    } else if (key.CompareNoCase(L"bold") == 0) desc.weight = ParseBool(value) ? 700 : 400;
    else if (key.CompareNoCase(L"weight") == 0) desc.weight = ParseInt(value);
    else if (key.CompareNoCase(L"italic") == 0) desc.italic = ParseBool(value);
    else if (key.CompareNoCase(L"underline") == 0) desc.underline = ParseBool(value);
    else if (key.CompareNoCase(L"strike") == 0) desc.strike = ParseBool(value);
    else if (key.CompareNoCase(L"adding") == 0) {
      // Adjusts the size reached so far, so order counts: "size:20,adding:2" gives 22, but
      // "adding:2,size:20" gives 20.
      desc.size += ParseInt(value);
      sizeGiven = true;
    }
  }
  (void)sizeGiven;
  // Scaling comes once, at the end, so a base must be parsed at scale 100 or it would be scaled
  // twice. A base of 12 with "adding:2" is 14, and 21 at scale 150.
  desc.size = static_cast<int>(desc.size * scale / 100.0 + 0.5);
  return desc;
}

IFont* GetFontByDesc(const SStringW& desc, int scale) {
  auto key = std::make_pair(desc, scale);
  auto& pool = FontPool();
  auto it = pool.find(key);
  if (it != pool.end()) return it->second;
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || !app->GetRenderFactory()) return nullptr;
  SFontDesc base;
  SUiDefInfo* uidef = GetCurrentUiDef();
  // The default descriptor is not laid over itself, which would count an "adding" part twice.
  if (uidef && desc != uidef->GetDefFontDesc()) base = ParseFontDesc(uidef->GetDefFontDesc(), 100);
  SFontDesc fd = ParseFontDesc(desc, scale, &base);
  SAutoRefPtr<IFont> font;
  if (!app->GetRenderFactory()->CreateFont(&font, fd)) return nullptr;
  // The pool's reference keeps the font alive after the local one ends; callers get a borrowed
  // pointer.
  pool[key] = font;
  return font;
}

// Releases the pool's references, so a font pointer held without a reference of its own may become
// invalid.
void ClearFontPool() { FontPool().clear(); }

}  // namespace SOUI
