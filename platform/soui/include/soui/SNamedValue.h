#pragma once
// Named values of a UI definition: strings, colours and dimensions by name, and the table of
// control names with their ids.

#include <map>
#include <vector>

#include "soui/SColor.h"
#include "soui/SLayoutSize.h"
#include "soui/SString.h"

namespace pugi {
class xml_node;
}

namespace SOUI {

// One record of a control-name table; sorted tables are searched by halves.
struct SNamedID {
  wchar_t strName[52];
  int nID;
};

class SNamedIdTable {
 public:
  // Copies the table; an unsorted one is sorted here (code-unit order).
  void Init(const SNamedID* names, int count, BOOL sorted);
  // Exact match; 0 when the name is not in the table.
  int Find(const wchar_t* name) const;
  const wchar_t* FindName(int id) const;
  int Count() const { return static_cast<int>(m_table.size()); }

 private:
  std::vector<SNamedID> m_table;
};

// name -> value text; children of a <string>, <color> or <dim> block: <name value="..."/>.
class SNamedValues {
 public:
  void Init(pugi::xml_node block);
  void Set(const SStringW& name, const SStringW& value) { m_values[name] = value; }
  bool Get(const SStringW& name, SStringW& value) const;
  void Clear() { m_values.clear(); }
  bool Empty() const { return m_values.empty(); }

 private:
  std::map<SStringW, SStringW> m_values;
};

}  // namespace SOUI
