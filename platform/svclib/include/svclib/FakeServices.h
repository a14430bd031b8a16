#pragma once
// A services root for tests: it records every call with its arguments, in order, and answers
// what the test set. Unset texts are empty and switches off, as in the null services.
// Thread-safe, so a worker (the crash report's thread) may call it too.

#include "svclib/ServicesApi.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace svcfake {

struct Call {
  std::string op;                  // "Pages.BuildPageUrl", "Events.SendEvent", ...
  std::vector<std::wstring> args;  // texts as passed (null as empty), numbers in decimal

  bool operator==(const Call& other) const { return op == other.op && args == other.args; }
};

class FakeServices final : public IServicesRoot,
                           public IPageService,
                           public IServerConfig,
                           public IProductInfo,
                           public IUserInfo,
                           public IEventSink {
 public:
  // Answers by operation name without the interface ("BuildPageUrl", "GetUserId", ...);
  // GetValue answers per key ("GetValue:ForceUpdate").
  void SetAnswer(const std::string& op, const std::wstring& text);
  void SetAdEnabled(bool enabled);
  void SetOpenServicePageResult(bool opened);
  // Whether the root offers its service objects (false: every accessor answers null).
  void SetOffersServices(bool offers);

  std::vector<Call> Calls() const;
  // The calls of one operation ("Events.SendEvent"), in order.
  std::vector<Call> CallsOf(const std::string& op) const;
  void ClearCalls();

  bool Start(const SvcStartInfo* info) override;
  void SetMainWindow(void* mainWindow) override;
  void SetWebManagementUrl(const wchar_t* url, int32_t flags) override;
  IPageService* Pages() override;
  IServerConfig* Config() override;
  IProductInfo* Product() override;
  IUserInfo* User() override;
  IEventSink* Events() override;

  const wchar_t* BuildPageUrl(const wchar_t* paramJson, const wchar_t* path,
                              const wchar_t* baseUrl) override;
  bool OpenServicePage(const wchar_t* productName, const wchar_t* sourceTag, int32_t reserved,
                       const wchar_t* baseUrl) override;
  const wchar_t* BuildSignedPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                    const wchar_t* baseUrl, const wchar_t* appKey) override;
  const wchar_t* GetSystemInfo() override;

  const wchar_t* GetServerVersion() override;
  const wchar_t* GetProductSiteUrl() override;
  bool IsAdEnabled() override;
  const wchar_t* GetReportSwitch() override;
  const wchar_t* GetValue(const wchar_t* key) override;

  const wchar_t* GetLocalVersion() override;
  const wchar_t* GetVersionInfo() override;
  const wchar_t* GetMachineCode() override;

  const wchar_t* GetUserId() override;

  void SetProductId(const wchar_t* productId) override;
  void SetRequestKey(const wchar_t* requestKey) override;
  void Start() override;
  void SetMode(int32_t mode) override;
  void SendEvent(const wchar_t* category, const wchar_t* eventJson) override;
  const wchar_t* GetSessionId() override;

 private:
  void Record(const std::string& op, std::vector<std::wstring> args);
  const wchar_t* Answer(const std::string& op, std::vector<std::wstring> args,
                        const std::string& answerKey);
  template <class T>
  T* Offered(T* self, const char* op);

  mutable std::mutex m_lock;  // guards everything below
  std::vector<Call> m_calls;
  std::map<std::string, std::wstring> m_answers;
  // Each answer stays valid until the same answer is asked again, as the library promises.
  std::map<std::string, std::wstring> m_handedOut;
  bool m_adEnabled { false };
  bool m_openResult { false };
  bool m_offersServices { true };
};

}  // namespace svcfake
