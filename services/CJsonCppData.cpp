/*
 * Collects texts, lists and flat objects under wide keys and turns them into one JSON text on
 * request. The setters fill separate containers; ToJsonWide then runs the writers one after
 * another over a shared root that starts as null. The first data written settles the root's kind:
 * keyed data makes it an object, items make it an array, and data that no longer fits is passed
 * over. The static value writers at the end need no store.
 */
#include "services/CJsonCppData.h"

#include "foundation/Charset.h"
#include "services/CqJsonCpp.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

namespace {

Json::Value FlatObjectValue(const CJsonCppData::FlatObject& object) {
  // Typed as an object from the start; the writers skip empty maps before they call this, so they
  // add no bare {} to the output.
  Json::Value value(Json::objectValue);
  for (const auto& [key, text] : object) value[WideToUtf8Str(key)] = WideToUtf8Str(text);
  return value;
}

// A keyed member can be written when the root is null or an object and the key is free.
bool CanAddMember(const Json::Value& root, const std::string& name) {
  if (root.isNull()) return true;
  // The kind is tested first because jsoncpp's isMember fails on an array, which is what the root
  // becomes once items are in it.
  return root.isObject() && !root.isMember(name);
}

}  // namespace

void CJsonCppData::SetString(const std::wstring& key, const std::wstring& value) {
  m_strings.Set(key, value);
}

void CJsonCppData::AppendString(const std::wstring& key, const std::wstring& value) {
  m_stringSequences.Update(key, [&](std::vector<std::wstring>& list) { list.push_back(value); });
}

void CJsonCppData::AppendObject(const std::wstring& key, const FlatObject& object) {
  m_objectSequences.Update(key, [&](std::vector<FlatObject>& list) { list.push_back(object); });
}

void CJsonCppData::SetObject(const std::wstring& key, const FlatObject& object) {
  m_objects.Set(key, object);
}

void CJsonCppData::AppendItem(const FlatObject& object) { m_items.push_back(object); }

bool CJsonCppData::IsEmpty() const {
  return m_strings.IsEmpty() && m_objectSequences.IsEmpty() && m_stringSequences.IsEmpty() &&
         m_items.empty() && m_objects.IsEmpty();
}

void CJsonCppData::WriteStrings(Json::Value& root) const {
  m_strings.Visit([&](const auto& map) {
    for (const auto& [key, text] : map) {
      const std::string name = WideToUtf8Str(key);
      if (!CanAddMember(root, name)) continue;
      root[name] = WideToUtf8Str(text);
    }
  });
}

void CJsonCppData::WriteObjectArrays(Json::Value& root) const {
  m_objectSequences.Visit([&](const auto& map) {
    for (const auto& [key, list] : map) {
      const std::string name = WideToUtf8Str(key);
      if (!CanAddMember(root, name)) continue;
      // Typed up front, so a list holding nothing but empty objects still gives [] instead of
      // null.
      Json::Value array(Json::arrayValue);
      for (const auto& object : list) {
        if (!object.empty()) array.append(FlatObjectValue(object));
      }
      root[name] = std::move(array);
    }
  });
}

void CJsonCppData::WriteStringArrays(Json::Value& root) const {
  m_stringSequences.Visit([&](const auto& map) {
    for (const auto& [key, list] : map) {
      const std::string name = WideToUtf8Str(key);
      if (!CanAddMember(root, name)) continue;
      Json::Value array(Json::arrayValue);
      for (const auto& text : list) array.append(Json::Value(WideToUtf8Str(text)));
      root[name] = std::move(array);
    }
  });
}

void CJsonCppData::WriteItems(Json::Value& root) const {
  if (!root.isNull() && !root.isArray()) return;  // keyed data already made it an object
  for (const auto& object : m_items) {
    // The first append turns a null root into an array. If all items are empty the root stays
    // null, and WriteObjects can still make it an object.
    if (!object.empty()) root.append(FlatObjectValue(object));
  }
}

void CJsonCppData::WriteObjects(Json::Value& root) const {
  m_objects.Visit([&](const auto& map) {
    for (const auto& [key, object] : map) {
      if (object.empty()) continue;
      const std::string name = WideToUtf8Str(key);
      if (!CanAddMember(root, name)) continue;
      root[name] = FlatObjectValue(object);
    }
  });
}

std::wstring CJsonCppData::ToJsonWide() const {
  if (IsEmpty()) return std::wstring();
  Json::Value root;
  WriteStrings(root);
  WriteObjectArrays(root);
  WriteStringArrays(root);
  // Runs before WriteObjects, so when a store holds just items and single objects, one non-empty
  // item makes the root an array and the objects are left out.
  WriteItems(root);
  WriteObjects(root);
  return Utf8ToWideStr(WriteCompactJsonUtf8(root));
}

std::string CJsonCppData::ValueToUtf8(const Json::Value& value, bool styled) {
  if (!styled) return WriteCompactJsonUtf8(value);
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  writer->write(value, &out);
  return out.str();
}

std::wstring CJsonCppData::ValueToWide(const Json::Value& value, bool styled) {
  return Utf8ToWideStr(ValueToUtf8(value, styled));
}
