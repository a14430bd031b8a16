#include "uiext/CLoadFile.h"

#include <cwctype>

#include "foundation/Charset.h"
#include "net/CCurlHttpQuery.h"
#include "win/message.h"
#include "win/window.h"

namespace {

constexpr wchar_t kFilePrefix[] = L"file:///";
constexpr size_t kFilePrefixLength = 8;

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix, size_t length) {
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

}  // namespace

CLoadFile::CLoadFile(HWND host, std::wstring address, std::shared_ptr<CASyncBitmap> holder, SOUI::SWND owner,
                     const Settings& settings)
    : m_host(host), m_address(std::move(address)), m_holder(std::move(holder)), m_owner(owner), m_settings(settings) {}

bool CLoadFile::Stop() {
  m_stop.store(true);
  return true;
}

std::wstring CLoadFile::FilePathOfAddress(const std::wstring& address, bool* isFileAddress) {
  const bool isFile = StartsWithNoCase(address, kFilePrefix, kFilePrefixLength);
  if (isFileAddress) *isFileAddress = isFile;
  if (!isFile) return std::wstring();
  std::wstring path = address;
  for (size_t at = path.find(kFilePrefix); at != std::wstring::npos; at = path.find(kFilePrefix, at))
    path.erase(at, kFilePrefixLength);
  if (path.empty() || path[0] != L'/') path.insert(path.begin(), L'/');
  return path;
}

bool CLoadFile::Run() {
  // With the default 3 attempts, a web address whose requests keep failing is requested six times,
  // twice per attempt.
  for (int32_t attempt = 0; attempt < m_settings.attempts && !m_stop.load(); ++attempt) {
    // A disabled holder (the address was cleared) wants no picture: nothing to retry for.
    if (!m_holder->IsEnabled()) return false;
    if (LoadOnce()) return true;
  }
  return false;
}

bool CLoadFile::LoadOnce() {
  bool isFile = false;
  const std::wstring path = FilePathOfAddress(m_address, &isFile);
  bool ok = false;
  if (isFile) ok = m_holder->LoadFromFile(path.c_str());
  else ok = Download() || (!m_stop.load() && Download());
  if (ok && !m_stop.load() && IsWindow(m_host)) PostMessageW(m_host, UM_IMAGE_LOADED, 0, static_cast<LPARAM>(m_owner));
  return ok;
}

bool CLoadFile::Download() {
  if (m_address.empty()) return false;
  CCurlHttpQuery query(WideToUtf8Str(m_address).c_str(), "", m_settings.connectMs, m_settings.receiveMs, false);
  query.SetAbortFlag(&m_stop);
  if (!query.PerformSync() || m_stop.load()) return false;
  if (!m_holder->LoadFromMemory(query.GetResponse(), query.GetResponseSize()) || m_stop.load()) return false;
  m_holder->MarkLoaded();
  return true;
}
