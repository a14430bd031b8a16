#pragma once
// Base64 (standard alphabet, "=" padding, no line breaks) of bytes, texts and files.
// Failures give an empty result or false and an error text kept in the object.

#include "foundation/UniteBase.h"

#include <cstddef>
#include <string>

class CBase64Ex {
 public:
  CBase64Ex() = default;
  CBase64Ex(const CBase64Ex&) = delete;
  CBase64Ex& operator=(const CBase64Ex&) = delete;
  virtual ~CBase64Ex() { m_errText.Free(); }

  static std::string Encode(const void* data, size_t length);
  static std::wstring EncodeToWide(const void* data, size_t length);
  // Of the text's UTF-8 bytes.
  static std::wstring EncodeWide(const std::wstring& text);
  std::wstring EncodeFile(const std::wstring& path);

  // Line breaks are allowed between groups of four. A character code of 123 or above fails
  // with the decode-table error; other characters outside the alphabet decode as 0.
  std::string Decode(const char* text, size_t count);
  // The decoded bytes read as UTF-8.
  std::wstring DecodeToWide(const char* text, size_t count);
  std::wstring DecodeWide(const std::wstring& text);
  // Creates or replaces the file with the decoded bytes.
  bool DecodeToFile(const std::wstring& text, const std::wstring& path);

  const wchar_t* GetErrText() const { return m_errText.text; }

 private:
  UniteTextBuf m_errText;
};
