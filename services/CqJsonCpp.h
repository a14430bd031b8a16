#pragma once
// A JSON object built from wide texts and written as compact UTF-8 JSON. Every value is a
// JSON string; structure comes from child objects and arrays. Members come out in ascending
// byte order of their UTF-8 keys (jsoncpp's object order), not in insertion order.

#include <json/value.h>

#include <map>
#include <string>
#include <vector>

class CqJsonCpp {
 public:
  using StringMap = std::map<std::wstring, std::wstring>;
  using StringList = std::vector<std::wstring>;
  using ObjectList = std::vector<CqJsonCpp>;

  CqJsonCpp() = default;
  CqJsonCpp(const CqJsonCpp& other) = default;
  CqJsonCpp& operator=(const CqJsonCpp& other);
  // Held by value; never deleted through a base pointer.
  ~CqJsonCpp() = default;

  // Get-or-create accessors.
  std::wstring& StringAt(const std::wstring& key) { return m_strings[key]; }
  StringList& StringArrayAt(const std::wstring& key) { return m_stringArrays[key]; }
  CqJsonCpp& ObjectAt(const std::wstring& key) { return m_objects[key]; }

  CqJsonCpp& SetString(const std::wstring& key, const std::wstring& value);
  CqJsonCpp& SetStrings(const StringMap& values);
  CqJsonCpp& SetStringArray(const std::wstring& key, const StringList& values);
  CqJsonCpp& AppendString(const std::wstring& key, const std::wstring& value);
  CqJsonCpp& SetObject(const std::wstring& key, const CqJsonCpp& object);
  CqJsonCpp& SetObjectArray(const std::wstring& key, const ObjectList& objects);

  // Null for an object without entries. A key used in more than one map is written once:
  // the first map in writing order (strings, string arrays, objects, object arrays) keeps
  // it, so a clash never reaches jsoncpp, which would throw on it.
  Json::Value ToValue() const;
  virtual std::string ToJsonUtf8();
  std::wstring ToJsonWide();

  bool IsEmpty() const;

 private:
  std::map<std::wstring, CqJsonCpp> m_objects;
  StringMap m_strings;
  std::map<std::wstring, StringList> m_stringArrays;
  std::map<std::wstring, ObjectList> m_objectArrays;
};

// Compact UTF-8 JSON of any value: no indentation, no blanks, characters beyond ASCII as
// UTF-8 bytes.
std::string WriteCompactJsonUtf8(const Json::Value& value);
