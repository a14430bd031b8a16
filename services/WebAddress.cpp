#include "services/WebAddress.h"

#include <algorithm>
#include <cwctype>

#include "services/ServicesModule.h"
#include "win/windows.h"

namespace {

std::function<bool(const std::wstring&)>& Opener() {
  static std::function<bool(const std::wstring&)> opener;
  return opener;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

std::wstring WebOriginOf(const std::wstring& url) {
  const size_t colon = url.find(L"://");
  if (colon == std::wstring::npos) return {};
  const std::wstring scheme = Lower(url.substr(0, colon));
  if (scheme != L"http" && scheme != L"https") return {};
  const size_t start = colon + 3;
  const size_t end = url.find_first_of(L"/?#", start);
  std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  const size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) authority.erase(0, at + 1);
  std::wstring host = authority;
  std::wstring port;
  const size_t bracket = authority.rfind(L']');
  const size_t portColon = authority.rfind(L':');
  // Colons inside brackets belong to an IPv6 host: "[::1]" has no port, "[::1]:8080" has 8080.
  if (portColon != std::wstring::npos && (bracket == std::wstring::npos || portColon > bracket)) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
  }
  if (host.empty()) return {};
  if (!std::all_of(port.begin(), port.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    return {};
  if (port.empty()) port = scheme == L"https" ? L"443" : L"80";
  while (port.size() > 1 && port.front() == L'0') port.erase(0, 1);
  return scheme + L"://" + Lower(host) + L":" + port;
}

bool IsHttpAddress(const std::wstring& url) {
  // No blanks or control characters anywhere: the browser gets one address, nothing else.
  if (std::any_of(url.begin(), url.end(), [](wchar_t c) { return c <= 0x20 || c == 0x7F; })) return false;
  return !WebOriginOf(url).empty();
}

std::vector<std::wstring> ServiceOrigins(const ServicesSettings& s) {
  std::vector<std::wstring> origins;
  for (const std::wstring* url : { &s.webServiceUrl, &s.webManagementUrl, &s.productSiteUrl,
                                   &s.adServiceUrl, &s.pageServiceUrl, &s.feedbackServiceUrl }) {
    const std::wstring origin = WebOriginOf(*url);
    // Unset addresses have no origin and are skipped.
    if (!origin.empty() && std::find(origins.begin(), origins.end(), origin) == origins.end())
      origins.push_back(origin);
  }
  return origins;
}

bool IsServiceOrigin(const std::vector<std::wstring>& origins, const std::wstring& url) {
  const std::wstring origin = WebOriginOf(url);
  return !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
}

bool OpenWebAddress(const std::wstring& url, HWND parent) {
  // Checked before the replacement opener too, so tests see the same refusals as the browser path.
  if (!IsHttpAddress(url)) return false;
  if (Opener()) return Opener()(url);
  const HINSTANCE result = ShellExecuteW(parent, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success by a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void SetWebAddressOpener(std::function<bool(const std::wstring&)> opener) {
  Opener() = std::move(opener);
}
