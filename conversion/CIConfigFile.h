#pragma once
// The conversion settings kept between runs in section [IMGPARAM] of "config_img.ini".
// Numbers are kept as read; ImgParam's Effective* accessors give the usable values.

#include "conversion/CFileIni.h"
#include "conversion/ImgParam.h"
#include "soui/SString.h"

class CIConfigFile : public CFileIni {
 public:
  CIConfigFile() = default;
  explicit CIConfigFile(const wchar_t* path) { SetFile(path); }
  ~CIConfigFile() override = default;

  // Every key that is missing or empty keeps the record's value; then the format name is
  // checked against the writable formats (case-sensitive), else JPG.
  void LoadParam();
  // Writes every stored key in a fixed order; false, writing nothing, when no file is set.
  bool SaveParam();

  ImgParam GetParam() const { return m_param; }
  void SetParam(const ImgParam& param) { m_param = param; }

  SOUI::SStringW ReadText(const wchar_t* key, const SOUI::SStringW& defaultValue) const;

 private:
  ImgParam m_param;
};
