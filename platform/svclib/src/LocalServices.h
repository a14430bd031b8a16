#pragma once
// The local services: server-published values and the events address come from the settings
// file in the program's data folder (nothing is built in: a value that is not set is empty,
// and without an events address no event leaves the machine). Product information comes from
// the program's version, the machine code is a keyed hash of the machine id, the user
// identifier is random, made once and kept in the data folder.

#include "EventPoster.h"
#include "SvcSettings.h"
#include "svclib/ServicesApi.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace svc {

inline constexpr const char* kSettingsFileName = "services.ini";
inline constexpr const char* kUserIdFileName = "services-user.id";

class LocalServices final : public IServicesRoot,
                            public IPageService,
                            public IServerConfig,
                            public IProductInfo,
                            public IUserInfo {
 public:
  using UrlOpener = std::function<bool(const std::string& url)>;

  // dataFolder ends with "/"; the settings are read from settingsPath once.
  LocalServices(const SvcLibraryInfo& info, const std::string& settingsPath);
  ~LocalServices();

  // Tests replace the desktop's browser.
  void SetUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
  EventPoster& Poster() { return m_poster; }

  bool Start(const SvcStartInfo* info) override;
  void SetMainWindow(void* mainWindow) override;
  void SetWebManagementUrl(const wchar_t* url, int32_t flags) override;
  IPageService* Pages() override { return this; }
  IServerConfig* Config() override { return this; }
  IProductInfo* Product() override { return this; }
  IUserInfo* User() override { return this; }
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

  // Address rules, also used by the tests: base + "/" (unless present) + path + "param=" and
  // the percent-encoded UTF-8 parameter text; empty for a base that is not http or https.
  static std::string PageUrl(const std::string& paramJson, const std::string& path,
                             const std::string& baseUrl);
  // As PageUrl, with "&sign=" and the HMAC-SHA256 (hex) of the parameter text under the key;
  // empty without a key.
  static std::string SignedPageUrl(const std::string& paramJson, const std::string& path,
                                   const std::string& baseUrl, const std::string& appKey);
  // A hash of the machine id under the internal name: stable, and not the id itself.
  static std::string MachineCodeOf(const std::string& machineId, const std::string& internalName);

 private:
  class EventSink;

  std::string ServerValue(const std::string& key) const { return m_settings.Get("server", key); }
  std::string LoadOrMakeUserId();

  const std::string m_internalName;
  const std::string m_dataFolder;
  const std::wstring m_version;
  const std::wstring m_compactVersion;
  SvcSettings m_settings;  // read once, then only read
  std::string m_machineCode;
  UrlOpener m_openUrl;

  std::mutex m_lock;  // guards m_started, m_userId, m_mainWindow, m_webManagementUrl
  bool m_started { false };
  std::string m_userId;
  void* m_mainWindow { nullptr };
  std::wstring m_webManagementUrl;

  EventPoster m_poster;
  std::unique_ptr<EventSink> m_events;
};

}  // namespace svc
