#pragma once
// One picture load of a downloading image view, run by the control's one-worker pool: a
// "file:///" address is read from disk, any other goes through the program's HTTP client,
// with a second try through the same client when the first fails (the Windows build's second
// way, WinINet, does not exist here). Up to "attempts" tries, none once stopped or once the
// holder is disabled. On success the control's host window is told by a posted
// UM_IMAGE_LOADED (wParam 0, lParam the control's SWND: the receiver finds the control by
// name or id, never through the message).
//
// Stop sets the flag the HTTP request watches, so a running transfer ends within about
// 100 ms instead of at its time-outs.

#include <atomic>
#include <memory>
#include <string>

#include "conversion/ITask.h"
#include "soui/SwndContainer.h"
#include "uiext/CASyncBitmap.h"

#define UM_IMAGE_LOADED (WM_USER + 10001)

class CLoadFile : public ITask {
 public:
  struct Settings {
    uint32_t connectMs = 3000;
    uint32_t sendMs = 3000;
    uint32_t receiveMs = 3000;
    int32_t attempts = 3;
  };

  CLoadFile(HWND host, std::wstring address, std::shared_ptr<CASyncBitmap> holder, SOUI::SWND owner,
            const Settings& settings);
  ~CLoadFile() override = default;

  bool Run() override;
  bool Stop() override;
  bool StopWithCode(int32_t) override { return true; }
  // One attempt.
  virtual bool LoadOnce();

  bool IsStopped() const { return m_stop.load(); }
  // The path a "file:///" address names, or empty when it is no such address. Every exact
  // "file:///" is removed (the test for the prefix ignores case, the removal does not); the
  // rest is rooted at "/", as a file address's path is.
  static std::wstring FilePathOfAddress(const std::wstring& address, bool* isFileAddress);

 protected:
  bool DownloadByHttpClient();
  // The second way of an attempt: the same client once more, taking the holder's own decode.
  bool DownloadSecondTry();

 private:
  HWND m_host;
  std::wstring m_address;
  std::atomic<bool> m_stop { false };  // set by Stop on any thread, read by the worker and curl
  std::shared_ptr<CASyncBitmap> m_holder;
  SOUI::SWND m_owner;
  Settings m_settings;
};
