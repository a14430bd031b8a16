/*
 * Builds nested JSON from wide texts, text lists, child builders and lists of children. The
 * setters only store data by key and return the builder for chaining. ToValue does the conversion,
 * calling itself for each child, and the text functions serialise its result. When a key sits in
 * several containers, the first in writing order keeps it: texts, text lists, children, then lists
 * of children.
 */
#include "services/CqJsonCpp.h"

#include "foundation/Charset.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

namespace {

std::string KeyUtf8(const std::wstring& key) { return WideToUtf8Str(key); }

}  // namespace

std::string WriteCompactJsonUtf8(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  writer->write(value, &out);
  return out.str();
}

CqJsonCpp& CqJsonCpp::operator=(const CqJsonCpp& other) {
  if (this == &other) return *this;
  m_objects = other.m_objects;
  m_strings = other.m_strings;
  m_stringArrays = other.m_stringArrays;
  m_objectArrays = other.m_objectArrays;
  return *this;
}

CqJsonCpp& CqJsonCpp::SetString(const std::wstring& key, const std::wstring& value) {
  m_strings[key] = value;
  return *this;
}

CqJsonCpp& CqJsonCpp::SetStrings(const StringMap& values) {
  for (const auto& [key, value] : values) m_strings[key] = value;
  return *this;
}

CqJsonCpp& CqJsonCpp::SetStringArray(const std::wstring& key, const StringList& values) {
  m_stringArrays[key] = values;
  return *this;
}

CqJsonCpp& CqJsonCpp::AppendString(const std::wstring& key, const std::wstring& value) {
  // Extends a list stored by SetStringArray, or starts a new one when the key is unknown.
  m_stringArrays[key].push_back(value);
  return *this;
}

CqJsonCpp& CqJsonCpp::SetObject(const std::wstring& key, const CqJsonCpp& object) {
  // Copy first: the object may be a child of this one.
  CqJsonCpp copy(object);
  m_objects[key] = std::move(copy);
  return *this;
}

CqJsonCpp& CqJsonCpp::SetObjectArray(const std::wstring& key, const ObjectList& objects) {
  // Copied first because the list may lie inside a child stored under this same key, which the
  // assignment would destroy.
  ObjectList copy(objects);
  m_objectArrays[key] = std::move(copy);
  return *this;
}

bool CqJsonCpp::IsEmpty() const {
  return m_objects.empty() && m_strings.empty() && m_stringArrays.empty() &&
         m_objectArrays.empty();
}

Json::Value CqJsonCpp::ToValue() const {
  Json::Value root;  // null until a member is written
  for (const auto& [key, value] : m_strings) root[KeyUtf8(key)] = WideToUtf8Str(value);

  for (const auto& [key, values] : m_stringArrays) {
    // Skipped before root is touched, so an empty list leaves its key free for a later container.
    if (values.empty()) continue;
    const std::string name = KeyUtf8(key);
    if (root.isMember(name)) continue;
    // The new member starts as null and becomes an array with the first append.
    Json::Value& member = root[name];
    for (const auto& value : values) member.append(Json::Value(WideToUtf8Str(value)));
  }

  for (const auto& [key, child] : m_objects) {
    const std::string name = KeyUtf8(key);
    if (root.isMember(name)) continue;
    // A child without content comes back as null, so its key is still written, with the value
    // null.
    root[name] = child.ToValue();
  }

  for (const auto& [key, children] : m_objectArrays) {
    if (children.empty()) continue;
    const std::string name = KeyUtf8(key);
    if (root.isMember(name)) continue;
    Json::Value& member = root[name];
    for (const auto& child : children) member.append(child.ToValue());
  }
  return root;
}

// A builder without content gives the text null, not an empty text.
std::string CqJsonCpp::ToJsonUtf8() { return WriteCompactJsonUtf8(ToValue()); }

std::wstring CqJsonCpp::ToJsonWide() { return Utf8ToWideStr(ToJsonUtf8()); }
