// A fake advertising library for the bridge tests: records every call in order and lets the
// test report a status. Built a second time without one export (QPX_FAKE_ADV_MISSING_EXPORT).
#include "adv/AdvApi.h"

#include <mutex>
#include <string>
#include <vector>

// C linkage keeps the exported names unmangled, and default visibility keeps them exported when
// the build hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::vector<std::wstring> g_calls;
IBLLAdvertiseMgrInterface* g_observer = nullptr;

// Takes g_lock itself, and std::mutex is not recursive, so a caller must record before it takes
// the lock, as RegisterObserver does.
void Record(std::wstring call) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.push_back(std::move(call));
}

class FakeMgr final : public IAdvertiseMgr {
 public:
  void AdClick(const wchar_t* a, const wchar_t* b, const wchar_t* c) override {
    Record(std::wstring(L"AdClick:") + a + L"|" + b + L"|" + c);
  }
  void RegisterObserver(IBLLAdvertiseMgrInterface* observer) override {
    Record(L"RegisterObserver");
    std::lock_guard<std::mutex> lock(g_lock);
    g_observer = observer;
  }
  bool SetUserId(const wchar_t* userId) override {
    // A null id is logged as an empty one, since a std::wstring cannot be built from null.
    Record(std::wstring(L"SetUserId:") + (userId ? userId : L""));
    return true;
  }
  void SetAdPage(const wchar_t* url) override { Record(std::wstring(L"SetAdPage:") + (url ? url : L"")); }
};

FakeMgr g_mgr;

}  // namespace

// Both getters hand out the same static object, so calls through either land in one log and no
// caller may delete it.
FAKE_EXPORT IAdvertiseMgr* getBLLAdvertiseMgrDLL() { return &g_mgr; }
FAKE_EXPORT IAdvertiseMgr* getBLLAdvertiseMgrDLL2() { return &g_mgr; }
FAKE_EXPORT void releaseBLLAdvertiseMgrDLL() {
  Record(L"release");
  std::lock_guard<std::mutex> lock(g_lock);
  g_observer = nullptr;
}
#ifndef QPX_FAKE_ADV_MISSING_EXPORT
// Unlike the first release, this one leaves the observer registered.
FAKE_EXPORT void releaseBLLAdvertiseMgrDLL2() { Record(L"release2"); }
#endif

// Test control.
FAKE_EXPORT void fakeAdvCalls(std::vector<std::wstring>* out) {
  std::lock_guard<std::mutex> lock(g_lock);
  *out = g_calls;
}
// Empties the log only; a registered observer stays.
FAKE_EXPORT void fakeAdvClear() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.clear();
}
// The pointer is copied under the lock and called after it is let go, so an observer that calls
// back into the manager does not deadlock.
FAKE_EXPORT void fakeAdvReport(const wchar_t* status) {
  IBLLAdvertiseMgrInterface* observer = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    observer = g_observer;
  }
  if (observer) observer->OnAdStatus(status);
}
