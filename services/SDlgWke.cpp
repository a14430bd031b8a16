#include "services/SDlgWke.h"

#include "services/ServiceMessage.h"

#include <cmath>
#include <cstring>

#include "services/ServicesModule.h"
#include "services/UsageEvent.h"
#include "services/WebAddress.h"
#include "uiext/ThemeStyle.h"
#include "win/windows.h"

using namespace SOUI;

namespace {

// Window handle to dialog. The pointers are not owned, so an entry must go before its dialog does.
std::map<HWND, SDlgWke*>& OpenDialogs() {
  static std::map<HWND, SDlgWke*> dialogs;
  return dialogs;
}

// Rounds halves up: 470 at 125 % is 587.5 and becomes 588.
int RoundScaled(int value, int scale) {
  return static_cast<int>(std::floor(value * scale / 100.0 + 0.5));
}

// Goes from script state to view, control and host window. Null when the view has no registered
// control or the control has no container.
HWND HostOf(jsExecState es) {
  SWkeWebkit* control = SWkeWebkit::FromWebView(Wke().jsGetWebView(es));
  if (!control || !control->GetContainer()) return nullptr;
  return control->GetContainer()->GetHostHwnd();
}

std::wstring ArgText(jsExecState es, int index) {
  return Wke().jsToTempStringW(es, Wke().jsArg(es, index));
}

jsValue JsCopyTextData(jsExecState es, void*) {
  const std::wstring text = ArgText(es, 0);
  if (!OpenClipboard(nullptr)) return Wke().jsUndefined();
  EmptyClipboard();
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(mem), text.c_str(), bytes);
    GlobalUnlock(mem);
    // On success the clipboard owns the memory and it must not be freed here; only a refused block
    // is still ours.
    if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
  return Wke().jsUndefined();
}

// Closes only a host registered as an SDlgWke, which ends with IDCANCEL. The message is posted, so
// the script call returns before the dialog closes.
jsValue JsCommonTipDlg(jsExecState es, void*) {
  HWND host = HostOf(es);
  if (host && SDlgWke::FromHwnd(host)) PostMessageW(host, WM_CLOSE, 0, 0);
  return Wke().jsUndefined();
}

jsValue JsGetSystemInfo(jsExecState es, void*) {
  IPageService* pages = ServicesModule::Instance().Pages();
  const wchar_t* info = pages ? pages->GetSystemInfo() : nullptr;
  return Wke().jsStringW(es, info ? info : L"");
}

// The first argument is a code: -1 ends the dialog with IDCLOSE, 2 opens the second argument as an
// address, and others do nothing.
jsValue JsAboutDlgNotify(jsExecState es, void*) {
  HWND host = HostOf(es);
  if (!host) return Wke().jsUndefined();
  const int code = Wke().jsToInt(es, Wke().jsArg(es, 0));
  if (code == -1) PostMessageW(host, UM_WEBDLG_COMMAND, static_cast<WPARAM>(-1), 0);
  else if (code == 2) OpenWebAddress(ArgText(es, 1), host);
  return Wke().jsUndefined();
}

jsValue JsFbClose(jsExecState es, void*) {
  HWND host = HostOf(es);
  if (host && SDlgWke::FromHwnd(host)) PostMessageW(host, UM_WEBDLG_COMMAND, static_cast<WPARAM>(-1), 0);
  return Wke().jsUndefined();
}

jsValue JsFbOpenUrl(jsExecState es, void*) {
  OpenWebAddress(ArgText(es, 0), GetDesktopWindow());
  return Wke().jsUndefined();
}

struct ScriptFunction {
  const char* name;
  wkeJsNativeFunction fn;
  unsigned argCount;
};

constexpr ScriptFunction kCommonFunctions[] = {
  { "jsCopyTextData", &JsCopyTextData, 1 },
  { "jsCommonTipDlg", &JsCommonTipDlg, 1 },
  { "jsGetSystemInfo", &JsGetSystemInfo, 0 },
};
constexpr ScriptFunction kAboutFunctions[] = { { "jsAboutDlgNotify", &JsAboutDlgNotify, 2 } };
constexpr ScriptFunction kFeedbackFunctions[] = {
  { "fb_close", &JsFbClose, 1 },
  { "fb_OpenUrl", &JsFbOpenUrl, 1 },
};

// Collects the names even when the library is not bound; InitPage hands the list to the control's
// SetBindingNames.
template <size_t N>
void Bind(const ScriptFunction (&functions)[N], std::vector<std::wstring>& names) {
  for (const ScriptFunction& f : functions) {
    if (Wke().bound) Wke().wkeJsBindFunction(f.name, f.fn, nullptr, f.argCount);
    names.push_back(std::wstring(f.name, f.name + std::strlen(f.name)));
  }
}

}  // namespace

SDlgWke::SDlgWke() : SDlgBase(kLayout) {
  m_baseUrl = ServicesModule::Instance().Settings().webServiceUrl.c_str();
}

// Searches by pointer, not handle, for an entry WM_DESTROY did not remove; FromHwnd would
// otherwise return a deleted dialog.
SDlgWke::~SDlgWke() {
  for (auto it = OpenDialogs().begin(); it != OpenDialogs().end();) {
    it = it->second == this ? OpenDialogs().erase(it) : std::next(it);
  }
}

SDlgWke* SDlgWke::FromHwnd(HWND hwnd) {
  auto it = OpenDialogs().find(hwnd);
  return it == OpenDialogs().end() ? nullptr : it->second;
}

void SDlgWke::SetTitleAndBaseUrl(const SStringW& title, const SStringW& baseUrl) {
  m_titleText = title;
  m_baseUrl = baseUrl;
  if (m_title) m_title->SetWindowText(title.c_str());
}

// The window pointers stay null, and are skipped by their users, until OnInitDialog finds the
// windows again.
void SDlgWke::Reset() {
  m_root = m_wndError = m_caption = m_wndLoading = m_title = nullptr;
  m_wke = nullptr;
  m_initialised = false;
  m_lastLoadState = kLoadStateFailed;
  m_kind = 0;
  m_titleText = kDefaultTitle;
  m_baseUrl = ServicesModule::Instance().Settings().webServiceUrl.c_str();
}

bool SDlgWke::IsErrorShown() const { return m_wndError && m_wndError->IsVisible(); }

int SDlgWke::Scale() const { return const_cast<SDlgWke*>(this)->GetScale(); }

CRect SDlgWke::RootPadding() const {
  SWindow* root = const_cast<SDlgWke*>(this)->GetRoot();
  return root ? root->GetPadding() : CRect();
}

void SDlgWke::ResizeKeepingTopLeft(int width, int height) {
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateLayout();
}

void SDlgWke::CentreOverParent() {
  HWND parent = ::GetParent(m_hWnd);
  CenterWindow(parent ? parent : ::GetDesktopWindow());
}

BOOL SDlgWke::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                   LRESULT& lResult, DWORD dwMsgMapID) {
  switch (uMsg) {
    case WM_CLOSE:
      OnClose();
      lResult = 0;
      return TRUE;
    case WM_INITDIALOG: {
      // Entered before the base runs, so FromHwnd already finds the dialog during that handling.
      OpenDialogs()[hWnd] = this;
      SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
      OnInitDialog();
      lResult = TRUE;
      return TRUE;
    }
    case WM_DPICHANGED:
      OnDpiChangedMessage(wParam, lParam);
      lResult = 0;
      return TRUE;
    case UM_WEBDLG_COMMAND: {
      // The signed cast brings back negative codes: a posted -1 arrives with all bits set and
      // becomes -1 again.
      const int code = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (::IsWindow(m_hWnd)) {
        if (code == 0 || code == 1 || code == -5 || code == -4 || code == -2) EndDialog(code);
        else if (code == -1) EndDialog(IDCLOSE);
      }
      lResult = 0;
      return TRUE;
    }
    case UM_WEBVIEW_LOAD_STATE:
      if (::IsWindow(m_hWnd)) OnLoadState(static_cast<int>(static_cast<INT_PTR>(wParam)));
      lResult = 0;
      return TRUE;
    case WM_DESTROY:
      OpenDialogs().erase(hWnd);
      break;
    default: break;
  }
  return SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL SDlgWke::_HandleEvent(EventArgs* evt) {
  if (evt->GetID() == EVT_CMD) {
    const SStringW& name = evt->nameFrom;
    if (name == L"btn_close") {
      OnClose();
      return TRUE;
    }
    if (name == L"btn_flush") {
      // The loading panel shows while it tries again.
      Reload();
      return TRUE;
    }
    if (name == L"btn_fail_cutomer") {
      ContactCustomerService();
      return TRUE;
    }
  }
  return SDlgBase::_HandleEvent(evt);
}

// The loading panel must be up before InitPage, because an empty address makes InitPage switch
// straight to the failure panel. m_initialised comes last, so an earlier DPI change refits no
// view.
void SDlgWke::OnInitDialog() {
  m_root = FindChildByName(L"wnd_root");
  m_wndError = FindChildByName(L"wnd_error");
  m_caption = FindChildByName(L"caption_wke");
  m_wndLoading = FindChildByName(L"wnd_loading");
  m_wke = FindChildByName2<SWkeWebkit>(L"wke_test");
  m_title = FindChildByName(L"title_name");
  if (m_title) m_title->SetWindowText(m_titleText.c_str());
  ShowErrorView(false);
  HideCaption();
  SetCorner(4);
  ShowLoadingView(true);
  InitPage(m_kind);
  m_initialised = true;
}

// Sets up a load, first or repeated, and starts it. A kind other than the two known ones gets the
// common functions only and keeps the address given through SetUrl.
void SDlgWke::InitPage(int kind) {
  std::vector<std::wstring> names;
  Bind(kCommonFunctions, names);
  m_kind = kind;
  m_lastLoadState = kLoadStateFailed;
  m_failureReported = false;
  if (kind == kWebDialogAbout) {
    m_pageUrl = ServicesModule::Instance().AboutPageUrl().c_str();
    Bind(kAboutFunctions, names);
  } else if (kind == kWebDialogFeedback) {
    m_pageUrl = ServicesModule::Instance().FeedbackPageUrl().c_str();
    Bind(kFeedbackFunctions, names);
  }
  if (m_wke) {
    // Bindings and navigation only on the configured service origins.
    m_wke->SetServiceOrigins(ServiceOrigins(ServicesModule::Instance().Settings()));
    m_wke->SetBindingNames(names);
    // Comes last because setting the address starts the load at once, and the page must find its
    // origins and names in place.
    m_wke->SetAttribute(SStringW(L"url"), m_pageUrl, FALSE);
  }
  // The control's watchdog skips an empty address, so the failure panel is shown here without
  // waiting for a load state.
  if (m_pageUrl.IsEmpty()) {
    ShowLoadingView(false);
    HideCaption();
    ShowErrorView(true);
  }
}

// Failure and time-out are both stored as kLoadStateFailed, and unknown states are ignored. A
// later success still replaces the failure panel with the page.
void SDlgWke::OnLoadState(int state) {
  if (state == kLoadStateLoaded) {
    m_lastLoadState = kLoadStateLoaded;
    ShowErrorView(false);
    const CSize content = m_wke ? m_wke->GetContentSize() : CSize();
    const CRect padding = RootPadding();
    // Hidden since initialisation: it takes no room.
    const int caption = m_caption && m_caption->IsVisible() ? m_caption->GetWindowRect().Height() : 0;
    SetCorner(0);
    HideCaption();
    ResizeKeepingTopLeft(content.cx + padding.left + padding.right,
                         content.cy + caption + padding.top + padding.bottom);
    CentreOverParent();
    ShowLoadingView(false);
    CentreOverParent();
    if (m_wke) m_wke->SetFocus();
    return;
  }
  if (state != kLoadStateFailed && state != kLoadStateTimedOut) return;
  m_lastLoadState = kLoadStateFailed;
  HideCaption();
  // The failure panel is drawn over a transparent background: the loading panel goes.
  if (m_loadingShown) ShowLoadingView(false);
  ShowErrorView(true);
  if (m_failureReported) return;
  m_failureReported = true;
  InitUsageEventContext();
  ReportWebPageLoadFail(m_pageUrl.c_str());
}

// Loading uses a square of 140 scaled pixels plus padding, 210 at 150 %, and gives the web view
// size 0,0 so that it takes no room. Hiding the panel does not resize the window; callers do that.
void SDlgWke::ShowLoadingView(bool show) {
  if (m_wndLoading) m_wndLoading->SetVisible(show, TRUE);
  if (show) {
    const CRect padding = RootPadding();
    const int side = RoundScaled(140, Scale());
    ResizeKeepingTopLeft(side + padding.left + padding.right, side + padding.top + padding.bottom);
    if (m_wke) m_wke->SetAttribute(L"size", L"0,0", FALSE);
  } else if (m_wke) {
    m_wke->SetAttribute(L"size", L"-2,-2", FALSE);
  }
  m_loadingShown = show;
  UpdateLayout();
}

void SDlgWke::ShowErrorView(bool show) {
  if (m_wndError) m_wndError->SetVisible(show, TRUE);
  if (show) {
    ResizeKeepingTopLeft(RoundScaled(kFailurePanelWidth, Scale()), RoundScaled(kFailurePanelHeight, Scale()));
    CentreOverParent();
    SetCorner(4);
  }
  if (m_wke) m_wke->SetVisible(!show, TRUE);
  UpdateLayout();
}

void SDlgWke::HideCaption() {
  if (!m_caption) return;
  m_caption->SetAttribute(L"pos", L"0,0,0,0", FALSE);
  m_caption->SetVisible(FALSE, TRUE);
  if (SWindow* parent = m_caption->GetParent()) parent->RequestRelayout();
}

void SDlgWke::SetCorner(int corner) {
  SStringW n;
  n.Format(L"%d", corner);
  if (m_wke) {
    m_wke->SetAttribute(SStringW(L"corner"), n, FALSE);
    m_wke->SetAttribute(L"class", L"gts_wke_bkgnd_page", FALSE);
  }
  if (m_root) m_root->SetAttribute(L"class", corner ? L"gts_wke_bkgnd_round" : L"gts_wke_bkgnd_normal", FALSE);
  if (SWindow* root = GetRoot()) root->SetAttribute(L"skin", corner ? L"gs_bg_round_shadow" : L"gs_bg_border_shadow", FALSE);
}

void SDlgWke::Reload() {
  ShowErrorView(false);
  HideCaption();
  ShowLoadingView(true);
  CentreOverParent();
  InitPage(m_kind);
}

// The high word of wParam is the new DPI: 144 gives 150 % before normalising.
void SDlgWke::OnDpiChangedMessage(WPARAM wParam, LPARAM lParam) {
  const int scale = NormalizeDpiScale(HIWORD(wParam) * 100 / 96);
  if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam))
    OnScaleChanged(static_cast<WORD>(scale), *suggested);
  // Until OnInitDialog has finished there is no view to refit. Afterwards the loaded state is
  // sent, not posted, so the page is refitted at once; the failure panel is redrawn directly and
  // reports no new failure.
  if (!m_initialised) return;
  // Refit what is shown at the new scale; a load still going on is no failure.
  if (m_lastLoadState == kLoadStateLoaded) SendMessageW(m_hWnd, UM_WEBVIEW_LOAD_STATE, 0, 0);
  else if (IsErrorShown()) ShowErrorView(true);
  else if (m_loadingShown) ShowLoadingView(true);
}

void SDlgWke::ContactCustomerService() {
  IPageService* pages = ServicesModule::Instance().Pages();
  if (pages && pages->OpenServicePage(m_titleText.c_str(), L"pc_button", 0, m_baseUrl.c_str())) return;
  ShowServiceMessage(ServiceMessage{L"提示", L"确定", L"", {kServicePageFailedText}}, m_hWnd);
}
