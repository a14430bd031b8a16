/*
 * Reads, writes and deletes registry values and subkeys through one owned key handle. Key opens a
 * path below the root, and the value methods then act on m_valueName inside that key, so a key
 * must be opened or attached first. Failed reads, writes and subkey deletions throw
 * std::runtime_error with the cause and the method's name, while a missing value reads as the
 * default, an empty string or null. The handle is closed before another replaces it and on
 * destruction; Detach hands it to the caller instead.
 */
#include "foundation/RegistryEx.h"

#include "foundation/Charset.h"
#include "foundation/StringUtil.h"
#include "win/error.h"
#include "win/sysinfo.h"

#include <climits>
#include <cwchar>
#include <stdexcept>

namespace {

constexpr REGSAM kReadWrite = 0x2001F;  // KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
constexpr REGSAM kView32 = 0x0200;
constexpr REGSAM kView64 = 0x0100;

[[noreturn]] void Throw(const std::string& text) { throw std::runtime_error(text); }

std::string Ansi(const std::wstring& text) { return WideToNarrowStr(text); }

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Leading decimal number as the run-time library's text-to-integer conversion reads it.
DWORD LeadingNumber(const std::wstring& text) {
  // Text without leading digits gives 0 and values are clamped to the int range: "12px" gives 12,
  // "3000000000" gives 2147483647, and "-1" becomes 0xFFFFFFFF.
  long long value = std::wcstoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<DWORD>(static_cast<int>(value));
}

DWORD StringBytes(const std::wstring& text) {
  // The byte count includes the terminator, so "ab" counts three characters; an empty text is
  // stored with no data at all.
  return text.empty() ? 0 : static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
}

}  // namespace

CRegistryEx::CRegistryEx(HKEY root, const std::wstring& keyPath, const std::wstring& valueName)
    : m_root(root) {
  // Key throws if the path cannot be opened, so construction fails with it. An empty path opens
  // nothing and leaves that to a later Key or Attach.
  if (!keyPath.empty()) Key(keyPath);
  m_valueName = valueName;
}

CRegistryEx::~CRegistryEx() { Close(); }

void CRegistryEx::ThrowCode(LONG code, const std::wstring& subject, const char* operation) const {
  Throw(FormatStr("Err:%d,%s,%s", static_cast<int>(code), Ansi(subject).c_str(), operation));
}

CRegistryEx& CRegistryEx::Key(const std::wstring& keyPath) {
  // The old key is closed before the new one is tried, so after a throw the object holds no key.
  Close();
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(m_root, keyPath.c_str(), 0, ViewAccess(kReadWrite, keyPath), &key);
  // Without write access the key is opened for reading only: reads work, and a later write throws.
  // The error reported is that of this second attempt.
  if (rc != ERROR_SUCCESS)
    rc = RegOpenKeyExW(m_root, keyPath.c_str(), 0, ViewAccess(KEY_READ, keyPath), &key);
  if (rc != ERROR_SUCCESS) ThrowCode(rc, keyPath, "CRegistryEx::Key");
  m_key = key;
  return *this;
}

REGSAM CRegistryEx::ViewAccess(REGSAM access, const std::wstring& keyPath) const {
  if (!m_viewFlag) return access;
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  // Separate 32-bit and 64-bit views exist only on 64-bit systems. The native query reports the
  // real processor even to a 32-bit process.
  if (info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_AMD64 &&
      info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_IA64)
    return access;
  // Key names ignore case, so the search runs on a case-converted copy. A path through that node
  // asks for the 32-bit view, other paths for the 64-bit one.
  bool wowPath = ChangeCase(keyPath, true).find(L"wow6432node") != std::wstring::npos;
  return access | (wowPath ? kView32 : kView64);
}

DWORD CRegistryEx::GetDword(DWORD defaultValue) {
  if (!m_key)
    Throw(FormatStr("Err:hKey is null,%s,%s", Ansi(m_valueName).c_str(), "CRegistryEx::GetDword"));
  DWORD value = 0, size = sizeof(value), type = REG_NONE;
  LONG rc = RegQueryValueExW(m_key, m_valueName.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size);
  if (rc == ERROR_FILE_NOT_FOUND) return defaultValue;
  // A longer string is a number written as text; a longer value of any other type can only
  // be reported by its size (reading it as text would just fail on its type).
  if (rc == ERROR_MORE_DATA && IsStringType(type)) {
    std::wstring text = GetSz();
    // An empty string counts as no number, so the default applies; "abc" gives 0.
    return text.empty() ? defaultValue : LeadingNumber(text);
  }
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
    ThrowCode(rc, m_valueName, "CRegistryEx::GetDword");
  // Catches shorter values as well as the longer non-string ones let through above, for which size
  // holds the required size: an 8-byte value reports "8 != 4".
  if (size != sizeof(value))
    Throw(FormatStr("Err:%d != %d,%s,%s", static_cast<int>(size), 4, Ansi(m_valueName).c_str(),
                    "CRegistryEx::GetDword"));
  return value;
}

std::wstring CRegistryEx::GetSz() {
  if (!m_key)
    Throw(FormatStr("Err:hKey is null,%s,%s", Ansi(m_valueName).c_str(), "CRegistryEx::GetSz"));
  DWORD type = REG_NONE, size = 0;
  // Asks for type and size only, so the type is checked before any data is read.
  LONG rc = RegQueryValueExW(m_key, m_valueName.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return std::wstring();
  if (rc != ERROR_SUCCESS) ThrowCode(rc, m_valueName, "CRegistryEx::GetSz");
  if (!IsStringType(type))
    Throw(FormatStr("Err:type not match(%d),%s,%s", static_cast<int>(type),
                    Ansi(m_valueName).c_str(), "CRegistryEx::GetSz"));
  // Stored strings may lack a terminator, so one extra zero character guarantees it, also when
  // size is 0.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = size;
  rc = RegQueryValueExW(m_key, m_valueName.c_str(), nullptr, &type,
                        reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  if (rc != ERROR_SUCCESS) ThrowCode(rc, m_valueName, "CRegistryEx::GetSz");
  // Stops at the first zero character, so a REG_MULTI_SZ value yields only its first string.
  return std::wstring(buffer.c_str());
}

// The object owns the returned bytes, and the next call frees them, even if it then fails. For a
// missing value the result is null and length is not written, so test the pointer first.
const BYTE* CRegistryEx::GetBinary(DWORD* length) {
  FreeBinary();
  if (!m_key)
    Throw(FormatStr("Err:hRegKey is null,%s,%s", Ansi(m_valueName).c_str(),
                    "CRegistryEx::GetBinary"));
  DWORD type = REG_NONE, size = 0;
  LONG rc = RegQueryValueExW(m_key, m_valueName.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return nullptr;
  if (rc != ERROR_SUCCESS) ThrowCode(rc, m_valueName, "CRegistryEx::GetBinary");
  if (type != REG_BINARY)
    Throw(FormatStr("Err:type not match(%d),%s,%s", static_cast<int>(type),
                    Ansi(m_valueName).c_str(), "CRegistryEx::GetBinary"));
  auto buffer = std::make_unique<BYTE[]>(size ? size : 1);  // zeroed
  DWORD bytes = size;
  rc = RegQueryValueExW(m_key, m_valueName.c_str(), nullptr, &type, buffer.get(), &bytes);
  if (rc != ERROR_SUCCESS) ThrowCode(rc, m_valueName, "CRegistryEx::GetBinary");
  // A value that exists but is empty gives a non-null pointer with length 0, which tells it apart
  // from a missing one.
  if (length) *length = size;
  m_binary = std::move(buffer);
  return m_binary.get();
}

LONG CRegistryEx::SetRegData(const void* data, DWORD length, DWORD type) {
  LONG rc = RegSetValueExW(m_key, m_valueName.c_str(), 0, type, static_cast<const BYTE*>(data),
                           length);
  if (rc != ERROR_SUCCESS) ThrowCode(rc, m_valueName, "CRegistryEx::SetRegData");
  return 0;
}

LONG CRegistryEx::SetDword(DWORD value) { return SetRegData(&value, sizeof(value), REG_DWORD); }

LONG CRegistryEx::SetBinary(const void* bytes, DWORD length) {
  return SetRegData(bytes, length, REG_BINARY);
}

LONG CRegistryEx::SetString(const std::wstring& text, DWORD type) {
  return SetRegData(text.c_str(), StringBytes(text), type);
}

// Calls the API directly instead of through SetRegData, so its error text names SetSz.
LONG CRegistryEx::SetSz(const std::wstring& text) {
  LONG rc = RegSetValueExW(m_key, m_valueName.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(text.c_str()), StringBytes(text));
  if (rc != ERROR_SUCCESS) ThrowCode(rc, m_valueName, "CRegistryEx::SetSz");
  return 0;
}

// Reports failure by false instead of throwing, and a value already gone counts as deleted. An
// empty name, which would mean the key's default value, is refused.
bool CRegistryEx::DeleteValue() {
  if (!m_key || m_valueName.empty()) return false;
  LONG rc = RegDeleteValueW(m_key, m_valueName.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

LONG CRegistryEx::DelSubHKey(const std::wstring& subKey) { return DelSubHKey(m_key, subKey); }

LONG CRegistryEx::DelSubHKey(HKEY key, const std::wstring& subKey) {
  if (!key) Throw(FormatStr("Err:hKey ==NULL,%s", "CRegistryEx::DelSubHKey"));
  // Only an empty subkey can be removed this way; one with contents ends in the exception below. A
  // missing subkey does not throw, but its code is returned so the caller can tell. The key handle
  // passed in stays open.
  LONG rc = SHDeleteEmptyKeyW(key, subKey.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    Throw(FormatStr("Err:%d,%s,%s", static_cast<int>(rc), Ansi(subKey).c_str(),
                    "CRegistryEx::DelSubHKey"));
  return rc;
}

LONG CRegistryEx::DelSubHKeyRecurse(const std::wstring& subKey) {
  return DelSubHKeyRecurse(m_key, subKey);
}

LONG CRegistryEx::DelSubHKeyRecurse(HKEY key, const std::wstring& subKey) {
  if (!key) Throw(FormatStr("Err:hKey ==NULL,%s", "CRegistryEx::DelSubHKeyRecurse"));
  // Removes the subkey together with everything beneath it, with the same treatment of a missing
  // one.
  LONG rc = SHDeleteKeyW(key, subKey.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    Throw(FormatStr("Err:%d,%s,%s", static_cast<int>(rc), Ansi(subKey).c_str(),
                    "CRegistryEx::DelSubHKeyRecurse"));
  return rc;
}

// The open key belonged to the old root, so it is closed and Key must be called again before
// values are used.
void CRegistryEx::SetRoot(HKEY root) {
  Close();
  m_root = root;
}

// Takes ownership of key. It must not be the handle already held, which Close would release just
// before it is stored again.
void CRegistryEx::Attach(HKEY key) {
  Close();
  m_key = key;
}

// After this the caller must close the handle, as the destructor no longer will.
HKEY CRegistryEx::Detach() {
  HKEY key = m_key;
  m_key = nullptr;
  return key;
}

void CRegistryEx::Close() {
  if (!m_key) return;
  RegCloseKey(m_key);
  // Clearing the handle makes a repeated Close, including the destructor's, do nothing.
  m_key = nullptr;
}

bool IsWow64() {
  BOOL wow64 = FALSE;
  // The current process's pseudo handle, as GetCurrentProcess gives it.
  HANDLE self = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
  // The flag counts only if the query itself succeeded; a failed query gives false.
  return IsWow64Process(self, &wow64) && wow64;
}
