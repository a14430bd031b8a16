#pragma once
// Downloads one address into a local file (or into memory when no local path is set).
//
// Before the transfer a body-less probe learns the remote size (-1 when the server gives
// none) and refuses statuses of 400 and above; the free space must hold the missing part.
// The data goes to "<local path>.part", which is renamed over the local path only when the
// download is complete, so a failed attempt never destroys an earlier complete file. With the
// resume switch the transfer continues from the ".part" file's size; a server that ignores
// the range gets a full download. Redirects are followed (at most 5, http and https only).
//
// Stop, Pause and Resume may be called from any thread: they only store requests that the
// transfer's own callbacks carry out. A Stop stays in force until ClearStop (the download
// manager clears it when it gives the object a new task).

#include "net/CCurlHttpBase.h"
#include "net/CCurlHttpFileInterface.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CCurlHttpFile : public CCurlHttpBase {
 public:
  // What the probes of the static helpers use: an empty CA path means the system store.
  struct ProbeOptions {
    std::string caPath;
    std::string proxy;
    uint32_t connectTimeoutMs = 0;
    uint32_t timeoutMs = 0;
  };

  CCurlHttpFile() = default;
  CCurlHttpFile(const std::wstring& localPath, const char* url, const char* caPath,
                uint32_t connectTimeoutMs, uint32_t timeoutMs, bool debug);
  ~CCurlHttpFile() override;

  // Clears the download fields; no library work.
  void Init() override;

  bool Perform() override;

  void Stop() { m_stop.store(1); }
  void ClearStop() { m_stop.store(0); }
  bool IsStopping() const { return m_stop.load() != 0; }

  int64_t GetDownloaded() const { return m_downloaded.load(); }
  void SetDownloaded(int64_t count) { m_downloaded.store(count + m_resumeOffset); }
  int64_t GetTotal() const { return m_total.load(); }

  std::wstring GetLocalPath() const { return m_localPath; }
  void SetLocalPath(const std::wstring& path) { m_localPath = path; }
  // Where the data is written until the download is complete.
  std::wstring GetPartPath() const { return m_localPath.empty() ? m_localPath : m_localPath + L".part"; }
  bool GetResume() const { return m_resume; }
  void SetResume(bool on) { m_resume = on; }
  void SetProgressReceiver(CCurlHttpFileInterface* receiver) { m_receiver = receiver; }
  uint64_t GetUserData() const { return m_userData; }
  void SetUserData(uint64_t data) { m_userData = data; }

  // Asks the running transfer to hold its receiving; false when no transfer runs.
  bool Pause();
  // Lets a paused transfer go on; false when no transfer runs.
  bool Resume();
  // True while the transfer's receiving is held.
  bool IsPaused() const { return m_paused.load() != 0; }

  // Downloaded = total (or the total is unknown); else the error text says so.
  bool downloadChkFinish();
  // Average download speed of the last transfer in bytes per second, as of its last progress
  // report.
  double GetSpeed() const { return m_speed.load(); }

  // Builds the local path from the remote file name in the folder (created when missing),
  // probing with this object's time-outs, proxy and CA path.
  bool SetTarget(const std::string& url, const std::wstring& folder);

  // Remote size: -1 when the server gives no length, 0 for an empty address or a failed probe.
  static int64_t GetRemoteSize(const char* url);
  static int64_t GetRemoteSize(const char* url, const ProbeOptions& options);
  // The file name of a download: the Content-Disposition name, else the address's last path
  // component; always a bare name that cannot leave a folder. False when there is none.
  static bool GetRemoteFileName(const char* url, std::wstring& name);
  static bool GetRemoteFileName(const char* url, std::wstring& name, const ProbeOptions& options);
  // Folder + remote file name; empty when no name was found. An empty folder is the current one.
  static std::wstring BuildLocalPath(const char* url, const std::wstring& folder);
  static std::wstring BuildLocalPath(const char* url, const std::wstring& folder,
                                     const ProbeOptions& options);

  // The file name a Content-Disposition header block names (UTF-8, not yet reduced); empty
  // when none. filename*= (RFC 5987) wins over filename=.
  static std::string ParseContentDispositionName(const std::string& headers);
  // Reduces a remote name to its last component; false for "", "." and "..".
  static bool ReduceToFileName(std::wstring& name);

 protected:
  bool curSetOptPre() override;
  bool AfterPerform(CURLcode code) override;
  void ClearState() override;
  size_t onWrite(const char* data, size_t size, size_t count) override;
  virtual bool localFileInit();
  virtual bool LoadResumeOffset();
  virtual int OnProgress(curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

 private:
  struct ProbeResult {
    bool ok = false;
    CURLcode code = CURLE_OK;
    long status = 0;
    int64_t size = 0;
    std::string headers;  // of the last response
    std::wstring error;
  };
  static ProbeResult Probe(const std::string& url, const ProbeOptions& options, bool wantHeaders,
                           const std::atomic<uint8_t>* stop = nullptr);
  ProbeOptions OwnProbeOptions() const;
  bool SetDownloadOptions();
  bool CheckFirstBlock();
  bool FinishLocalFile();
  void SetFormattedError(const wchar_t* format, const std::wstring& a, const std::wstring& b = {});
  void OnHeaderLine(const char* data, size_t size);

  static int ProgressTrampoline(void* self, curl_off_t dlTotal, curl_off_t dlNow,
                                curl_off_t ulTotal, curl_off_t ulNow);
  static size_t HeaderTrampoline(char* data, size_t size, size_t count, void* self);

  // Written by the transfer thread, read by any (progress receivers, the manager).
  std::atomic<int64_t> m_downloaded{0};
  std::atomic<int64_t> m_total{0};
  // Written by any thread (Stop, the destructor), read by the transfer's progress callback.
  std::atomic<uint8_t> m_stop{0};
  int64_t m_resumeOffset = 0;
  std::wstring m_localPath;
  struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<FILE, FileClose> m_localFile;
  bool m_complete = false;
  bool m_targetComplete = false;  // the final file already holds the whole remote file
  bool m_resume = false;
  // m_pauseWanted is written by any thread; the transfer's callbacks act on it and keep
  // m_paused, since the handle may only be touched from the transfer's own thread.
  std::atomic<uint8_t> m_pauseWanted{0};
  std::atomic<uint8_t> m_paused{0};
  CCurlHttpFileInterface* m_receiver = nullptr;
  uint64_t m_userData = 0;
  std::atomic<double> m_speed{0.0};

  // State of the running transfer.
  int64_t m_received = 0;       // body bytes written in this transfer
  bool m_firstBlockSeen = false;
  long m_status = 0;            // status of the last response head
  int64_t m_rangeStart = -1;    // first position of its Content-Range, -1 without one
};
