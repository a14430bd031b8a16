#pragma once
// The program's holder of the services library: loads it once, by absolute path from the
// program's folder, keeps its root for the life of the process and builds the About and
// feedback page addresses.
//
// The services settings (product identifier, request key, service addresses, feedback key)
// are read from the section [program] of "services.ini" in the program's data folder; the
// same file's other sections configure the library itself. None of these values is ever
// written to a log.

#include "svclib/ServicesApi.h"

#include <mutex>
#include <string>

struct ServicesSettings {
  static constexpr const wchar_t* kDefaultFeedbackAppKey = L"Hq2LmWc8ZtRv4NpX6sYb9KdGf3Ju";

  std::wstring productId;
  std::wstring requestKey;
  std::wstring webServiceUrl;      // application web service (web dialog, updater, customer page)
  std::wstring webManagementUrl;
  std::wstring productSiteUrl;
  std::wstring adServiceUrl;
  std::wstring crashReportUrl;
  std::wstring pageServiceUrl;     // About page
  std::wstring feedbackServiceUrl;
  std::wstring customerChatUrl;    // the overseas bar's built-in customer-service chat page
  std::wstring feedbackAppKey { kDefaultFeedbackAppKey };

  // Missing keys keep the defaults above (empty addresses: no page, no request).
  static ServicesSettings Load(const std::wstring& iniPath);
};

class ServicesModule {
 public:
  static constexpr const wchar_t* kSettingsFileName = L"services.ini";
  static constexpr const wchar_t* kAboutPath = L"Index/UserLogin/About?";
  static constexpr const wchar_t* kFeedbackPath = L"QuestionAdvice/questionAdvice?";

  static ServicesModule& Instance();

  // The library's root, loaded on first use; null when the library cannot be loaded.
  IServicesRoot* Root();
  // The service objects; null when there is no root or it offers none.
  IPageService* Pages();
  IServerConfig* Config();
  IProductInfo* Product();
  IUserInfo* User();
  IEventSink* Events();

  // Once per process; later calls are ignored.
  void Start(const std::wstring& internalName, const std::wstring& configPath);

  const ServicesSettings& Settings();

  // Empty when the library answers none.
  std::wstring AboutPageUrl();
  std::wstring FeedbackPageUrl();

  // The parameter texts: members in this order, every value a JSON string.
  static std::wstring AboutParamJson(const std::wstring& userId, const std::wstring& theme);
  static std::wstring FeedbackParamJson(const std::wstring& userId, const std::wstring& theme,
                                        const std::wstring& sessionId);

  // The program's data folder: common application data + internal name + "/".
  static std::wstring DataFolder();
  // Loads the library file of programFolder (absolute, ending with "/") and asks it for its
  // root; null when the file is missing or not the library.
  static IServicesRoot* LoadRoot(const std::wstring& programFolder, const std::wstring& dataFolder);

  // Tests: put a root (not owned) and settings in place of the loaded ones.
  void UseRoot(IServicesRoot* root);
  void UseSettings(const ServicesSettings& settings);
  void ResetForTests();

 private:
  ServicesModule() = default;

  std::mutex m_lock;  // guards every field; the crash thread may reach the root too
  bool m_rootLoaded { false };
  IServicesRoot* m_root { nullptr };
  bool m_settingsLoaded { false };
  ServicesSettings m_settings;
  bool m_started { false };
};
