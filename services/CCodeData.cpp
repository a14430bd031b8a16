/*
 * Builds one usage-event record through chainable setters: the top-level strings go straight into
 * the record, while the extra fields gather in a separate JSON object. Writing the record joins
 * the two.
 */
#include "services/CCodeData.h"

CCodeData& CCodeData::SetWindow(const std::wstring& value) {
  SetString(L"window", value);
  return *this;
}

CCodeData& CCodeData::SetButton(const std::wstring& value) {
  SetString(L"button", value);
  return *this;
}

CCodeData& CCodeData::SetType(const std::wstring& value) {
  SetString(L"type", value);
  return *this;
}

CCodeData& CCodeData::SetExtString(const std::wstring& key, const std::wstring& value) {
  m_extData.SetString(key, value);
  return *this;
}

CCodeData& CCodeData::SetExtStringArray(const std::wstring& key, const StringList& values) {
  m_extData.SetStringArray(key, values);
  return *this;
}

CCodeData& CCodeData::SetExtObject(const std::wstring& key, const CqJsonCpp& object) {
  m_extData.SetObject(key, object);
  return *this;
}

CCodeData& CCodeData::SetExtObjectArray(const std::wstring& key, const ObjectList& objects) {
  m_extData.SetObjectArray(key, objects);
  return *this;
}

std::string CCodeData::ToJsonUtf8() {
  SetObject(L"ext_data", m_extData);
  // The qualified call runs the base writer; an unqualified one would come back here without end.
  return CqJsonCpp::ToJsonUtf8();
}
