/*
 * Finds ids by name with a binary search over a sorted table, and keeps named strings read from
 * XML in a map.
 */
#include "soui/SNamedValue.h"

#include <algorithm>
#include <cwchar>

#include <pugixml.hpp>

#include "soui/SObject.h"

namespace SOUI {
namespace {

// Case-sensitive, and it must stay the same order that Find searches by.
bool NameLess(const SNamedID& a, const SNamedID& b) { return std::wcscmp(a.strName, b.strName) < 0; }

}  // namespace

// With sorted set, the caller's order is taken as it is; names out of wcscmp order would make Find
// miss entries.
void SNamedIdTable::Init(const SNamedID* names, int count, BOOL sorted) {
  m_table.assign(names, names + (count > 0 ? count : 0));
  if (!sorted) std::sort(m_table.begin(), m_table.end(), NameLess);
}

// Returns 0 for an empty or unknown name, so an entry whose id is 0 cannot be told from a missing
// one.
int SNamedIdTable::Find(const wchar_t* name) const {
  if (!name || !*name) return 0;
  int low = 0, high = static_cast<int>(m_table.size()) - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int cmp = std::wcscmp(m_table[mid].strName, name);
    if (cmp == 0) return m_table[mid].nID;
    if (cmp < 0) low = mid + 1;
    else high = mid - 1;
  }
  return 0;
}

const wchar_t* SNamedIdTable::FindName(int id) const {
  for (const SNamedID& entry : m_table)
    if (entry.nID == id) return entry.strName;
  return nullptr;
}

void SNamedValues::Init(pugi::xml_node block) {
  for (pugi::xml_node child = block.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute value = child.attribute("value");
    // The value attribute wins over the element's text, and a repeated name replaces the earlier
    // value.
    m_values[XmlW(child.name())] = XmlW(value ? value.value() : child.text().get());
  }
}

bool SNamedValues::Get(const SStringW& name, SStringW& value) const {
  auto it = m_values.find(name);
  if (it == m_values.end()) return false;
  value = it->second;
  return true;
}

}  // namespace SOUI
