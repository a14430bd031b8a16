#pragma once
// The services library's interface: page addresses, server-published settings, product
// information, the user identifier and the usage-event sink.
//
// The program loads the library by absolute path from its own folder and asks its one export
// for the root object, which the library owns together with its five service objects for the
// life of the process. Texts are null-terminated wide strings owned by the library: a
// returned text stays valid until the next call of the same operation on the same thread, so
// callers copy it at once. A null text counts as empty. Objects are never deleted by callers.

#include <cstdint>

#define SVC_LIBRARY_NAME L"QpxServices.dll"
#define SVC_ROOT_EXPORT "QpxServicesRoot"
#define SVC_API_VERSION 1u

// Given when the root is first asked for.
struct SvcLibraryInfo {
  uint32_t apiVersion;             // SVC_API_VERSION
  const wchar_t* internalName;     // the program's internal name
  const wchar_t* dataFolder;       // the program's data folder, ending with "/"
  const wchar_t* version;          // the program's version, "3.6.7"
  const wchar_t* compactVersion;   // the same without dots, "367"
};

// Given once per process, when the program starts the library.
struct SvcStartInfo {
  const wchar_t* internalName;
  const wchar_t* configPath;        // the installer's configuration file
  const wchar_t* productId;
  const wchar_t* requestKey;
  const wchar_t* webServiceUrl;
  const wchar_t* webManagementUrl;
  const wchar_t* productSiteUrl;
};

class IPageService {
 public:
  // The address of a page: base address, relative path (ending in "?") and the parameter
  // text. Empty when no page can be built (no base address).
  virtual const wchar_t* BuildPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                      const wchar_t* baseUrl) = 0;
  // Opens the customer-service page in the desktop's browser; false when nothing opened.
  virtual bool OpenServicePage(const wchar_t* productName, const wchar_t* sourceTag,
                               int32_t reserved, const wchar_t* baseUrl) = 0;
  // As BuildPageUrl, signed with the application key (the key never appears in the address).
  virtual const wchar_t* BuildSignedPageUrl(const wchar_t* paramJson, const wchar_t* path,
                                            const wchar_t* baseUrl, const wchar_t* appKey) = 0;
  // A JSON text about the system, handed unchanged to pages.
  virtual const wchar_t* GetSystemInfo() = 0;

 protected:
  ~IPageService() = default;
};

class IServerConfig {
 public:
  virtual const wchar_t* GetServerVersion() = 0;
  virtual const wchar_t* GetProductSiteUrl() = 0;
  virtual bool IsAdEnabled() = 0;
  // Usage events are sent only while this is exactly "1".
  virtual const wchar_t* GetReportSwitch() = 0;
  // "ForceUpdate", "jcurl", "kfurl", ...; empty when unset.
  virtual const wchar_t* GetValue(const wchar_t* key) = 0;

 protected:
  ~IServerConfig() = default;
};

class IProductInfo {
 public:
  virtual const wchar_t* GetLocalVersion() = 0;
  virtual const wchar_t* GetVersionInfo() = 0;
  virtual const wchar_t* GetMachineCode() = 0;

 protected:
  ~IProductInfo() = default;
};

class IUserInfo {
 public:
  virtual const wchar_t* GetUserId() = 0;

 protected:
  ~IUserInfo() = default;
};

class IEventSink {
 public:
  // Prepared in this order before events are sent.
  virtual void SetProductId(const wchar_t* productId) = 0;
  virtual void SetRequestKey(const wchar_t* requestKey) = 0;
  virtual void Start() = 0;
  virtual void SetMode(int32_t mode) = 0;
  // Returns at once; the library delivers, or drops the event.
  virtual void SendEvent(const wchar_t* category, const wchar_t* eventJson) = 0;
  virtual const wchar_t* GetSessionId() = 0;

 protected:
  ~IEventSink() = default;
};

class IServicesRoot {
 public:
  // Once per process; later calls are ignored (false).
  virtual bool Start(const SvcStartInfo* info) = 0;
  virtual void SetMainWindow(void* mainWindow) = 0;
  virtual void SetWebManagementUrl(const wchar_t* url, int32_t flags) = 0;
  // Null when the library offers no such service.
  virtual IPageService* Pages() = 0;
  virtual IServerConfig* Config() = 0;
  virtual IProductInfo* Product() = 0;
  virtual IUserInfo* User() = 0;
  virtual IEventSink* Events() = 0;

 protected:
  ~IServicesRoot() = default;
};

// The export: the root, created on the first call (later calls return the same root and
// ignore info). Null for an info of another API version.
extern "C" typedef IServicesRoot* (*SvcRootFunction)(const SvcLibraryInfo* info);
