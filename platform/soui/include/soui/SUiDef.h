#pragma once
// A UI definition ("uidef:xml_init"): default font, per-element default attributes, named
// strings, colours and dimensions, the global skin and style pools.
//
// <uidef>
//   <font face="微软雅黑" size="14"/>
//   <string src="values:string"/>   (or the entries inline)
//   <color src="values:color"/>  <dim src="values:dim"/>
//   <skin src="values:skin"/>  <style src="values:style"/>
//   <objattr><button cursor="hand"/></objattr>
// </uidef>

#include <map>

#include <pugixml.hpp>

#include "soui/SNamedValue.h"
#include "soui/SSkin.h"
#include "soui/SStyle.h"

namespace SOUI {

class SResProviderMgr;

class SUiDefInfo : public TObjRefImpl<IObjRef> {
 public:
  SUiDefInfo();
  ~SUiDefInfo() override;
  // Loads the definition document from the providers; FALSE when it cannot be read.
  BOOL Init(const SResProviderMgr& resources, const SStringW& uidefId);
  BOOL InitFromNode(const SResProviderMgr& resources, pugi::xml_node root);

  const SStringW& GetDefFontDesc() const { return m_defFont; }
  void SetDefFontDesc(const SStringW& desc) { m_defFont = desc; }
  SNamedValues& NamedStrings() { return m_strings; }
  SNamedValues& NamedColors() { return m_colors; }
  SNamedValues& NamedDims() { return m_dims; }
  SSkinPool* GetSkinPool() { return m_skinPool; }
  SStylePool* GetStylePool() { return m_stylePool; }
  // The default attributes declared for an element name (lower case), or an empty node.
  pugi::xml_node GetObjDefAttr(const SStringW& element) const;

 private:
  void LoadBlock(const SResProviderMgr& resources, pugi::xml_node block, pugi::xml_document& holder,
                 pugi::xml_node& content);

  SStringW m_defFont = L"face:微软雅黑,size:12";
  SNamedValues m_strings, m_colors, m_dims;
  SAutoRefPtr<SSkinPool> m_skinPool;
  SAutoRefPtr<SStylePool> m_stylePool;
  pugi::xml_document m_objAttr;
  std::map<SStringW, pugi::xml_node> m_objDefaults;
};

// The definition in use (set by the application when a provider brings one).
SUiDefInfo* GetCurrentUiDef();
void SetCurrentUiDef(SUiDefInfo* info);

// Parses "face:微软雅黑,size:14,bold:1,italic:1,underline:1,strike:1,weight:700" over base
// (missing keys keep base's values) and scales the size by scale / 100.
SFontDesc ParseFontDesc(const SStringW& desc, int scale, const SFontDesc* base = nullptr);
// The pooled font for a descriptor at a scale (borrowed), through the application's factory.
IFont* GetFontByDesc(const SStringW& desc, int scale);
void ClearFontPool();

}  // namespace SOUI
