#include "services/ServicesModule.h"

#include "foundation/Charset.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemFolders.h"
#include "services/CqJsonCpp.h"
#include "services/ProductVersion.h"
#include "uiext/ThemeStyle.h"
#include "win/module.h"
#include "win/profile.h"

#include <vector>

namespace {

std::wstring ReadSetting(const std::wstring& iniPath, const wchar_t* key,
                         const std::wstring& fallback) {
  // Zero-filled, so the result is an empty string even if nothing is written. The room includes
  // the terminator: a value longer than 4095 characters is cut.
  std::vector<wchar_t> buffer(4096);
  GetPrivateProfileStringW(L"program", key, fallback.c_str(), buffer.data(),
                           static_cast<DWORD>(buffer.size()), iniPath.c_str());
  return buffer.data();
}

// A JSON string literal, written by the JSON writer every other JSON text of the services goes
// through: quote, backslash and control characters escaped, the rest as is.
std::wstring JsonQuoted(const std::wstring& text) {
  return Utf8ToUtf16(WriteCompactJsonUtf8(Json::Value(Utf16ToUtf8(text))));
}

}  // namespace

ServicesSettings ServicesSettings::Load(const std::wstring& iniPath) {
  ServicesSettings s;
  s.productId = ReadSetting(iniPath, L"ProductId", s.productId);
  s.requestKey = ReadSetting(iniPath, L"RequestKey", s.requestKey);
  s.webServiceUrl = ReadSetting(iniPath, L"WebServiceUrl", s.webServiceUrl);
  s.webManagementUrl = ReadSetting(iniPath, L"WebManagementUrl", s.webManagementUrl);
  s.productSiteUrl = ReadSetting(iniPath, L"ProductSiteUrl", s.productSiteUrl);
  s.adServiceUrl = ReadSetting(iniPath, L"AdServiceUrl", s.adServiceUrl);
  s.crashReportUrl = ReadSetting(iniPath, L"CrashReportUrl", s.crashReportUrl);
  s.pageServiceUrl = ReadSetting(iniPath, L"PageServiceUrl", s.pageServiceUrl);
  s.feedbackServiceUrl = ReadSetting(iniPath, L"FeedbackServiceUrl", s.feedbackServiceUrl);
  s.feedbackAppKey = ReadSetting(iniPath, L"FeedbackAppKey", s.feedbackAppKey);
  s.customerChatUrl = ReadSetting(iniPath, L"CustomerChatUrl", s.customerChatUrl);
  return s;
}

ServicesModule& ServicesModule::Instance() {
  static ServicesModule module;
  return module;
}

std::wstring ServicesModule::DataFolder() {
  // No separator is put between the two parts, so the first must already end with one.
  return CSysSpecialFolder::GetCommonAppDataFolder() + kProductInternalName + L"/";
}

IServicesRoot* ServicesModule::LoadRoot(const std::wstring& programFolder,
                                        const std::wstring& dataFolder) {
  // Only the program's own folder: a bare name would let a search path pick the library.
  if (programFolder.empty() || programFolder.front() != L'/') return nullptr;
  std::wstring path = programFolder;
  // Either form of the folder works: "/opt/app" and "/opt/app/" give the same path.
  if (path.back() != L'/') path += L'/';
  path += SVC_LIBRARY_NAME;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return nullptr;
  // The library stays loaded: its root lives as long as the process.
  auto getRoot = reinterpret_cast<SvcRootFunction>(GetProcAddress(module, SVC_ROOT_EXPORT));
  if (!getRoot) return nullptr;
  // Root() passes a temporary as dataFolder and info is a local, so these pointers hold only until
  // the call below returns.
  SvcLibraryInfo info{SVC_API_VERSION, kProductInternalName, dataFolder.c_str(), kProductVersion,
                      kProductVersionCompact};
  return getRoot(&info);
}

IServicesRoot* ServicesModule::Root() {
  // Held during the whole load, so threads racing for the first use wait and then get the same
  // root. The library's root function therefore must not call back into this object.
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_rootLoaded) {
    // Set before the attempt, so a failed load is not repeated: later calls answer null until
    // UseRoot or ResetForTests changes the state.
    m_rootLoaded = true;
    std::wstring programFolder;
    if (GetModuleDir(programFolder)) m_root = LoadRoot(programFolder, DataFolder());
  }
  return m_root;
}

IPageService* ServicesModule::Pages() {
  IServicesRoot* root = Root();
  return root ? root->Pages() : nullptr;
}

IServerConfig* ServicesModule::Config() {
  IServicesRoot* root = Root();
  return root ? root->Config() : nullptr;
}

IProductInfo* ServicesModule::Product() {
  IServicesRoot* root = Root();
  return root ? root->Product() : nullptr;
}

IUserInfo* ServicesModule::User() {
  IServicesRoot* root = Root();
  return root ? root->User() : nullptr;
}

IEventSink* ServicesModule::Events() {
  IServicesRoot* root = Root();
  return root ? root->Events() : nullptr;
}

const ServicesSettings& ServicesModule::Settings() {
  // The lock covers the loading, not the caller's later reads through the returned reference.
  // UseSettings and ResetForTests overwrite the same object, so they must not run while another
  // thread is reading it.
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_settingsLoaded) {
    m_settingsLoaded = true;
    m_settings = ServicesSettings::Load(DataFolder() + kSettingsFileName);
  }
  return m_settings;
}

void ServicesModule::Start(const std::wstring& internalName, const std::wstring& configPath) {
  // Settings() and Root() lock m_lock themselves, so both are called before the block below takes
  // it. The local copy also keeps the strings behind info alive during root->Start.
  const ServicesSettings settings = Settings();
  IServicesRoot* root = Root();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started) return;
    // Set even when there is no root, so the first call counts and a later one does not try again.
    // The lock is released before root->Start, which leaves the library free to call back into
    // this object.
    m_started = true;
  }
  if (!root) return;
  SvcStartInfo info{internalName.c_str(),
                    configPath.c_str(),
                    settings.productId.c_str(),
                    settings.requestKey.c_str(),
                    settings.webServiceUrl.c_str(),
                    settings.webManagementUrl.c_str(),
                    settings.productSiteUrl.c_str()};
  root->Start(&info);
}

std::wstring ServicesModule::AboutParamJson(const std::wstring& userId, const std::wstring& theme) {
  // User "7" with theme "dark" gives {"u_id":"7","theme":"dark","dev":"soui"}.
  return L"{\"u_id\":" + JsonQuoted(userId) + L",\"theme\":" + JsonQuoted(theme) +
         L",\"dev\":\"soui\"}";
}

std::wstring ServicesModule::FeedbackParamJson(const std::wstring& userId,
                                               const std::wstring& theme,
                                               const std::wstring& sessionId) {
  return L"{\"u_id\":" + JsonQuoted(userId) + L",\"theme\":" + JsonQuoted(theme) +
         L",\"dev\":\"soui\",\"session_id\":" + JsonQuoted(sessionId) + L"}";
}

std::wstring ServicesModule::AboutPageUrl() {
  const std::wstring theme = SOUI::GetUiThemeName().ToStdString();
  IUserInfo* user = User();
  const std::wstring userId = user ? CopyText(user->GetUserId()) : std::wstring();
  const std::wstring params = AboutParamJson(userId, theme);
  IPageService* pages = Pages();
  if (!pages) return std::wstring();
  const std::wstring base = Settings().pageServiceUrl;
  return CopyText(pages->BuildPageUrl(params.c_str(), kAboutPath, base.c_str()));
}

std::wstring ServicesModule::FeedbackPageUrl() {
  const std::wstring theme = SOUI::GetUiThemeName().ToStdString();
  IUserInfo* user = User();
  const std::wstring userId = user ? CopyText(user->GetUserId()) : std::wstring();
  IEventSink* events = Events();
  std::wstring session = events ? CopyText(events->GetSessionId()) : std::wstring();
  if (session.empty()) session = L"isNothing";
  const std::wstring params = FeedbackParamJson(userId, theme, session);
  IPageService* pages = Pages();
  if (!pages) return std::wstring();
  const ServicesSettings& settings = Settings();
  return CopyText(pages->BuildSignedPageUrl(params.c_str(), kFeedbackPath,
                                        settings.feedbackServiceUrl.c_str(),
                                        settings.feedbackAppKey.c_str()));
}

void ServicesModule::UseRoot(IServicesRoot* root) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Marks the root as loaded even when it is null, so a test can play a missing library without
  // any load attempt.
  m_rootLoaded = true;
  m_root = root;
}

void ServicesModule::UseSettings(const ServicesSettings& settings) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_settingsLoaded = true;
  m_settings = settings;
}

void ServicesModule::ResetForTests() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Clears the flags along with the values, so the next use loads again. A library loaded earlier
  // is not unloaded.
  m_rootLoaded = false;
  m_root = nullptr;
  m_settingsLoaded = false;
  m_settings = ServicesSettings();
  m_started = false;
}
