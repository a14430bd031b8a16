#pragma once
// The translator component's interfaces. Language tables are XML:
// <language name="en" guid="{...}"><context name="text"><message><source>..</source>
// <translation>..</translation></message></context></language>.

#include <pugixml.hpp>

#include "soui/ObjRef.h"
#include "soui/SString.h"

namespace SOUI {

struct ITranslator : public IObjRef {
  // node: the "language" element.
  virtual BOOL Load(pugi::xml_node node) = 0;
  virtual SStringW name() const = 0;
  virtual SStringW guid() const = 0;
  // TRUE with out set when the table translates source in ctx.
  virtual BOOL tr(const SStringW& source, const SStringW& ctx, SStringW& out) const = 0;
};

struct ITranslatorMgr : public IObjRef {
  virtual void SetLanguage(const SStringW& name) = 0;
  virtual SStringW GetLanguage() const = 0;
  virtual BOOL CreateTranslator(ITranslator** translator) = 0;
  virtual BOOL InstallTranslator(ITranslator* translator) = 0;
  virtual BOOL UninstallTranslator(const SStringW& guid) = 0;
  // The first installed table that knows the text wins; otherwise out is the source.
  virtual BOOL tr(const SStringW& source, const SStringW& ctx, SStringW& out) const = 0;
};

}  // namespace SOUI
