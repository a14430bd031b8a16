// The translator manager: installed language tables, searched newest first; a text no table
// knows comes back unchanged.
#include <list>
#include <map>

#include "soui/SAutoRefPtr.h"
#include "soui/SComponents.h"
#include "win/codepage.h"

namespace SOUI {
namespace {

SStringW W(const char* text) { return S_CA2W(SStringA(text), CP_UTF8); }

class Translator : public TObjRefImpl<ITranslator> {
 public:
  BOOL Load(pugi::xml_node node) override {
    // A null node is refused before any member changes, so a table loaded earlier stays intact.
    if (!node) return FALSE;
    m_name = W(node.attribute("name").value());
    m_guid = W(node.attribute("guid").value());
    m_texts.clear();
    for (pugi::xml_node ctx = node.child("context"); ctx; ctx = ctx.next_sibling("context")) {
      SStringW ctxName = W(ctx.attribute("name").value());
      for (pugi::xml_node msg = ctx.child("message"); msg; msg = msg.next_sibling("message")) {
        SStringW translation = W(msg.child("translation").text().get());
        // Untranslated messages get no entry, so tr misses here and the manager goes on to older
        // tables instead of returning blank text.
        if (translation.IsEmpty()) continue;
        // Keyed by context first, then source, as tr looks it up; a repeated pair keeps the last
        // translation.
        m_texts[{ctxName, W(msg.child("source").text().get())}] = translation;
      }
    }
    return TRUE;
  }
  SStringW name() const override { return m_name; }
  SStringW guid() const override { return m_guid; }
  // Needs an exact match of both context and source, and leaves out untouched on a miss.
  BOOL tr(const SStringW& source, const SStringW& ctx, SStringW& out) const override {
    auto it = m_texts.find({ctx, source});
    if (it == m_texts.end()) return FALSE;
    out = it->second;
    return TRUE;
  }

 private:
  SStringW m_name, m_guid;
  std::map<std::pair<SStringW, SStringW>, SStringW> m_texts;
};

class TranslatorMgr : public TObjRefImpl<ITranslatorMgr> {
 public:
  // Only records the name; the installed tables and their order do not change.
  void SetLanguage(const SStringW& name) override { m_language = name; }
  SStringW GetLanguage() const override { return m_language; }
  // The new table is empty: Load it before installing, since InstallTranslator reads its guid.
  BOOL CreateTranslator(ITranslator** translator) override {
    *translator = new Translator;
    return TRUE;
  }
  BOOL InstallTranslator(ITranslator* translator) override {
    if (!translator) return FALSE;
    // One table per guid: with B, A installed, installing a new A gives A, B.
    UninstallTranslator(translator->guid());
    m_tables.push_front(translator);
    return TRUE;
  }
  BOOL UninstallTranslator(const SStringW& guid) override {
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
      if ((*it)->guid() == guid) {
        m_tables.erase(it);
        return TRUE;
      }
    }
    return FALSE;
  }
  BOOL tr(const SStringW& source, const SStringW& ctx, SStringW& out) const override {
    for (const auto& table : m_tables)
      if (table->tr(source, ctx, out)) return TRUE;
    // out is filled even on FALSE, so the caller can show it either way.
    out = source;
    return FALSE;
  }

 private:
  SStringW m_language;
  std::list<SAutoRefPtr<ITranslator>> m_tables;
};

}  // namespace

ITranslatorMgr* CreateTranslatorMgr() { return new TranslatorMgr; }

}  // namespace SOUI
