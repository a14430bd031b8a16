#pragma once
// The program's HTTP client: one request object over one libcurl easy handle.
//
// A request runs as a fixed pipeline of virtual steps on the calling thread: Prepare (clear
// the last result, make the handle, default headers), curSetOptPre (the common options),
// SetRequestOptions (the method), SetExtraOptions, the transfer, AfterPerform. The body
// arrives in memory. Failures give false plus the error text of CUniteBase and the library's
// code. Any HTTP status is a completed request here; the file download judges the status.
//
// Every request resets the handle and sets every option it uses again, so nothing of an
// earlier request (time-outs, CA file, proxy, headers, method) carries over. TLS peer and host
// verification is always on; an empty CA path means the system trust store. Only http and
// https addresses are requested.

#include "foundation/UniteBase.h"

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Copies a text into a text buffer, growing it to the text's length + 1.
void SetUniteText(UniteTextBuf& buffer, const wchar_t* text);

class CCurlHttpBase : public CUniteBase {
 public:
  CCurlHttpBase();
  CCurlHttpBase(const char* url, const char* caPath, uint32_t connectTimeoutMs,
                uint32_t timeoutMs, bool debug);
  ~CCurlHttpBase() override;
  CCurlHttpBase(const CCurlHttpBase&) = delete;
  CCurlHttpBase& operator=(const CCurlHttpBase&) = delete;

  // One-time library initialisation, then handle, list, time-outs, debug switch, flags and
  // last code cleared.
  void Init() override;

  // Clears the last result, makes the handle, adds the default headers.
  virtual bool Prepare();
  // Perform with the sync flag raised for its duration.
  virtual bool PerformSync();
  // Runs one request. On an object that is already performing it fails at once with an
  // error text and leaves the running request alone.
  virtual bool Perform();
  // keep false: frees the header list and the handle.
  virtual bool Cleanup(bool keep);

  // Header lines sent with every later request of this object. AddHeader before the first
  // request replaces the default pair ("Connection: keep-alive", "Cache-Control: no-cache").
  virtual bool FreeHeaders();
  virtual bool AddHeader(const char* line);

  // Connect and total time-outs in milliseconds; 0 = the library's default (connect) and no
  // limit (total).
  uint32_t GetConnectTimeout() const { return m_connectTimeout; }
  void SetConnectTimeout(uint32_t ms) { m_connectTimeout = ms; }
  uint32_t GetTimeout() const { return m_timeout; }
  void SetTimeout(uint32_t ms) { m_timeout = ms; }

  const std::string& GetUrl() const { return m_url; }
  void SetUrl(const std::string& url) { m_url = url; }
  const std::string& GetOverrideUrl() const { return m_overrideUrl; }
  void SetOverrideUrl(const std::string& url) { m_overrideUrl = url; }
  // The override address when set, else the address.
  const std::string& GetRequestUrl() const { return m_overrideUrl.empty() ? m_url : m_overrideUrl; }

  // A CA bundle file; empty = the system trust store.
  const std::string& GetCaPath() const { return m_caPath; }
  void SetCaPath(const std::string& path) { m_caPath = path; }
  // Verbose trace to the debugger output; never with request or response bodies.
  bool GetDebug() const { return m_debug; }
  void SetDebug(bool on) { m_debug = on; }
  // Proxy specification; empty = the library's default (the proxy variables).
  const std::string& GetProxy() const { return m_proxy; }
  void SetProxy(const std::string& proxy) { m_proxy = proxy; }

  // The body of the last request (NUL-terminated bytes).
  const char* GetResponse() const { return m_response.c_str(); }
  size_t GetResponseSize() const { return m_response.size(); }
  std::string& CopyResponse(std::string& out) const { return out = m_response; }
  void ReleaseResponse() { std::string().swap(m_response); }

  // A flag owned by the caller (null: none): once it is true, the running request stops at the
  // library's next progress call and fails (CURLE_ABORTED_BY_CALLBACK). The object that owns
  // the request sets it from another thread to end a transfer without waiting for its
  // time-outs. The file download keeps its own stop instead.
  void SetAbortFlag(const std::atomic<bool>* flag) { m_abort = flag; }

  bool IsDone() const { return m_done; }
  // In use: performing, or held by a caller through the sync flag.
  bool IsBusy() const { return m_sync.load() != 0 || m_busy.load() != 0; }
  void SetSync(bool on) { m_sync.store(on ? 1 : 0); }

  int32_t GetLastCode() const { return m_lastCode; }
  void SetLastCode(int32_t code) { m_lastCode = code; }

  // Replaces the error text (safe against a concurrent second Perform writing its refusal).
  void SetErrorText(const std::wstring& text);

  // The library's text for a result code, widened.
  static std::wstring LibraryText(CURLcode code);

  // One trace line as the debug trace writes it (without the line end); empty for the
  // info types that carry bodies, which are never traced.
  static std::wstring DebugTraceLine(int type, const char* data, size_t size);
  // Writes a trace line and "\r\n" to the debugger output.
  static void WriteDebugTrace(int type, const std::wstring& text);

 protected:
  virtual bool curSetOptPre();
  virtual bool SetRequestOptions();
  virtual bool SetExtraOptions();
  virtual bool AfterPerform(CURLcode code);
  virtual void ClearState();
  virtual bool initCurl();
  virtual bool AddDefaultHeaders();
  virtual int OnDebug(CURL* handle, curl_infotype type, const char* data, size_t size);
  virtual size_t onWrite(const char* data, size_t size, size_t count);

  // Sets one option; a refusal becomes the last code and the library's text, and false.
  template <typename T>
  bool SetOpt(CURLoption option, T value) {
    CURLcode code = curl_easy_setopt(m_curl, option, value);
    if (code == CURLE_OK) return true;
    FailWithCode(code, false);
    return false;
  }
  // Records a library failure: last code, and the error text becomes the library's text for
  // the code, after the text already set when keepPrevious is true.
  void FailWithCode(CURLcode code, bool keepPrevious);
  std::wstring CurrentErrorText() const;

  // Claims the busy flag for one request; false when another request holds it.
  bool ClaimBusy();
  void ReleaseBusy() { m_busy.store(0); }
  void RefuseBusy(const wchar_t* where);

  static size_t WriteTrampoline(char* data, size_t size, size_t count, void* self);
  static int DebugTrampoline(CURL* handle, curl_infotype type, char* data, size_t size, void* self);
  static int AbortTrampoline(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  CURL* m_curl = nullptr;
  curl_slist* m_headers = nullptr;
  uint32_t m_connectTimeout = 0;
  uint32_t m_timeout = 0;
  bool m_debug = false;
  std::string m_url;
  std::string m_overrideUrl;
  std::string m_caPath;
  std::string m_response;
  std::string m_proxy;
  // Written by the performing thread, read by others through IsBusy.
  std::atomic<uint8_t> m_busy{0};
  bool m_done = false;
  std::atomic<uint8_t> m_sync{0};
  int32_t m_lastCode = 0;
  const std::atomic<bool>* m_abort = nullptr;  // the caller's; read by the performing thread

 private:
  // Serialises writes of the error text buffer: the refusal of a second Perform may come from
  // another thread while the running request sets its own text.
  mutable std::mutex m_textLock;
};
