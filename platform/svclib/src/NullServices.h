/*
 * One object without data members plays the root and the five services it hands out, so callers
 * run the same path as with a working implementation. The accessors return the object itself, so
 * no caller needs a null check, and each service call then ends in a constant without looking at
 * its arguments.
 */
#pragma once
// The services of a machine without the local settings file: every text empty, every switch
// off, every event dropped, nothing leaves the machine. All callers work with it.

#include "svclib/ServicesApi.h"

namespace svc {

class NullServices final : public IServicesRoot,
                           public IPageService,
                           public IServerConfig,
                           public IProductInfo,
                           public IUserInfo,
                           public IEventSink {
 public:
  // False tells the caller that nothing was started. The info pointer is not read, so null is
  // accepted.
  bool Start(const SvcStartInfo*) override { return false; }
  void SetMainWindow(void*) override {}
  void SetWebManagementUrl(const wchar_t*, int32_t) override {}
  // Each accessor converts this to the matching base, so the object has to outlive the pointers it
  // gives out.
  IPageService* Pages() override { return this; }
  IServerConfig* Config() override { return this; }
  IProductInfo* Product() override { return this; }
  IUserInfo* User() override { return this; }
  IEventSink* Events() override { return this; }

  // String literals live for the whole run, so this pointer never expires.
  const wchar_t* BuildPageUrl(const wchar_t*, const wchar_t*, const wchar_t*) override { return L""; }
  bool OpenServicePage(const wchar_t*, const wchar_t*, int32_t, const wchar_t*) override { return false; }
  const wchar_t* BuildSignedPageUrl(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override {
    return L"";
  }
  const wchar_t* GetSystemInfo() override { return L""; }

  const wchar_t* GetServerVersion() override { return L""; }
  const wchar_t* GetProductSiteUrl() override { return L""; }
  bool IsAdEnabled() override { return false; }
  const wchar_t* GetReportSwitch() override { return L""; }
  const wchar_t* GetValue(const wchar_t*) override { return L""; }

  const wchar_t* GetLocalVersion() override { return L""; }
  const wchar_t* GetVersionInfo() override { return L""; }
  const wchar_t* GetMachineCode() override { return L""; }

  const wchar_t* GetUserId() override { return L""; }

  void SetProductId(const wchar_t*) override {}
  void SetRequestKey(const wchar_t*) override {}
  // The event sink's Start, a separate overload from the root's Start, which takes the start info.
  void Start() override {}
  void SetMode(int32_t) override {}
  void SendEvent(const wchar_t*, const wchar_t*) override {}
  const wchar_t* GetSessionId() override { return L""; }
};

}  // namespace svc
