#include "conversion/CIConfigFile.h"

#include "conversion/ImgFormat.h"

#include <string>

namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

// A read drops blanks around a value and one pair of matching quotes, so a folder whose name
// starts or ends with a blank, or is wrapped in quotes, is stored inside quotes to come back
// as it was. Any other text is stored unchanged.
std::wstring StoredText(const SOUI::SStringW& text) {
  std::wstring value = text.ToStdString();
  if (value.empty()) return value;
  bool blankEdge = IsBlank(value.front()) || IsBlank(value.back());
  bool quoted = value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
                value.back() == value.front();
  return blankEdge || quoted ? L"\"" + value + L"\"" : value;
}

}  // namespace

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
  m_param.productSubfolder = GetInt(L"createdir", m_param.productSubfolder ? 1 : 0) != 0;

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
  WriteString(L"dir", StoredText(m_param.outputDir));
  WriteString(L"format", StoredText(m_param.format));
  WriteInt(L"dpi", m_param.dpi);
  WriteInt(L"resolution", m_param.resolution);
  WriteInt(L"quality", m_param.quality);
  WriteString(L"inputdir", StoredText(m_param.inputDir));
  WriteInt(L"thread", m_param.threadCount);
  WriteInt(L"createdir", m_param.productSubfolder ? 1 : 0);
  return true;
}

SOUI::SStringW CIConfigFile::ReadText(const wchar_t* key, const SOUI::SStringW& defaultValue) const {
  return SOUI::SStringW(GetString(key, defaultValue.ToStdString()));
}
