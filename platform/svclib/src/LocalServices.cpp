/*
 * Answers the service interfaces from a settings file and from facts about the machine, and sends
 * usage events through m_poster. The constructor loads the settings and derives the machine code
 * before any service call can arrive. Text results pass through KeepText, one slot per operation,
 * which gives callers a pointer that outlasts the method. Page addresses are put together by
 * PageUrl, on which the signed form and the customer-service page build. The nested event sink
 * keeps its own lock and reaches back to its owner for settings, user id and poster.
 */
#include "LocalServices.h"

#include "SvcText.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace svc {

namespace {

// A missing file and an empty first line both give an empty text, which callers treat as no value.
// Trailing carriage returns and spaces go, so "abc \r" becomes "abc".
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Uppercase digits are refused too, so a stored id containing "A" is replaced by a new one.
bool IsUserId(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string OsPrettyName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // Skips the 12 characters of "PRETTY_NAME=", then drops the quotes: PRETTY_NAME="X 1" gives X
    // 1.
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "Linux";
}

// The desktop's browser, started without a shell. xdg-open may stay until the browser has
// the page, so it is reaped on a thread of its own instead of blocking the UI thread.
bool OpenInBrowser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns an error number, 0 for success. True therefore means the process was
  // started, not that a page was shown.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  // The pid is captured by value because this function returns before the thread finishes. Without
  // waitpid the ended child would remain a zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

// The event sink: events are posted as form fields to the configured address, only after
// the program prepared the sink and only while the report switch is exactly "1".
class LocalServices::EventSink final : public IEventSink {
 public:
  explicit EventSink(LocalServices& owner) : m_owner(owner) {}

  void SetProductId(const wchar_t* productId) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_productId = ToUtf8(Copy(productId));
  }
  void SetRequestKey(const wchar_t* requestKey) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requestKey = ToUtf8(Copy(requestKey));
  }
  // The first call fixes the session id for the life of the sink; later calls change nothing. With
  // no EventsUrl the poster stays stopped, and Post then counts each event as dropped.
  void Start() override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started) return;
    m_started = true;
    m_sessionId = RandomHex(16);
    std::string url = m_owner.m_settings.Get("library", "EventsUrl");
    if (!url.empty()) m_owner.m_poster.Start(url);
  }
  void SetMode(int32_t mode) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mode = mode;
  }

  void SendEvent(const wchar_t* category, const wchar_t* eventJson) override {
    // Read for each event, before any text is built; an empty switch or "true" counts as off.
    if (m_owner.ServerValue("ReportSwitch") != "1") return;
    std::string body;
    {
      // The prepared fields are copied under the sink's lock, which is released before GetUserId
      // takes the owner's lock and perhaps reads or writes a file.
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_started) return;
      body = "product_id=" + PercentEncode(m_productId) +
             "&request_key=" + PercentEncode(m_requestKey) +
             "&session_id=" + PercentEncode(m_sessionId) +
             "&mode=" + std::to_string(m_mode);
    }
    body += "&category=" + PercentEncode(ToUtf8(Copy(category))) +
            "&data=" + PercentEncode(ToUtf8(Copy(eventJson))) +
            "&uid=" + PercentEncode(ToUtf8(Copy(m_owner.GetUserId()))) +
            "&mcode=" + PercentEncode(m_owner.m_machineCode) +
            "&version=" + PercentEncode(ToUtf8(m_owner.m_version));
    // The result is ignored: a full queue loses the event without telling the caller.
    m_owner.m_poster.Post(std::move(body));
  }

  const wchar_t* GetSessionId() override {
    std::lock_guard<std::mutex> guard(m_lock);
    return KeepText(Slot::SessionId, FromUtf8(m_sessionId));
  }

 private:
  LocalServices& m_owner;
  std::mutex m_lock;  // guards every field below
  std::string m_productId;
  std::string m_requestKey;  // an identifier sent with each event; never written anywhere else
  std::string m_sessionId;
  int32_t m_mode { 0 };
  bool m_started { false };
};

// The sink only stores the reference to this object here, so creating it before the settings are
// loaded does no harm.
LocalServices::LocalServices(const SvcLibraryInfo& info, const std::string& settingsPath)
    : m_internalName(ToUtf8(Copy(info.internalName))),
      m_dataFolder(ToUtf8(Copy(info.dataFolder))),
      m_version(Copy(info.version)),
      m_compactVersion(Copy(info.compactVersion)),
      m_openUrl(OpenInBrowser),
      m_events(std::make_unique<EventSink>(*this)) {
  m_settings.Load(settingsPath);
  // Computed once; GetMachineCode and SendEvent later read it without a lock, so it must not
  // change after construction.
  m_machineCode = MachineCodeOf(ReadFirstLine("/etc/machine-id"), m_internalName);
}

// Defined here, where EventSink is a complete type, as unique_ptr needs to delete it.
LocalServices::~LocalServices() = default;

IEventSink* LocalServices::Events() { return m_events.get(); }

bool LocalServices::Start(const SvcStartInfo* info) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A null info leaves m_started unset, so a later call with a real one can still succeed.
  if (m_started || !info) return false;
  m_started = true;
  return true;
}

void LocalServices::SetMainWindow(void* mainWindow) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_mainWindow = mainWindow;
}

void LocalServices::SetWebManagementUrl(const wchar_t* url, int32_t) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_webManagementUrl = Copy(url);
}

std::string LocalServices::PageUrl(const std::string& paramJson, const std::string& path,
                                   const std::string& baseUrl) {
  if (!IsHttpUrl(baseUrl)) return std::string();
  std::string url = baseUrl;
  if (url.back() != '/') url += '/';
  url += path;
  // Picks the separator before "param=": path "a" gains "?", "a?" gains nothing, and "a?x=1" gains
  // "&".
  if (path.find('?') == std::string::npos) {
    url += '?';
  } else if (url.back() != '?' && url.back() != '&') {
    url += '&';
  }
  return url + "param=" + PercentEncode(paramJson);
}

std::string LocalServices::SignedPageUrl(const std::string& paramJson, const std::string& path,
                                         const std::string& baseUrl, const std::string& appKey) {
  // Without a key the result is empty rather than an unsigned address.
  if (appKey.empty()) return std::string();
  std::string url = PageUrl(paramJson, path, baseUrl);
  if (url.empty()) return url;
  // The signature covers the parameter text before percent-encoding, so whoever checks it must
  // decode param first.
  return url + "&sign=" + HmacSha256Hex(appKey, paramJson);
}

std::string LocalServices::MachineCodeOf(const std::string& machineId,
                                         const std::string& internalName) {
  if (machineId.empty()) return std::string();
  // The machine id is the message and the internal name the key, so programs with different names
  // get different codes on one machine and the raw id is not exposed. The first 32 hex digits are
  // kept and put in capitals, "3fa" becoming "3FA".
  std::string hash = HmacSha256Hex(internalName, machineId).substr(0, 32);
  for (char& c : hash) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return hash;
}

const wchar_t* LocalServices::BuildPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                           const wchar_t* baseUrl) {
  return KeepText(Slot::PageUrl, FromUtf8(PageUrl(ToUtf8(Copy(paramJson)), ToUtf8(Copy(path)),
                                                   ToUtf8(Copy(baseUrl)))));
}

bool LocalServices::OpenServicePage(const wchar_t* productName, const wchar_t* sourceTag,
                                    int32_t, const wchar_t* baseUrl) {
  std::string params = "{\"product\":" + JsonString(ToUtf8(Copy(productName))) +
                       ",\"source\":" + JsonString(ToUtf8(Copy(sourceTag))) +
                       ",\"u_id\":" + JsonString(ToUtf8(Copy(GetUserId()))) + "}";
  // An address that is not http or https makes PageUrl return empty, and then no browser is
  // started.
  std::string url = PageUrl(params, "Index/Service/customer?", ToUtf8(Copy(baseUrl)));
  if (url.empty() || !m_openUrl) return false;
  return m_openUrl(url);
}

const wchar_t* LocalServices::BuildSignedPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                                 const wchar_t* baseUrl, const wchar_t* appKey) {
  return KeepText(Slot::SignedPageUrl,
                  FromUtf8(SignedPageUrl(ToUtf8(Copy(paramJson)), ToUtf8(Copy(path)),
                                         ToUtf8(Copy(baseUrl)), ToUtf8(Copy(appKey)))));
}

const wchar_t* LocalServices::GetSystemInfo() {
  struct utsname names {};
  // If uname fails, "arch" is an empty string and the JSON keeps its shape.
  std::string machine = uname(&names) == 0 ? names.machine : "";
  std::string json = "{\"arch\":" + JsonString(machine) + ",\"os\":" + JsonString(OsPrettyName()) +
                     ",\"version\":" + JsonString(ToUtf8(m_version)) + "}";
  return KeepText(Slot::SystemInfo, FromUtf8(json));
}

const wchar_t* LocalServices::GetServerVersion() {
  return KeepText(Slot::ServerVersion, FromUtf8(ServerValue("ServerVersion")));
}

const wchar_t* LocalServices::GetProductSiteUrl() {
  return KeepText(Slot::ProductSiteUrl, FromUtf8(ServerValue("ProductSiteUrl")));
}

bool LocalServices::IsAdEnabled() { return ServerValue("AdEnabled") == "1"; }

const wchar_t* LocalServices::GetReportSwitch() {
  return KeepText(Slot::ReportSwitch, FromUtf8(ServerValue("ReportSwitch")));
}

const wchar_t* LocalServices::GetValue(const wchar_t* key) {
  // One slot serves every key, so a text returned for "jcurl" must be copied before asking for
  // "kfurl" on the same thread.
  return KeepText(Slot::Value, FromUtf8(ServerValue(ToUtf8(Copy(key)))));
}

const wchar_t* LocalServices::GetLocalVersion() {
  // The form without dots, such as "367"; GetVersionInfo gives "3.6.7".
  return KeepText(Slot::LocalVersion, m_compactVersion);
}

const wchar_t* LocalServices::GetVersionInfo() { return KeepText(Slot::VersionInfo, m_version); }

const wchar_t* LocalServices::GetMachineCode() {
  return KeepText(Slot::MachineCode, FromUtf8(m_machineCode));
}

const wchar_t* LocalServices::GetUserId() {
  // Held while the id is loaded or made, so two threads asking first cannot create different ids.
  // An empty result is not remembered as final: the next call tries again.
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_userId.empty()) m_userId = LoadOrMakeUserId();
  return KeepText(Slot::UserId, FromUtf8(m_userId));
}

std::string LocalServices::LoadOrMakeUserId() {
  const std::string path = m_dataFolder + kUserIdFileName;
  std::string stored = ReadFirstLine(path);
  if (IsUserId(stored)) return stored;

  std::string made = RandomHex(16);
  // No random text means no id, and nothing is written.
  if (made.empty()) return std::string();
  // Written beside and renamed, so a reader never sees half an id; a damaged file is replaced.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  // The process id in the name keeps two running programs from writing the same temporary file;
  // mode 0600 limits it to the user.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return made;  // kept for this run only
  std::string line = made + "\n";
  // A short write counts as failure, so a partial id is not renamed into place.
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // Flushed before the rename, so that after a crash the final name does not point at data that
  // never reached the disk.
  written = ::fsync(fd) == 0 && written;
  ::close(fd);
  // On failure the temporary file is removed and the id is still returned, but the next run will
  // make another.
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
  return made;
}

}  // namespace svc
