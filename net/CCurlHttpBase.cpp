/*
 * Runs HTTP requests over one libcurl easy handle that is kept between requests. Perform claims
 * the busy flag, goes through Prepare, the option steps, the transfer and AfterPerform, and gives
 * up at the first option step that fails. During the transfer libcurl calls the static
 * trampolines, which cast their pointer back to the object and reach the virtual onWrite and
 * OnDebug. A failure ends up in the last code and the error text, which has its own lock because a
 * refused second call may write it from another thread.
 */
#include "net/CCurlHttpBase.h"

#include "net/CCurlHttpGlobal.h"

#include "foundation/Charset.h"
#include "foundation/StringUtil.h"
#include "foundation/UrlCoding.h"
#include "win/debug.h"
#include "win/time.h"

#include <cwchar>

namespace {

// Releases the busy flag on every way out of a request.
class BusyRelease {
 public:
  // Construct it only after ClaimBusy succeeded; otherwise the destructor would clear the flag of
  // another thread's running request.
  explicit BusyRelease(std::atomic<uint8_t>& flag) : m_flag(flag) {}
  ~BusyRelease() { m_flag.store(0); }
  BusyRelease(const BusyRelease&) = delete;
  BusyRelease& operator=(const BusyRelease&) = delete;

 private:
  std::atomic<uint8_t>& m_flag;
};

}  // namespace

CCurlHttpBase::CCurlHttpBase() { CCurlHttpBase::Init(); }

CCurlHttpBase::CCurlHttpBase(const char* url, const char* caPath, uint32_t connectTimeoutMs,
                             uint32_t timeoutMs, bool debug) {
  CCurlHttpBase::Init();
  // A null pointer becomes an empty text, because assigning null to a std::string is undefined.
  m_url = url ? url : "";
  m_caPath = caPath ? caPath : "";
  m_connectTimeout = connectTimeoutMs;
  m_timeout = timeoutMs;
  m_debug = debug;
}

CCurlHttpBase::~CCurlHttpBase() {
  if (m_headers) curl_slist_free_all(m_headers);
  if (m_curl) curl_easy_cleanup(m_curl);
}

// Must not run during a request, since it frees the handle and clears the busy flag. Addresses, CA
// path, proxy, response and abort flag keep their values.
void CCurlHttpBase::Init() {
  CCurlHttpGlobal::GlobalInit();
  // Init on a used object must not leak its handle and list.
  Cleanup(false);
  m_connectTimeout = 0;
  m_timeout = 0;
  m_debug = false;
  m_busy.store(0);
  m_done = false;
  m_sync.store(0);
  m_lastCode = 0;
}

// Clearing comes first, so that an error text set by initCurl survives.
bool CCurlHttpBase::Prepare() {
  ClearState();
  return initCurl() && AddDefaultHeaders();
}

bool CCurlHttpBase::PerformSync() {
  m_sync.store(1);
  bool ok = Perform();
  m_sync.store(0);
  return ok;
}

// The exchange from 0 to 1 is a single atomic step, so two threads cannot both win.
bool CCurlHttpBase::ClaimBusy() {
  uint8_t idle = 0;
  return m_busy.compare_exchange_strong(idle, 1);
}

void CCurlHttpBase::RefuseBusy(const wchar_t* where) {
  // The running request's result must not be mistaken for this call's.
  SetErrorText(FormatWStr(L"Error:请求正在执行中,%s", where));
}

bool CCurlHttpBase::Perform() {
  if (!ClaimBusy()) {
    RefuseBusy(L"CCurlHttpBase::Perform");
    return false;
  }
  BusyRelease release(m_busy);
  if (!Prepare() || !curSetOptPre() || !SetRequestOptions() || !SetExtraOptions()) return false;

  CURLcode code = curl_easy_perform(m_curl);
  // Runs after a failed transfer too, so that an override can close its resources and set a text,
  // which FailWithCode then keeps in front of the library's.
  bool after = AfterPerform(code);
  if (code != CURLE_OK) {
    FailWithCode(code, true);
    return false;
  }
  if (!after) return false;
  m_done = true;
  return true;
}

bool CCurlHttpBase::Cleanup(bool keep) {
  if (keep) return true;
  FreeHeaders();
  if (m_curl) {
    curl_easy_cleanup(m_curl);
    m_curl = nullptr;
  }
  return true;
}

bool CCurlHttpBase::curSetOptPre() {
  // A reused handle keeps every option of its last request; start from the defaults.
  curl_easy_reset(m_curl);
  // Null leaves libcurl to the proxy variables, while an empty string would switch proxies off.
  if (!SetOpt(CURLOPT_PROXY, m_proxy.empty() ? nullptr : m_proxy.c_str())) return false;
  if (m_debug) {
    if (!SetOpt(CURLOPT_VERBOSE, 1L) || !SetOpt(CURLOPT_DEBUGFUNCTION, &DebugTrampoline) ||
        !SetOpt(CURLOPT_DEBUGDATA, this))
      return false;
  } else {
    if (!SetOpt(CURLOPT_VERBOSE, 0L) ||
        !SetOpt(CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(nullptr)) ||
        !SetOpt(CURLOPT_DEBUGDATA, static_cast<void*>(nullptr)))
      return false;
  }
  // A local string is enough, because libcurl copies string options.
  std::string url = UrlNormalize(GetRequestUrl());
  if (!SetOpt(CURLOPT_URL, url.c_str())) return false;
  // Addresses come from servers and settings: an HTTP client never reads file:// or other schemes.
  if (!SetOpt(CURLOPT_PROTOCOLS_STR, "http,https")) return false;
  if (!SetOpt(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr))) return false;
  // The trampoline must cast back to the type passed here, CCurlHttpBase.
  if (!SetOpt(CURLOPT_WRITEFUNCTION, &WriteTrampoline) || !SetOpt(CURLOPT_WRITEDATA, this))
    return false;
  if (!SetOpt(CURLOPT_SSL_VERIFYPEER, 1L) || !SetOpt(CURLOPT_SSL_VERIFYHOST, 2L)) return false;
  if (!m_caPath.empty() && !SetOpt(CURLOPT_CAINFO, m_caPath.c_str())) return false;
  // Without it libcurl may use signals for name look-up time-outs, which does not work with
  // several threads.
  if (!SetOpt(CURLOPT_NOSIGNAL, 1L)) return false;
  // 0 is the library's own default for both, so setting them always changes nothing for 0.
  if (!SetOpt(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout))) return false;
  if (!SetOpt(CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout))) return false;
  // libcurl calls the progress function only while CURLOPT_NOPROGRESS is 0.
  if (m_abort && (!SetOpt(CURLOPT_XFERINFOFUNCTION, &AbortTrampoline) || !SetOpt(CURLOPT_XFERINFODATA, this) ||
                  !SetOpt(CURLOPT_NOPROGRESS, 0L)))
    return false;
  // libcurl keeps the pointer and does not copy the list, so the headers must stay allocated until
  // the transfer has ended.
  return SetOpt(CURLOPT_HTTPHEADER, m_headers);
}

// With nothing set here the request is a GET, libcurl's default after the reset.
bool CCurlHttpBase::SetRequestOptions() { return true; }

bool CCurlHttpBase::SetExtraOptions() { return true; }

bool CCurlHttpBase::AfterPerform(CURLcode) { return true; }

bool CCurlHttpBase::FreeHeaders() {
  if (m_headers) curl_slist_free_all(m_headers);
  m_headers = nullptr;
  return true;
}

bool CCurlHttpBase::AddHeader(const char* line) {
  if (!line) return m_headers != nullptr;
  // On failure curl_slist_append returns null and leaves the old list intact, so m_headers is
  // replaced only on success.
  curl_slist* list = curl_slist_append(m_headers, line);
  if (list) m_headers = list;
  return list != nullptr;
}

void CCurlHttpBase::ClearState() {
  // The busy flag is not touched: it belongs to the request that is running this step.
  {
    std::lock_guard<std::mutex> lock(m_textLock);
    ClearErrText();
  }
  std::string().swap(m_response);
  m_done = false;
  m_lastCode = 0;
}

bool CCurlHttpBase::initCurl() {
  // The kept handle lets a later request reuse open connections.
  if (m_curl) return true;
  m_curl = curl_easy_init();
  if (m_curl) return true;
  SetErrorText(L"Error:无法初始化curl,CCurlHttpBase::initCurl");
  return false;
}

bool CCurlHttpBase::AddDefaultHeaders() {
  // A list from an earlier request or from the caller stays as it is; appending again would send
  // the pair twice.
  if (m_headers) return true;
  AddHeader("Connection: keep-alive");
  AddHeader("Cache-Control: no-cache");
  return true;
}

namespace {

std::wstring StampedTraceLine(int type, const std::wstring& text) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // For 09:07:02 and 45 ms the time part reads "09-07-02.045".
  std::wstring line = FormatWStr(L"%.4d%.2d%.2d %.2d-%.2d-%.2d.%.3d", t.wYear, t.wMonth, t.wDay,
                                 t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  line += L" ";
  // The text comes from the library or the server: an argument, never a format.
  line += FormatWStr(L"Type:%d,%s", type, text.c_str());
  return line;
}

void OutputTraceLine(const std::wstring& line) {
  CDebugStr scope;
  OutputDebugStringW(line.c_str());
  OutputDebugStringW(L"\r\n");
}

}  // namespace

std::wstring CCurlHttpBase::DebugTraceLine(int type, const char* data, size_t size) {
  std::wstring text;
  switch (type) {
    case CURLINFO_TEXT:
    case CURLINFO_HEADER_IN:
    case CURLINFO_HEADER_OUT:
      // The block is not terminated: exactly size bytes.
      if (data) NarrowToWide(std::string(data, size), text);
      break;
    default:
      // Bodies (and TLS records) may carry user data: only their size is traced.
      text = FormatWStr(L"<%zu bytes>", size);
      break;
  }
  return StampedTraceLine(type, text);
}

void CCurlHttpBase::WriteDebugTrace(int type, const std::wstring& text) {
  OutputTraceLine(StampedTraceLine(type, text));
}

int CCurlHttpBase::OnDebug(CURL*, curl_infotype type, const char* data, size_t size) {
  OutputTraceLine(DebugTraceLine(type, data, size));
  return 0;
}

size_t CCurlHttpBase::onWrite(const char* data, size_t size, size_t count) {
  // A return other than the byte count ends the transfer with CURLE_WRITE_ERROR.
  if (!data || size == 0 || count == 0) return static_cast<size_t>(-1);
  m_response.append(data, size * count);
  return size * count;
}

size_t CCurlHttpBase::WriteTrampoline(char* data, size_t size, size_t count, void* self) {
  return static_cast<CCurlHttpBase*>(self)->onWrite(data, size, count);
}

int CCurlHttpBase::DebugTrampoline(CURL* handle, curl_infotype type, char* data, size_t size,
                                   void* self) {
  return static_cast<CCurlHttpBase*>(self)->OnDebug(handle, type, data, size);
}

int CCurlHttpBase::AbortTrampoline(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* flag = static_cast<CCurlHttpBase*>(self)->m_abort;
  return flag && flag->load() ? 1 : 0;
}

std::wstring CCurlHttpBase::LibraryText(CURLcode code) {
  std::wstring text;
  NarrowToWide(curl_easy_strerror(code), text);
  return text;
}

void CCurlHttpBase::FailWithCode(CURLcode code, bool keepPrevious) {
  m_lastCode = code;
  // CurrentErrorText has released the lock before SetErrorText takes it; holding it across both
  // would deadlock, as std::mutex is not recursive.
  std::wstring text = keepPrevious ? CurrentErrorText() : std::wstring();
  if (!text.empty()) text += L"\r\n";
  text += LibraryText(code);
  SetErrorText(text);
}

std::wstring CCurlHttpBase::CurrentErrorText() const {
  std::lock_guard<std::mutex> lock(m_textLock);
  const wchar_t* text = GetErrText();
  return text ? text : L"";
}

void CCurlHttpBase::SetErrorText(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(m_textLock);
  SetUniteText(m_errText, text.c_str());
}

void SetUniteText(UniteTextBuf& buffer, const wchar_t* text) {
  if (!text) text = L"";
  const size_t length = std::wcslen(text);
  // "abc" needs 4 characters: 3 copied and the terminator at index 3.
  buffer.Reserve(static_cast<uint32_t>(length + 1));
  std::wmemcpy(buffer.text, text, length);
  buffer.text[length] = L'\0';
}
