// The advertising manager. Without an advertising page (the services settings name none) it
// shows nothing: no status is reported and clicks are dropped. With one, it tells the page
// where it is and opens clicked http(s) addresses in the user's browser.
#include "adv/AdvApi.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#define QPX_EXPORT extern "C" __attribute__((visibility("default")))

extern char** environ;

namespace {

bool IsWebAddress(const std::wstring& url) {
  return (url.rfind(L"https://", 0) == 0 && url.size() > 8) || (url.rfind(L"http://", 0) == 0 && url.size() > 7);
}

// A well-formed address is printable ASCII (anything else is percent-encoded); an address
// with other characters is not opened.
bool ToAsciiAddress(const std::wstring& url, std::string& out) {
  out.clear();
  for (wchar_t c : url) {
    if (c <= 0x20 || c >= 0x7F) return false;
    out += static_cast<char>(c);
  }
  return true;
}

// The JSON string of a text (quotes included).
std::wstring JsonString(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += L'\\';
      out += c;
    } else if (c < 0x20) {
      static const wchar_t* hex = L"0123456789abcdef";
      out += L"\\u00";
      out += hex[(c >> 4) & 0xF];
      out += hex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + L"\"";
}

// xdg-open with an argument vector, reaped on its own thread.
void OpenInBrowser(const std::wstring& url) {
  std::string address;
  if (!ToAsciiAddress(url, address)) return;
  char* argv[] = {const_cast<char*>("xdg-open"), address.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

class AdvertiseMgr final : public IAdvertiseMgr {
 public:
  void AdClick(const wchar_t* value0, const wchar_t*, const wchar_t*) override {
    std::wstring url = value0 ? value0 : L"";
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_page.empty()) return;
    }
    if (IsWebAddress(url)) OpenInBrowser(url);
  }

  void RegisterObserver(IBLLAdvertiseMgrInterface* observer) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_observer = observer;
    }
    ReportPage();
  }

  bool SetUserId(const wchar_t* userId) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_userId = userId ? userId : L"";
    return !m_page.empty();
  }

  void SetAdPage(const wchar_t* url) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      std::wstring page = url ? url : L"";
      m_page = IsWebAddress(page) ? page : std::wstring();
    }
    ReportPage();
  }

  void Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_observer = nullptr;
  }

 private:
  void ReportPage() {
    IBLLAdvertiseMgrInterface* observer = nullptr;
    std::wstring status;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (!m_observer || m_page.empty()) return;
      observer = m_observer;
      status = L"{\"state\":\"ready\",\"page\":" + JsonString(m_page) + L"}";
    }
    observer->OnAdStatus(status.c_str());
  }

  std::mutex m_lock;
  IBLLAdvertiseMgrInterface* m_observer = nullptr;
  std::wstring m_page;
  std::wstring m_userId;
};

AdvertiseMgr g_mgr;

}  // namespace

QPX_EXPORT IAdvertiseMgr* getBLLAdvertiseMgrDLL() { return &g_mgr; }
QPX_EXPORT IAdvertiseMgr* getBLLAdvertiseMgrDLL2() { return &g_mgr; }
QPX_EXPORT void releaseBLLAdvertiseMgrDLL() { g_mgr.Release(); }
QPX_EXPORT void releaseBLLAdvertiseMgrDLL2() { g_mgr.Release(); }
