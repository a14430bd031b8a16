#pragma once
// The advertising library "adv" (adv.so in the program folder), shared between the library
// and the program. Texts are wide and null-terminated; the callee copies what it keeps.

// The program's side, called by the manager (status) and by the program (binding).
class IBLLAdvertiseMgrInterface {
 public:
  // An advertising status for the advertising page; may come from any thread.
  virtual void OnAdStatus(const wchar_t* status) = 0;
  virtual ~IBLLAdvertiseMgrInterface() = default;
  // Binds the page's script functions; the window is not used.
  virtual bool BindJs(void* window) = 0;
};

class IAdvertiseMgr {
 public:
  // The advertisement's three click values as the page passes them.
  virtual void AdClick(const wchar_t* value0, const wchar_t* value1, const wchar_t* value2) = 0;
  virtual void RegisterObserver(IBLLAdvertiseMgrInterface* observer) = 0;
  virtual bool SetUserId(const wchar_t* userId) = 0;
  // The advertising page named by the services settings; empty or not http(s): no ads.
  virtual void SetAdPage(const wchar_t* url) = 0;

 protected:
  ~IAdvertiseMgr() = default;
};

extern "C" {
using GetAdvertiseMgrFn = IAdvertiseMgr* (*)();
using ReleaseAdvertiseMgrFn = void (*)();
IAdvertiseMgr* getBLLAdvertiseMgrDLL();
IAdvertiseMgr* getBLLAdvertiseMgrDLL2();
void releaseBLLAdvertiseMgrDLL();
void releaseBLLAdvertiseMgrDLL2();
}
