/*
 * Fills objects from XML attributes and creates them by name and type through a map of factories.
 * SObjectInfo is the map's key; its constructor lowercases the name, which makes lookups ignore
 * case.
 */
#include "soui/SObject.h"

#include "soui/SObjectFactory.h"
#include "win/codepage.h"
#include "win/wformat.h"

#include <cstdio>

namespace SOUI {

// A null name equals nothing, not even another null.
bool SClassNameEquals(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  return lstrcmpiW(a, b) == 0;
}

HRESULT SObject::SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) {
  return DefAttributeProc(name, value, loading);
}

// Attributes apply in document order with loading set, and their results are ignored, so one bad
// attribute does not stop the rest. OnInitFinished runs last and can rely on them having been
// applied.
BOOL SObject::InitFromXml(pugi::xml_node node) {
  if (!node) return FALSE;
  for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute())
    SetAttribute(XmlW(attr.name()), XmlW(attr.value()), TRUE);
  OnInitFinished(node);
  return TRUE;
}

SObjectInfo::SObjectInfo(const wchar_t* name, int type) : mName(name), mType(type) { mName.MakeLower(); }

bool SObjectInfo::operator<(const SObjectInfo& other) const {
  if (mType != other.mType) return mType < other.mType;
  return mName.Compare(other.mName) < 0;
}

// Stores a clone, so the caller keeps its own factory. Without replace, an existing entry stays
// and the call returns FALSE.
BOOL SObjectFactoryMgr::RegisterFactory(const IObjectFactory& factory, BOOL replace) {
  SObjectInfo info = factory.GetObjectInfo();
  auto it = m_factories.find(info);
  if (it != m_factories.end() && !replace) return FALSE;
  m_factories[info].reset(factory.Clone());
  return TRUE;
}

BOOL SObjectFactoryMgr::UnregisterFactory(const SObjectInfo& info) {
  return m_factories.erase(SObjectInfo(info.mName.c_str(), info.mType)) > 0;
}

BOOL SObjectFactoryMgr::HasFactory(const SObjectInfo& info) const {
  return m_factories.count(SObjectInfo(info.mName.c_str(), info.mType)) > 0;
}

// An unregistered name is reported on stderr and noted as an unknown element, then yields null,
// which callers must check.
SObject* SObjectFactoryMgr::CreateObject(const SObjectInfo& info) const {
  auto it = m_factories.find(SObjectInfo(info.mName.c_str(), info.mType));
  if (it == m_factories.end()) {
    std::wstring text = WinFormatW(L"Warning: no object %s of type:%d in SOUI!!", info.mName.c_str(), info.mType);
    std::fprintf(stderr, "%s\n", S_CW2A(SStringW(text.c_str())).c_str());
    SUnreadAttributes::Note(info.mName.c_str(), SStringW(), SStringW(), SUnreadAttributes::Kind::UnknownElement);
    return nullptr;
  }
  return it->second->NewObject();
}

SStringW SObjectFactoryMgr::BaseClassNameFromInfo(const SObjectInfo& info) const {
  auto it = m_factories.find(SObjectInfo(info.mName.c_str(), info.mType));
  if (it == m_factories.end()) return SStringW();
  return SStringW(it->second->BaseClassName());
}

}  // namespace SOUI
