#pragma once
// The web-view library (node.so in the program folder), bound by name at start-up.
// Until it is bound every entry is null, and the web-view control then has no view.

#include <string>

#include "webview/wke.h"

#define QPX_WKE_FUNCTIONS(X)                                                                  \
  X(wkeInitializeEx) X(wkeShutdown) X(wkeEnableHighDPISupport) X(wkeGetBackend)              \
  X(wkeGetBackendError) X(wkeCreateWebView) X(wkeDestroyWebView) X(wkeSetTransparent)        \
  X(wkeSetNavigationToNewWindowEnable) X(wkeSetViewSettings) X(wkeSetCookieJarFullPath)      \
  X(wkeSetLocalStorageFullPath) X(wkeOnLoadUrlFail) X(wkeOnLoadingFinish) X(wkeOnCreateView) \
  X(wkeOnPaintUpdated) X(wkeOnLoadUrlBegin) X(wkeOnLoadUrlEnd) X(wkeOnURLChanged)            \
  X(wkeOnNavigation) X(wkeLoadURLW) X(wkeStopLoading) X(wkeIsLoadingSucceeded) X(wkeGetURL)  \
  X(wkeRunJSW) X(wkeSetHandle) X(wkeResize) X(wkeMoveWindow) X(wkeShowWindow)                \
  X(wkeSetZoomFactor) X(wkeSetCaptionHeight) X(wkeContentsWidth) X(wkeContentsHeight)        \
  X(wkeSetFocus) X(wkeKillFocus) X(wkeJsBindFunction) X(wkeSetTrustedOrigins)                \
  X(wkeSetJsBindingNames) X(jsGetWebView) X(jsArgCount) X(jsArg) X(jsToTempStringW)          \
  X(jsToDouble) X(jsToInt) X(jsUndefined) X(jsInt) X(jsStringW) X(jsString)

// The scripted fake's controls, bound too so that tests reach them through the same library.
#define QPX_WKE_FAKE_FUNCTIONS(X)                                                             \
  X(wkeFakeFinish) X(wkeFakeFail) X(wkeFakeSetContentsSize) X(wkeFakeSetStopNotifies)        \
  X(wkeFakeNavigate) X(wkeFakeCallJs) X(wkeFakeClick) X(wkeFakeLog)

struct WkeApi {
#define QPX_WKE_MEMBER(name) decltype(&::name) name = nullptr;
  QPX_WKE_FUNCTIONS(QPX_WKE_MEMBER)
  QPX_WKE_FAKE_FUNCTIONS(QPX_WKE_MEMBER)
#undef QPX_WKE_MEMBER
  bool bound = false;
};

// The bound functions (all null before InitWkeLibrary succeeded).
const WkeApi& Wke();

// The screen's horizontal logical DPI × 100 / 96, recorded at start-up.
extern int ScreenDpiPercent;
void RecordScreenDpiPercent();

// Loads the library from the program folder, binds every function, starts it with no
// settings, switches its high-DPI support on and records ScreenDpiPercent. False when the
// library file is missing or incomplete (web views then cannot be made).
bool InitWkeLibrary();
// The same from a given folder (absolute, ending with "/") and with a chosen backend.
bool InitWkeLibraryAt(const std::wstring& folder, int backend);
void ShutdownWkeLibrary();
