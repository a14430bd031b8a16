#pragma once
// Typed reads and writes of one section of one INI file through the profile calls.
// Values are read whole, whatever their length (long Linux paths must survive a restart).

#include <cstdint>
#include <string>
#include <vector>

class CFileIni {
 public:
  CFileIni() = default;
  virtual ~CFileIni() = default;

  // Stores the path; a missing file is created holding only the UTF-16LE mark, so that the
  // profile calls keep it in UTF-16LE. A failed creation is not reported.
  void SetFile(const wchar_t* path);
  const wchar_t* GetFile() const { return m_file.c_str(); }
  const wchar_t* GetSection() const { return m_section.c_str(); }
  void SetExtraText(const wchar_t* text) { m_extraText = text ? text : L""; }
  const wchar_t* GetExtraText() const { return m_extraText.c_str(); }
  // The one section the program uses.
  void SelectParamSection() { m_section = L"IMGPARAM"; }

  // A missing file, section or key, or an empty value, gives the default.
  std::wstring GetString(const wchar_t* key, const std::wstring& defaultValue) const;
  int32_t GetInt(const wchar_t* key, int32_t defaultValue) const;
  int64_t GetInt64(const wchar_t* key, int64_t defaultValue) const;
  bool GetBool(const wchar_t* key, bool defaultValue) const;
  double GetDouble(const wchar_t* key, double defaultValue) const;
  float GetFloat(const wchar_t* key, float defaultValue) const;
  // The profile calls' own number rule (see win/profile.h).
  int32_t GetProfileInt(const wchar_t* key, int32_t defaultValue) const;
  // Pieces between any of the delimiter characters, each trimmed; empty pieces stay, an
  // empty value gives an empty list. After a match the search goes on past the length of
  // the whole delimiter text.
  std::vector<std::wstring> GetStringList(const wchar_t* key, const wchar_t* delimiters) const;

  // True when the profile call succeeded.
  bool WriteString(const wchar_t* key, const std::wstring& text);
  bool WriteString(const wchar_t* key, const wchar_t* text);
  bool WriteInt(const wchar_t* key, int32_t value);
  bool WriteInt64(const wchar_t* key, int64_t value);
  bool WriteBool(const wchar_t* key, uint8_t value);
  bool WriteByte(const wchar_t* key, uint8_t value);
  bool WriteDouble(const wchar_t* key, double value);  // six decimals
  bool WriteFloat(const wchar_t* key, float value);
  // Joined with "," as they are; nothing is escaped.
  bool WriteStringList(const wchar_t* key, const std::vector<std::wstring>& texts);

  // Bounded wide printf: the text, or -1 (and out untouched) on a format error.
  static int FormatText(std::wstring& out, const wchar_t* format, ...);

 private:
  std::wstring ReadValue(const wchar_t* key) const;

  std::wstring m_file;
  std::wstring m_section;
  std::wstring m_extraText;
};
