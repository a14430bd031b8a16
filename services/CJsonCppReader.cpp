/*
 * Turns JSON values into plain text. ParseToMap parses with a reader of its own, walks the root's
 * members and passes each to ValueToText, whose false result ends the walk. The reader built by
 * the constructor is the one GetReader hands out until UnInit drops it. RequireMember stands
 * apart: it reports a problem by throwing instead of returning false.
 */
#include "services/CJsonCppReader.h"

#include "foundation/Charset.h"
#include "foundation/StringUtil.h"

#include <sstream>
#include <stdexcept>

CJsonCppReader::CJsonCppReader() : m_reader(m_builder.newCharReader()) {}

CJsonCppReader::~CJsonCppReader() { m_reader.reset(); }

bool CJsonCppReader::UnInit() {
  m_reader.reset();
  return true;
}

void CJsonCppReader::RequireMember(const Json::Value& value, const std::string& key) {
  if (!value.isObject()) throw std::runtime_error(WideToUtf8Str(L"Error:json 不是对象"));
  if (!value.isMember(key)) {
    throw std::runtime_error(
        WideToUtf8Str(FormatWStr(L"Error:json对象key不存在\r\n%s", Utf8ToWideStr(key).c_str())));
  }
}

bool CJsonCppReader::ValueToText(const Json::Value& value, std::string& text) {
  try {
    switch (value.type()) {
      case Json::nullValue:
        text = "null";
        return true;
      case Json::intValue:
      case Json::uintValue:
        // Signed values take this path too: 7 gives "7", while -1 makes asUInt throw and ends in
        // the catch below.
        text = std::to_string(value.asUInt());
        return true;
      case Json::realValue: {
        std::ostringstream out;
        // The stream keeps six significant digits by default: 0.25 stays 0.25, but 1234567.5
        // becomes 1.23457e+06.
        out << value.asDouble();
        text = out.str();
        return true;
      }
      case Json::stringValue:
        text = value.asString();
        return true;
      case Json::booleanValue:
        text = value.asBool() ? "1" : "0";
        return true;
      case Json::arrayValue:
        text = "jcr_value_array";
        return false;
      case Json::objectValue:
        text = "jcr_value_object";
        return false;
    }
  } catch (const std::exception&) {
    // jsoncpp refuses integers outside the unsigned 32-bit range.
    text = "jcr_value_exception";
    return false;
  }
  text = "jcr_value_unknown";
  return false;
}

bool CJsonCppReader::ParseToMap(const std::string& json, TextMap& map) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) return false;
  // The JSON text null counts as success and leaves the map as it was.
  if (root.isNull()) return true;
  if (!root.isObject()) return false;
  for (const auto& name : root.getMemberNames()) {
    std::string text;
    if (!ValueToText(root[name], text)) return false;
    map[name] = text;
  }
  return true;
}
