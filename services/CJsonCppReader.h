#pragma once
// Reading JSON with jsoncpp: member checks, scalar values as text, an object as a map from
// member name to text. UTF-8 throughout.

#include <json/reader.h>
#include <json/value.h>

#include <map>
#include <memory>
#include <string>

class CJsonCppReader {
 public:
  using TextMap = std::map<std::string, std::string>;

  CJsonCppReader();
  virtual ~CJsonCppReader();
  CJsonCppReader(const CJsonCppReader&) = delete;
  CJsonCppReader& operator=(const CJsonCppReader&) = delete;

  virtual bool Init() { return true; }
  // Drops the parser; GetReader is null afterwards.
  virtual bool UnInit();
  virtual void Clear() {}

  Json::CharReader* GetReader() const { return m_reader.get(); }

  // Throws std::runtime_error (UTF-8 text) when value is not an object or has no such member.
  static void RequireMember(const Json::Value& value, const std::string& key);

  // Scalars as text (null "null", integers in decimal within 0..4294967295, reals in the
  // stream's default form, booleans "1"/"0"); arrays, objects and failed conversions give a
  // marker text and false.
  static bool ValueToText(const Json::Value& value, std::string& text);

  // Members of the root object in byte order of their names, stored into map (not cleared);
  // stops at the first member that is no scalar, keeping the ones stored. A text that does
  // not parse, or a root that is an array or a scalar, gives false.
  bool ParseToMap(const std::string& json, TextMap& map);

 private:
  Json::CharReaderBuilder m_builder;
  std::unique_ptr<Json::CharReader> m_reader;
};
