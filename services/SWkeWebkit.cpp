/*
 * Places one web-view library view over the control and turns the library's callbacks into host
 * messages and control events. OnCreate makes the view, registers it with its callbacks and starts
 * the load; the load then ends through HandleFinish, OnLoadUrlFail or the watchdog in OnTimer.
 * These paths share m_loadEnded and m_stoppedByWatchdog, so that one failed load is not reported
 * twice. Without a view the library calls are skipped, while settings such as the address wait for
 * OnCreate.
 */
#include "services/SWkeWebkit.h"

#include "services/WebAddress.h"
#include "services/ServicesModule.h"
#include "win/windows.h"

namespace SOUI {

namespace {

std::map<wkeWebView, SWkeWebkit*>& WebViewControlMap() {
  static std::map<wkeWebView, SWkeWebkit*> map;
  return map;
}

// One value for all controls, read when a watchdog is armed; a timer already running keeps its
// time.
UINT& WatchdogMs() {
  static UINT ms = SWkeWebkit::kLoadWatchdogMs;
  return ms;
}

std::wstring JoinLines(const std::vector<std::wstring>& items) {
  std::wstring text;
  for (const std::wstring& item : items) {
    if (!text.empty()) text += L'\n';
    text += item;
  }
  return text;
}

SWkeWebkit* Self(void* param) { return static_cast<SWkeWebkit*>(param); }

}  // namespace

SWkeWebkit::SWkeWebkit() {
  m_evtSet.addEvent(EventWkeNotify::EventID, EventWkeNotify::EventName());
}

SWkeWebkit::~SWkeWebkit() {
  // A control released without its destroy message still gives its view back.
  ReleaseView();
}

// Leaves the map first, so FromWebView no longer finds this control while the library tears the
// view down. Clearing m_view makes the destructor's call after OnDestroy do nothing.
void SWkeWebkit::ReleaseView() {
  if (!m_view) return;
  const WkeApi& wke = Wke();
  WebViewControlMap().erase(m_view);
  if (wke.bound) {
    wke.wkeSetHandle(m_view, nullptr);
    wke.wkeDestroyWebView(m_view);
  }
  m_view = nullptr;
}

SWkeWebkit* SWkeWebkit::FromWebView(wkeWebView view) {
  auto it = WebViewControlMap().find(view);
  return it == WebViewControlMap().end() ? nullptr : it->second;
}

void SWkeWebkit::SetLoadWatchdogMs(UINT ms) { WatchdogMs() = ms ? ms : kLoadWatchdogMs; }

// Returns 1 and leaves m_view null when the library is not bound or gives no view. Callbacks,
// storage paths and view settings are in place before LoadUrl, which loads the address already
// stored by the url attribute.
int SWkeWebkit::OnCreate(LPVOID) {
  const WkeApi& wke = Wke();
  if (!wke.bound) return 1;
  m_view = wke.wkeCreateWebView();
  if (!m_view) return 1;
  wke.wkeSetTransparent(m_view, 1);
  WebViewControlMap()[m_view] = this;
  wke.wkeSetNavigationToNewWindowEnable(m_view, 0);
  wke.wkeOnLoadUrlFail(m_view, &SWkeWebkit::OnLoadUrlFail, this);
  wke.wkeOnLoadingFinish(m_view, &SWkeWebkit::OnLoadingFinish, this);
  wke.wkeOnCreateView(m_view, &SWkeWebkit::OnCreateView, this);
  wke.wkeOnPaintUpdated(m_view, &SWkeWebkit::OnPaintUpdated, this);
  wke.wkeOnLoadUrlBegin(m_view, &SWkeWebkit::OnLoadUrlBegin, this);
  wke.wkeOnLoadUrlEnd(m_view, &SWkeWebkit::OnLoadUrlEnd, this);
  wke.wkeOnURLChanged(m_view, &SWkeWebkit::OnUrlChanged, this);
  wke.wkeOnNavigation(m_view, &SWkeWebkit::OnNavigation, this);

  // Cookies and local storage of every view: "cookie.dat" in the program's data folder.
  const std::wstring jar = ServicesModule::DataFolder() + L"cookie.dat";
  wke.wkeSetCookieJarFullPath(m_view, jar.c_str());
  wke.wkeSetLocalStorageFullPath(m_view, jar.c_str());

  // The style's background, from the toolkit's byte order (red low) to 0xAARRGGBB.
  const COLORREF bg = m_style.GetBkColor(0);
  wkeViewSettings settings { 0, 0 };
  if (bg != CR_INVALID) {
    // The toolkit colour 0xFF332211 has red 0x11 in its low byte and becomes 0xFF112233.
    settings.bgColor = (static_cast<unsigned>(GetAValue(bg)) << 24) | (GetRValue(bg) << 16) |
                       (GetGValue(bg) << 8) | GetBValue(bg);
  }
  wke.wkeSetViewSettings(m_view, &settings);
  wke.wkeSetZoomFactor(m_view, GetScale() / 100.0f);
  wke.wkeSetCaptionHeight(m_view, m_captionHeight.toPixelSize(GetScale()));
  AttachHostHandle();
  LoadUrl();
  SetAttribute(L"focusable", L"1", TRUE);
  return 0;
}

void SWkeWebkit::OnDestroy() {
  ReleaseView();
  KillTimer(kWatchdogTimer);
  m_watchdogArmed = false;
  SWindow::OnDestroy();
}

// Ignores case and needs all three slashes; such local pages get no watchdog.
bool SWkeWebkit::IsFileUrl() const {
  return m_url.GetLength() >= 8 && m_url.Left(8).CompareNoCase(L"file:///") == 0;
}

// Clearing m_loadEnded allows a new failure report. The watchdog is armed before the library call,
// so a callback that comes during the call can already disarm it.
void SWkeWebkit::LoadUrl() {
  if (!m_view) return;
  m_loadEnded = false;
  if (m_watchdogEnabled) ArmLoadWatchdog();
  Wke().wkeLoadURLW(m_view, m_url.c_str());
}

// By default the same address loads again, which the dialog's retry depends on; with
// url_changeLoad set, only a different one does. Before OnCreate the address is just stored.
void SWkeWebkit::SetUrl(const SStringW& url) {
  if (m_urlChangeLoad && url == m_url) return;
  m_url = url;
  LoadUrl();
}

HRESULT SWkeWebkit::OnAttrUrl(const SStringW& value, BOOL) {
  SetUrl(value);
  return S_OK;
}

HRESULT SWkeWebkit::OnAttrUrlChangeLoad(const SStringW& value, BOOL) {
  m_urlChangeLoad = ParseInt(value) != 0;
  return S_OK;
}

HRESULT SWkeWebkit::OnAttrCorner(const SStringW& value, BOOL) {
  m_corner = ParseInt(value);
  // The page is a native child and is not rounded; the control's own drawing is.
  SStringW round;
  round.Format(L"%d,%d", m_corner, m_corner);
  SWindow::SetAttribute(SStringW(L"round"), round, TRUE);
  return S_OK;
}

HRESULT SWkeWebkit::OnAttrCaptionHeight(const SStringW& value, BOOL) {
  m_captionHeight = SLayoutSize::fromString(ResolveNamedDim(value));
  if (m_view) Wke().wkeSetCaptionHeight(m_view, m_captionHeight.toPixelSize(GetScale()));
  return S_FALSE;
}

void SWkeWebkit::SetCaptionHeight(int pixels) {
  m_captionHeight = SLayoutSize(static_cast<float>(pixels));
  if (m_view) Wke().wkeSetCaptionHeight(m_view, m_captionHeight.toPixelSize(GetScale()));
}

CSize SWkeWebkit::GetContentSize() const {
  if (!m_view) return CSize();
  // The library lays the page out at the control's scale, so its size is in control pixels.
  return CSize(Wke().wkeContentsWidth(m_view), Wke().wkeContentsHeight(m_view));
}

float SWkeWebkit::GetScaleFactor() const {
  return static_cast<float>(ScreenDpiPercent) / static_cast<float>(GetScale());
}

// One wrap-content dimension is enough to take both width and height from the page.
CSize SWkeWebkit::GetDesiredSize(int parentWidth, int parentHeight) {
  // Explicit sizes win; wrap content is the page.
  if (m_width.fSize != SLayoutSize::kWrapContent && m_height.fSize != SLayoutSize::kWrapContent)
    return SWindow::GetDesiredSize(parentWidth, parentHeight);
  return GetContentSize();
}

// Posted, so a library callback returns before the host resizes or closes anything in answer.
// Nothing is sent while there is no host window.
void SWkeWebkit::PostLoadState(int code) {
  if (!m_pContainer) return;
  HWND host = m_pContainer->GetHostHwnd();
  if (!host) return;
  PostMessageW(host, UM_WEBVIEW_LOAD_STATE, static_cast<WPARAM>(static_cast<INT_PTR>(code)),
               reinterpret_cast<LPARAM>(this));
}

void SWkeWebkit::FireWkeNotify(int code) {
  EventWkeNotify evt(this);
  evt.nCode = code;
  FireEvent(evt);
}

// Arming again restarts the full time and forgets a stop made for the previous load. Empty and
// file addresses are not timed.
void SWkeWebkit::ArmLoadWatchdog() {
  if (m_url.IsEmpty() || IsFileUrl()) return;
  m_watchdogArmed = true;
  m_stoppedByWatchdog = false;
  // Real time: a busy or hidden host still ends a hung load.
  KillTimer(kWatchdogTimer);
  SetTimer(kWatchdogTimer, WatchdogMs());
}

void SWkeWebkit::DisableLoadWatchdog() {
  m_watchdogEnabled = false;
  m_stoppedByWatchdog = false;
  Disarm();
}

void SWkeWebkit::Disarm() {
  m_watchdogArmed = false;
  KillTimer(kWatchdogTimer);
}

void SWkeWebkit::OnTimer(char id) {
  if (id != kWatchdogTimer) {
    SetMsgHandled(FALSE);
    return;
  }
  KillTimer(kWatchdogTimer);
  // A timer message already queued when Disarm ran can still arrive, so the state is tested again
  // before the load is stopped.
  if (!m_view || !m_watchdogEnabled || !m_watchdogArmed || m_url.IsEmpty()) return;
  // Set before the stop: the notification the stop causes is swallowed.
  m_stoppedByWatchdog = true;
  m_watchdogArmed = false;
  // Keeps a late failure callback from adding a second report.
  m_loadEnded = true;
  Wke().wkeStopLoading(m_view);
  PostLoadState(kLoadStateTimedOut);
  FireWkeNotify(kWkeNotifyTimedOut);
}

// Both a failure callback and an unsuccessful finish can lead here for one load; only the first
// gets through.
void SWkeWebkit::ReportFailure() {
  if (m_loadEnded) return;
  m_loadEnded = true;
  PostLoadState(kLoadStateFailed);
  FireWkeNotify(kWkeNotifyLoadFailed);
}

// The finish caused by the watchdog's own stop is swallowed once, as the time-out is reported by
// OnTimer. A success is posted without looking at m_loadEnded, so it can still follow a reported
// failure.
void SWkeWebkit::HandleFinish(bool succeeded) {
  if (m_stoppedByWatchdog) {
    m_stoppedByWatchdog = false;
    return;
  }
  Disarm();
  if (succeeded) {
    m_loadEnded = true;
    PostLoadState(kLoadStateLoaded);
    FireWkeNotify(kWkeNotifyLoaded);
    return;
  }
  // A load that ends without success is a failure: the host would otherwise wait for ever.
  ReportFailure();
}

void SWkeWebkit::OnLoadingFinish(wkeWebView view, void* param, const wchar_t*) {
  SWkeWebkit* self = Self(param);
  self->HandleFinish(Wke().wkeIsLoadingSucceeded(view) != 0);
}

void SWkeWebkit::OnLoadUrlFail(wkeWebView, void* param, const wchar_t*) {
  SWkeWebkit* self = Self(param);
  if (self->m_stoppedByWatchdog) {
    self->m_stoppedByWatchdog = false;
    return;
  }
  self->Disarm();
  self->ReportFailure();
}

// Returning the control's own view keeps a page's request for a new window in this view.
wkeWebView SWkeWebkit::OnCreateView(wkeWebView, void* param, const wchar_t*) {
  SWkeWebkit* self = Self(param);
  self->FireWkeNotify(kWkeNotifyNewView);
  return self->m_view;
}

void SWkeWebkit::OnPaintUpdated(wkeWebView, void* param) {
  SWkeWebkit* self = Self(param);
  self->Invalidate();
  self->FireWkeNotify(kWkeNotifyPainted);
}

int SWkeWebkit::OnLoadUrlBegin(wkeWebView, void* param, const wchar_t*) {
  Self(param)->FireWkeNotify(kWkeNotifyLoadBegin);
  return 0;
}

void SWkeWebkit::OnLoadUrlEnd(wkeWebView, void* param, const wchar_t*) {
  Self(param)->FireWkeNotify(kWkeNotifyLoadEnd);
}

void SWkeWebkit::OnUrlChanged(wkeWebView, void* param, const wchar_t*) {
  Self(param)->FireWkeNotify(kWkeNotifyUrlChanged);
}

// Returns 1 to let the navigation go on and 0 to refuse it. A link from a service page to a
// foreign http address is refused here and opened in the browser; a redirect there is refused and
// opens nothing.
int SWkeWebkit::OnNavigation(wkeWebView, void* param, int type, const wchar_t* url) {
  SWkeWebkit* self = Self(param);
  const std::wstring address = url ? url : L"";
  // The program's own loads are its configured addresses (or a local file).
  if (type == WKE_NAVIGATION_PROGRAM) return 1;
  if (IsServiceOrigin(self->m_origins, address)) return 1;
  // A page may send the user elsewhere only through the browser; a redirect never.
  if (type != WKE_NAVIGATION_REDIRECT && IsHttpAddress(address)) {
    HWND host = self->m_pContainer ? self->m_pContainer->GetHostHwnd() : nullptr;
    OpenWebAddress(address, host);
  }
  return 0;
}

// Replaces the whole list. Each entry is cut down to its origin and dropped if it has none;
// OnNavigation tests addresses against the result.
void SWkeWebkit::SetServiceOrigins(const std::vector<std::wstring>& origins) {
  m_origins.clear();
  for (const std::wstring& item : origins) {
    const std::wstring origin = WebOriginOf(item);
    if (!origin.empty()) m_origins.push_back(origin);
  }
  if (m_view) Wke().wkeSetTrustedOrigins(m_view, JoinLines(m_origins).c_str());
}

// Nothing is kept here, so names must be given after OnCreate has made the view.
void SWkeWebkit::SetBindingNames(const std::vector<std::wstring>& names) {
  if (m_view) Wke().wkeSetJsBindingNames(m_view, JoinLines(names).c_str());
}

void SWkeWebkit::RunScript(const SStringW& script) {
  if (m_view) Wke().wkeRunJSW(m_view, script.c_str());
}

void SWkeWebkit::AttachHostHandle() {
  if (!m_view || !m_pContainer) return;
  Wke().wkeSetHandle(m_view, WinGetWidget(m_pContainer->GetHostHwnd()));
  PlaceView();
}

void SWkeWebkit::DetachHostHandle() {
  if (m_view) Wke().wkeSetHandle(m_view, nullptr);
}

// The native child does not follow the toolkit's layout by itself, so relayout and show messages
// both come here to move it and set its visibility.
void SWkeWebkit::PlaceView() {
  if (!m_view) return;
  const CRect rc = GetClientRect();
  Wke().wkeMoveWindow(m_view, rc.left, rc.top, rc.Width(), rc.Height());
  Wke().wkeShowWindow(m_view, IsVisible(TRUE) ? 1 : 0);
}

void SWkeWebkit::OnRelayout(const CRect& rcWnd) {
  SWindow::OnRelayout(rcWnd);
  PlaceView();
}

void SWkeWebkit::OnShowWindow(BOOL show, UINT status) {
  SWindow::OnShowWindow(show, status);
  PlaceView();
}

// Uses the scale passed in: 125 gives a zoom of 1.25. The caption height is worked out again from
// its stored layout size.
void SWkeWebkit::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  if (!m_view) return;
  Wke().wkeSetZoomFactor(m_view, scale / 100.0f);
  Wke().wkeSetCaptionHeight(m_view, m_captionHeight.toPixelSize(scale));
}

void SWkeWebkit::OnPaint(IRenderTarget* rt) {
  // The page draws itself in its own child window over this rectangle; a parent shown again
  // sends no message of its own, so painting is the moment to show the view.
  if (m_view) Wke().wkeShowWindow(m_view, IsVisible(TRUE) ? 1 : 0);
}

void SWkeWebkit::OnSetFocus(SWND old) {
  SWindow::OnSetFocus(old);
  if (m_view) Wke().wkeSetFocus(m_view);
}

void SWkeWebkit::OnKillFocus(SWND focus) {
  if (m_view) Wke().wkeKillFocus(m_view);
  SWindow::OnKillFocus(focus);
}

}  // namespace SOUI
