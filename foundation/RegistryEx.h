#pragma once
// One registry key and one value name of it, with a choice of the 32-bit or 64-bit view.
//
// Failures throw std::runtime_error whose 8-bit (ANSI) text starts with "Err:" and names the
// failing operation; callers widen it with ExceptionTextToWide. A missing value or key is no
// error: reads give the default, an empty text or null, deletions the not-found code.

#include "win/registry.h"

#include <memory>
#include <string>

class CRegistryEx {
 public:
  // A non-empty path is opened at once (Key, which may throw).
  explicit CRegistryEx(HKEY root, const std::wstring& keyPath = std::wstring(),
                       const std::wstring& valueName = std::wstring());
  virtual ~CRegistryEx();
  CRegistryEx(const CRegistryEx&) = delete;
  CRegistryEx& operator=(const CRegistryEx&) = delete;

  // Opens root\keyPath for reading and writing, else for reading; throws when neither works
  // (the key then stays closed).
  CRegistryEx& Key(const std::wstring& keyPath);
  // The access mask with the registry-view bit the path calls for on a 64-bit machine.
  REGSAM ViewAccess(REGSAM access, const std::wstring& keyPath) const;

  // Any value of exactly four bytes is a number; a longer string value is read as decimal
  // text (leading digits); a missing value or empty text gives the default.
  DWORD GetDword(DWORD defaultValue = 0);
  // REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (its first string).
  std::wstring GetSz();
  // The value's bytes, kept in the object until the next call or FreeBinary; null when the
  // value does not exist.
  const BYTE* GetBinary(DWORD* length = nullptr);

  LONG SetRegData(const void* data, DWORD length, DWORD type);
  LONG SetDword(DWORD value);
  LONG SetBinary(const void* bytes, DWORD length);
  // Written with its terminator; an empty text as 0 bytes.
  LONG SetString(const std::wstring& text, DWORD type);
  LONG SetSz(const std::wstring& text);

  // False without an open key or value name; a value that is already gone counts as deleted.
  bool DeleteValue();
  // Deletes a sub-key that holds neither sub-keys nor values; ERROR_SUCCESS or
  // ERROR_FILE_NOT_FOUND, anything else throws.
  LONG DelSubHKey(const std::wstring& subKey);
  static LONG DelSubHKey(HKEY key, const std::wstring& subKey);
  // Deletes a sub-key with everything below it; results as DelSubHKey.
  LONG DelSubHKeyRecurse(const std::wstring& subKey);
  static LONG DelSubHKeyRecurse(HKEY key, const std::wstring& subKey);

  void SetRoot(HKEY root);
  void Attach(HKEY key);
  void SetValueName(const std::wstring& valueName) { m_valueName = valueName; }
  HKEY GetHandle() const { return m_key; }
  HKEY Detach();
  void Close();
  void FreeBinary() { m_binary.reset(); }
  bool GetViewFlag() const { return m_viewFlag; }
  void SetViewFlag(bool viewFlag) { m_viewFlag = viewFlag; }

 private:
  [[noreturn]] void ThrowCode(LONG code, const std::wstring& subject, const char* operation) const;

  HKEY m_key { nullptr };
  HKEY m_root { nullptr };
  std::wstring m_valueName;
  std::unique_ptr<BYTE[]> m_binary;
  bool m_viewFlag { true };
};

// Whether this process runs under 32-bit emulation on a 64-bit system.
bool IsWow64();
