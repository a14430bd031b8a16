#pragma once
// The bridge between the advertising library's manager and the bottom bar's advertising view:
// it offers the page the function "adClick", whose three texts go to the manager, and turns
// each status of the manager into the page call adStatus('<status>'), posted to the UI
// thread and run in the view there. The manager may report from any thread; nothing ever
// waits for the UI thread.

#include "adv/AdvApi.h"
#include "conversion/CMgrMainThreadTask.h"
#include "services/CBLLAdvertiseMgrLoader.h"
#include "win/windows.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBLLAdvertiseUI;

// The advertising view as the bridge needs it (the lead wires it to the web view).
class IAdScriptView {
 public:
  using Handler = std::function<void(const std::vector<std::wstring>& arguments)>;
  virtual ~IAdScriptView() = default;
  // Runs a script in the page. UI thread.
  virtual void RunScript(const std::wstring& script) = 0;
  // Makes a page function that hands its first argCount arguments, as texts, to handler.
  virtual void BindFunction(const char* name, int argCount, Handler handler) = 0;
};

// The owner's hook (the bottom bar): called before every click reaches the manager.
class IBLLAdvertiseUI {
 public:
  virtual bool BeforeAdClick(CBLLAdvertiseUI* bridge) = 0;

 protected:
  ~IBLLAdvertiseUI() = default;
};

class CBLLAdvertiseUI : public IBLLAdvertiseMgrInterface {
 public:
  CBLLAdvertiseUI();                                    // the program folder's library
  explicit CBLLAdvertiseUI(const std::wstring& folder);  // absolute (tests)
  ~CBLLAdvertiseUI() override;
  CBLLAdvertiseUI(const CBLLAdvertiseUI&) = delete;
  CBLLAdvertiseUI& operator=(const CBLLAdvertiseUI&) = delete;

  void OnAdStatus(const wchar_t* status) override;
  bool BindJs(void* window) override;

  // Gets the manager and registers as its observer (the constructor does it).
  void Init();
  // False without the library: the bar then shows no advertising view.
  bool HasAdvertising() const { return m_mgr != nullptr; }
  IAdvertiseMgr* GetAdvertiseMgr() const { return m_mgr; }

  IAdScriptView* GetAdView() const;
  void SetAdView(IAdScriptView* view);
  void SetTargetWindow(HWND window);
  void SetOwner(IBLLAdvertiseUI* owner);

  // The page's "adClick": the owner's hook, then the manager unless the first text is empty.
  void OnAdClick(const std::vector<std::wstring>& arguments);

  // adStatus('<status>') with the status escaped for a single-quoted script string.
  static std::wstring AdStatusScript(const std::wstring& status);

 private:
  void ClearWiring();
  void RunOnUiThread(const std::wstring& script);

  mutable std::mutex m_lock;  // view, target window and owner: statuses come from any thread
  IAdScriptView* m_view = nullptr;
  HWND m_target = nullptr;
  IBLLAdvertiseUI* m_owner = nullptr;
  IAdvertiseMgr* m_mgr = nullptr;
  CBLLAdvertiseMgrLoader m_loader;
  // The scripts posted to the UI thread's dispatcher; made and destroyed on the UI thread.
  CMgrMainThreadTask m_uiCalls;
};
