#pragma once
// The web-view control (element "wkeWebkit"): one view of the web-view library placed over
// the control's rectangle as a native child of the host window. It reports load results to
// the host (UM_WEBVIEW_LOAD_STATE) and to subscribers (EventWkeNotify), and guards every
// watched load with a 31 s real-time watchdog.
//
// Pages get script bindings and navigate only on the service origins the owner gives; any
// other http/https address a page navigates to opens in the user's browser.

#include <map>
#include <string>
#include <vector>

#include "services/WkeLibrary.h"
#include "soui/SEvents.h"
#include "soui/SWnd.h"

#define UM_WEBVIEW_LOAD_STATE 1158

namespace SOUI {

enum WkeNotifyCode {
  kWkeNotifyNewView = 0,
  kWkeNotifyLoaded = 1,
  kWkeNotifyLoadFailed = 2,
  kWkeNotifyLoadBegin = 3,
  kWkeNotifyLoadEnd = 4,
  kWkeNotifyPainted = 5,
  kWkeNotifyUrlChanged = 6,
  kWkeNotifyTimedOut = 7,
};

// wParam of UM_WEBVIEW_LOAD_STATE.
enum WkeLoadState { kLoadStateLoaded = 0, kLoadStateFailed = -9999, kLoadStateTimedOut = -9998 };

SOUI_EVENT_DEF(EventWkeNotify, 32071414, L"on_wkenotify")
  int nCode = 0;  // WkeNotifyCode
SOUI_EVENT_END()

class SWkeWebkit : public SWindow {
  SOUI_CLASS_NAME(SWkeWebkit, SWindow, L"wkeWebkit")

 public:
  static constexpr UINT kLoadWatchdogMs = 31000;

  SWkeWebkit();
  ~SWkeWebkit() override;

  // The control of a library view, or null.
  static SWkeWebkit* FromWebView(wkeWebView view);

  wkeWebView GetWebView() const { return m_view; }
  void LoadUrl();
  void SetUrl(const SStringW& url);
  SStringW GetUrl() const { return m_url; }
  // The page's content size in control pixels.
  CSize GetContentSize() const;
  float GetScaleFactor() const;
  void PostLoadState(int code);
  void FireWkeNotify(int code);
  void ArmLoadWatchdog();
  // For the rest of the control's life; also forgets a stop it made.
  void DisableLoadWatchdog();
  BOOL IsWatchdogArmed() const { return m_watchdogArmed; }
  void SetCaptionHeight(int pixels);
  void AttachHostHandle();
  void DetachHostHandle();
  // Runs a script in the page (the advertising status call).
  void RunScript(const SStringW& script);
  // Developer tools are never offered.
  int ShowDevTools() { return 0; }

  // Where pages may come from (origins or addresses), and which bound functions they get.
  void SetServiceOrigins(const std::vector<std::wstring>& origins);
  const std::vector<std::wstring>& GetServiceOrigins() const { return m_origins; }
  void SetBindingNames(const std::vector<std::wstring>& names);

  // Tests: the watchdog's time (kLoadWatchdogMs by default), for every control.
  static void SetLoadWatchdogMs(UINT ms);

  UINT OnGetDlgCode() const override { return SC_WANTALLKEYS; }
  CSize GetDesiredSize(int parentWidth, int parentHeight) override;

 protected:
  int OnCreate(LPVOID);
  void OnDestroy();
  void OnPaint(IRenderTarget* rt);
  void OnTimer(char id);
  void OnShowWindow(BOOL show, UINT status);
  void OnSetFocus(SWND old);
  void OnKillFocus(SWND focus);
  void OnRelayout(const CRect& rcWnd) override;
  void OnScaleChanged(int scale) override;

  HRESULT OnAttrUrl(const SStringW& value, BOOL loading);
  HRESULT OnAttrUrlChangeLoad(const SStringW& value, BOOL loading);
  HRESULT OnAttrCorner(const SStringW& value, BOOL loading);
  HRESULT OnAttrCaptionHeight(const SStringW& value, BOOL loading);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_CREATE(OnCreate)
    MSG_WM_DESTROY(OnDestroy)
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_TIMER_EX(OnTimer)
    MSG_WM_SHOWWINDOW(OnShowWindow)
    MSG_WM_SETFOCUS_EX(OnSetFocus)
    MSG_WM_KILLFOCUS_EX(OnKillFocus)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"url", OnAttrUrl)
    ATTR_CUSTOM(L"url_changeLoad", OnAttrUrlChangeLoad)
    ATTR_CUSTOM(L"corner", OnAttrCorner)
    ATTR_CUSTOM(L"caption_height", OnAttrCaptionHeight)
  SOUI_ATTRS_END()

 private:
  static constexpr char kWatchdogTimer = 1;

  // Library callbacks (UI thread).
  static void OnLoadingFinish(wkeWebView view, void* param, const wchar_t* url);
  static void OnLoadUrlFail(wkeWebView view, void* param, const wchar_t* url);
  static wkeWebView OnCreateView(wkeWebView view, void* param, const wchar_t* url);
  static void OnPaintUpdated(wkeWebView view, void* param);
  static int OnLoadUrlBegin(wkeWebView view, void* param, const wchar_t* url);
  static void OnLoadUrlEnd(wkeWebView view, void* param, const wchar_t* url);
  static void OnUrlChanged(wkeWebView view, void* param, const wchar_t* url);
  static int OnNavigation(wkeWebView view, void* param, int type, const wchar_t* url);

  void ReleaseView();
  void HandleFinish(bool succeeded);
  void ReportFailure();
  void Disarm();
  void PlaceView();
  bool IsFileUrl() const;

  wkeWebView m_view = nullptr;
  SStringW m_url;
  bool m_urlChangeLoad { false };
  int m_corner { 0 };
  SLayoutSize m_captionHeight { 40.0f };
  bool m_watchdogEnabled { true };
  bool m_watchdogArmed { false };
  bool m_stoppedByWatchdog { false };
  // One failure report per load, whichever notifications the library sends for it.
  bool m_loadEnded { false };
  std::vector<std::wstring> m_origins;
};

}  // namespace SOUI
