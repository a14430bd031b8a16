#pragma once
// The record of one usage event: the top-level strings "window", "button" and "type" and the
// event's own object "ext_data".

#include "services/CqJsonCpp.h"

class CCodeData : public CqJsonCpp {
 public:
  CCodeData& SetWindow(const std::wstring& value);
  CCodeData& SetButton(const std::wstring& value);
  CCodeData& SetType(const std::wstring& value);

  CCodeData& SetExtString(const std::wstring& key, const std::wstring& value);
  CCodeData& SetExtStringArray(const std::wstring& key, const StringList& values);
  CCodeData& SetExtObject(const std::wstring& key, const CqJsonCpp& object);
  CCodeData& SetExtObjectArray(const std::wstring& key, const ObjectList& objects);

  const CqJsonCpp& ExtData() const { return m_extData; }

  // Places ext_data into the record (replacing an earlier copy), then writes the record.
  std::string ToJsonUtf8() override;

 private:
  CqJsonCpp m_extData;
};
