#pragma once
// A store of texts, text sequences and flat objects under wide keys, written as one compact
// JSON text. Unlike the builder it holds flat objects only and locks each keyed container
// (the lock switches are off, so a store is used by one thread at a time unless turned on).

#include "services/LockedMap.h"

#include <json/value.h>

#include <map>
#include <string>
#include <vector>

class CJsonCppData {
 public:
  using FlatObject = std::map<std::wstring, std::wstring>;

  CJsonCppData() = default;
  virtual ~CJsonCppData() = default;
  CJsonCppData(const CJsonCppData&) = delete;
  CJsonCppData& operator=(const CJsonCppData&) = delete;

  void SetString(const std::wstring& key, const std::wstring& value);
  void AppendString(const std::wstring& key, const std::wstring& value);
  void AppendObject(const std::wstring& key, const FlatObject& object);
  void SetObject(const std::wstring& key, const FlatObject& object);
  // Items make the JSON root an array; they are meant for a store without keyed data.
  void AppendItem(const FlatObject& object);

  // Empty text for an empty store. Data that cannot share the root (items beside keyed
  // members, a key in two containers) is left out instead of ending the program: the first
  // container in writing order keeps a key, and items are dropped once the root is an object.
  std::wstring ToJsonWide() const;

  // Compact, or with jsoncpp's default indentation (tabs, one member per line) when styled.
  static std::string ValueToUtf8(const Json::Value& value, bool styled);
  static std::wstring ValueToWide(const Json::Value& value, bool styled);

 protected:
  void WriteStrings(Json::Value& root) const;
  void WriteObjectArrays(Json::Value& root) const;
  void WriteStringArrays(Json::Value& root) const;
  void WriteItems(Json::Value& root) const;
  void WriteObjects(Json::Value& root) const;

 private:
  bool IsEmpty() const;

  LockedMap<std::wstring> m_strings;
  LockedMap<std::vector<FlatObject>> m_objectSequences;
  LockedMap<std::vector<std::wstring>> m_stringSequences;
  std::vector<FlatObject> m_items;
  LockedMap<FlatObject> m_objects;
};
