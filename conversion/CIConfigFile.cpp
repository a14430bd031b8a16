#include "conversion/CIConfigFile.h"

#include "conversion/ImgFormat.h"

void CIConfigFile::LoadParam() {
  SelectParamSection();
  m_param.outputMode = GetInt(L"outtype", m_param.outputMode);
  m_param.outputDir = ReadText(L"dir", m_param.outputDir);
  m_param.format = ReadText(L"format", m_param.format);
  m_param.dpi = GetInt(L"dpi", m_param.dpi);
  m_param.resolution = GetInt(L"resolution", m_param.resolution);
  m_param.quality = GetInt(L"quality", m_param.quality);
  m_param.inputDir = ReadText(L"inputdir", m_param.inputDir);
  m_param.threadCount = GetInt(L"thread", m_param.threadCount);

  for (const auto& row : GetOutputFormatList()) {
    if (row.name == m_param.format) {
      m_param.formatId = row.id;
      return;
    }
  }
  m_param.formatId = 32;
  m_param.format = L"JPG";
}

bool CIConfigFile::SaveParam() {
  if (*GetFile() == L'\0') return false;
  SelectParamSection();
  // Single results are not examined: a failed write is not shown to the user.
  WriteInt(L"outtype", m_param.outputMode);
  WriteString(L"dir", m_param.outputDir.ToStdString());
  WriteString(L"format", m_param.format.ToStdString());
  WriteInt(L"dpi", m_param.dpi);
  WriteInt(L"resolution", m_param.resolution);
  WriteInt(L"quality", m_param.quality);
  WriteString(L"inputdir", m_param.inputDir.ToStdString());
  WriteInt(L"thread", m_param.threadCount);
  return true;
}

SOUI::SStringW CIConfigFile::ReadText(const wchar_t* key, const SOUI::SStringW& defaultValue) const {
  return SOUI::SStringW(GetString(key, defaultValue.ToStdString()));
}
