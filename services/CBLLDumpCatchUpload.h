#pragma once
// The crash observer. The crash-catch library hands it the report an earlier run left behind,
// at this run's start-up and outside any signal handler; it posts that report once to the
// crash-report address and keeps the server's reply (or the failure) for the message dialog,
// which shows it once the toolkit runs.
//
// A report is sent only while the services' report switch is exactly "1" and only to an https
// address; it holds what the library wrote (signal, back-trace, module list and the fields
// set at start-up), never memory contents.

#include "catchhelper/CatchApi.h"
#include "services/ServiceMessage.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class CBLLDumpCatchUpload : public CDumpCatchObserverBase {
 public:
  static constexpr uint32_t kConnectTimeoutMs = 5000;
  static constexpr uint32_t kTimeoutMs = 15000;

  CBLLDumpCatchUpload() = default;

  // 1 after the report reached the server (the library then removes it); 0 when it was not
  // sent (switch off, no https address, failure, or a report already sent in this run).
  int32_t OnCrash(CatchExceptionPointers* pointers, const char* dumpText) override;
  virtual ~CBLLDumpCatchUpload();
  // The fields used when the services library offers no product or user object.
  virtual void SetInfo(const char* versionInfo, const char* userId, const char* machineCode);

  // Tests: the CA file for the https request (empty: the system's).
  void SetCaPath(const std::string& caPath) { m_caPath = caPath; }

  // The reply (title "提示") or the failure (title "错误") of this run's upload, once.
  std::optional<ServiceMessage> TakeMessage();

  // The exception line, as the server expects it.
  static std::string FormatExceptionLine(const CatchExceptionRecord& record, const std::string& sysName);
  // The form body: fields in key order, percent-encoded.
  std::string BuildBody() const;

 private:
  std::mutex m_lock;
  int32_t m_reportCount = 0;
  std::map<std::string, std::string> m_fields;
  std::string m_caPath;
  std::optional<ServiceMessage> m_message;
};

// The entry point's call, first thing: loads the library, gives it the report folder (the
// log folder, absolute; it and its parent are created when missing) and the fields every
// report carries, and registers the observer (which may send a report left by the last
// run). Both objects live until the process ends. False without crash catching.
bool InitCrashCatching(const std::wstring& reportFolder);
// Once the toolkit runs: shows the reply of a report sent at this start in the message
// dialog (plain text). False when there is nothing to show.
bool ShowCrashReportMessage(HWND owner);
// The process's one observer, the one InitCrashCatching registers (made on first use, so
// that its request settings can be given before it is registered).
CBLLDumpCatchUpload* CrashObserver();
