#pragma once
// The web-view library (node.so in the program folder): the wke* calls the program makes,
// as plain C exports so that the program can bind them by name at run time.
//
// Every call runs on the UI thread (the thread of the Qt application). Callbacks arrive on
// that thread from inside its event loop, never from inside the call that caused them.
//
// The view is a native child widget of the host window placed over the control's rectangle
// (see README.md): coordinates and sizes are the host window's pixels.

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WKE_BUILDING_LIBRARY)
#define WKE_API __attribute__((visibility("default")))
#else
#define WKE_API
#endif

typedef struct wkeWebViewImpl* wkeWebView;
typedef struct wkeExecStateImpl* jsExecState;
typedef int64_t jsValue;

// Size field 0 is accepted (the record as the program fills it).
typedef struct {
  int size;
  unsigned int bgColor;  // 0xAARRGGBB
} wkeViewSettings;

typedef struct {
  int x, y, w, h;
} wkeRect;

// Which engine runs the views.
enum wkeBackendKind {
  WKE_BACKEND_AUTO = 0,  // the real engine when it can start, else the failing fake
  WKE_BACKEND_REAL = 1,  // the real engine or nothing
  WKE_BACKEND_FAKE = 2,  // the scripted fake of the tests
};

typedef struct {
  int size;     // sizeof(wkeSettings)
  int backend;  // wkeBackendKind
} wkeSettings;

// Where a navigation comes from.
enum wkeNavigationType {
  WKE_NAVIGATION_PROGRAM = 0,   // wkeLoadURLW
  WKE_NAVIGATION_PAGE = 1,      // a link, a form, a script
  WKE_NAVIGATION_REDIRECT = 2,  // a server redirect
  WKE_NAVIGATION_NEW_WINDOW = 3 // window.open or a link to a new window
};

typedef void (*wkeUrlCallback)(wkeWebView view, void* param, const wchar_t* url);
typedef void (*wkeViewCallback)(wkeWebView view, void* param);
typedef int (*wkeUrlBeginCallback)(wkeWebView view, void* param, const wchar_t* url);
typedef wkeWebView (*wkeCreateViewCallback)(wkeWebView view, void* param, const wchar_t* url);
// Answers nonzero to let the navigation go on in the view.
typedef int (*wkeNavigationCallback)(wkeWebView view, void* param, int navigationType,
                                     const wchar_t* url);
typedef jsValue (*wkeJsNativeFunction)(jsExecState es, void* param);

// --- library ---
// Null settings: WKE_BACKEND_AUTO. Nonzero when a backend runs; a second call is ignored.
WKE_API int wkeInitializeEx(const wkeSettings* settings);
WKE_API void wkeShutdown(void);
WKE_API void wkeEnableHighDPISupport(void);
// The backend in use (wkeBackendKind), -1 before initialisation; and whether the real
// engine refused to start (so views fail every load).
WKE_API int wkeGetBackend(void);
WKE_API const wchar_t* wkeGetBackendError(void);

// --- views ---
WKE_API wkeWebView wkeCreateWebView(void);
WKE_API void wkeDestroyWebView(wkeWebView view);
WKE_API void wkeSetTransparent(wkeWebView view, int transparent);
WKE_API void wkeSetNavigationToNewWindowEnable(wkeWebView view, int enable);
WKE_API void wkeSetViewSettings(wkeWebView view, const wkeViewSettings* settings);
// One jar per process: the first path given wins; local storage goes to the folder
// "<path>.storage" beside it. Both are made with mode 0700 folders and 0600 files.
WKE_API void wkeSetCookieJarFullPath(wkeWebView view, const wchar_t* path);
WKE_API void wkeSetLocalStorageFullPath(wkeWebView view, const wchar_t* path);

WKE_API void wkeOnLoadUrlFail(wkeWebView view, wkeUrlCallback callback, void* param);
WKE_API void wkeOnLoadingFinish(wkeWebView view, wkeUrlCallback callback, void* param);
WKE_API void wkeOnCreateView(wkeWebView view, wkeCreateViewCallback callback, void* param);
WKE_API void wkeOnPaintUpdated(wkeWebView view, wkeViewCallback callback, void* param);
WKE_API void wkeOnLoadUrlBegin(wkeWebView view, wkeUrlBeginCallback callback, void* param);
WKE_API void wkeOnLoadUrlEnd(wkeWebView view, wkeUrlCallback callback, void* param);
WKE_API void wkeOnURLChanged(wkeWebView view, wkeUrlCallback callback, void* param);
WKE_API void wkeOnNavigation(wkeWebView view, wkeNavigationCallback callback, void* param);

WKE_API void wkeLoadURLW(wkeWebView view, const wchar_t* url);
WKE_API void wkeStopLoading(wkeWebView view);
// The finished load's result (valid inside the loading-finished callback and after it).
WKE_API int wkeIsLoadingSucceeded(wkeWebView view);
// The address of the document shown (a pointer valid until the next call on the view).
WKE_API const wchar_t* wkeGetURL(wkeWebView view);
// Runs a script in the page's main document; fire and forget.
WKE_API void wkeRunJSW(wkeWebView view, const wchar_t* script);

// Placement over the host window (host client pixels); the view shows only while it has a
// host, is visible and has a non-empty size.
WKE_API void wkeSetHandle(wkeWebView view, void* hostWidget);
WKE_API void wkeResize(wkeWebView view, int width, int height);
WKE_API void wkeMoveWindow(wkeWebView view, int x, int y, int width, int height);
WKE_API void wkeShowWindow(wkeWebView view, int show);
// The page is laid out at this zoom (the toolkit's scale / 100).
WKE_API void wkeSetZoomFactor(wkeWebView view, float factor);
// A left press in the top `height` pixels moves the host window; the page still gets the
// press and the release.
WKE_API void wkeSetCaptionHeight(wkeWebView view, int height);
WKE_API int wkeContentsWidth(wkeWebView view);
WKE_API int wkeContentsHeight(wkeWebView view);
WKE_API void wkeSetFocus(wkeWebView view);
WKE_API void wkeKillFocus(wkeWebView view);

// --- script bindings ---
// Binds a global function for every view; it exists only in documents whose origin
// (scheme://host:port) is in the view's trusted list and whose name is in the view's list.
WKE_API void wkeJsBindFunction(const char* name, wkeJsNativeFunction fn, void* param,
                               unsigned int argCount);
// Lists separated by '\n'. Empty: no binding at all.
WKE_API void wkeSetTrustedOrigins(wkeWebView view, const wchar_t* origins);
WKE_API void wkeSetJsBindingNames(wkeWebView view, const wchar_t* names);

// Inside a bound function: the calling view and the arguments.
WKE_API wkeWebView jsGetWebView(jsExecState es);
WKE_API int jsArgCount(jsExecState es);
WKE_API jsValue jsArg(jsExecState es, int index);
// Texts stay valid until the bound function returns.
WKE_API const wchar_t* jsToTempStringW(jsExecState es, jsValue value);
WKE_API double jsToDouble(jsExecState es, jsValue value);
WKE_API int jsToInt(jsExecState es, jsValue value);
WKE_API jsValue jsUndefined(void);
WKE_API jsValue jsInt(int value);
WKE_API jsValue jsStringW(jsExecState es, const wchar_t* text);
// UTF-8 text.
WKE_API jsValue jsString(jsExecState es, const char* text);

// --- the fake backend's controls, for tests (no effect on the real engine) ---
// Ends the pending load: finished (success or not), failed, or as a stop would.
WKE_API void wkeFakeFinish(wkeWebView view, int success);
WKE_API void wkeFakeFail(wkeWebView view);
WKE_API void wkeFakeSetContentsSize(wkeWebView view, int width, int height);
// Whether a stop ends the pending load with a notification (finished without success);
// on by default.
WKE_API void wkeFakeSetStopNotifies(wkeWebView view, int notifies);
// "The page" navigates by itself (a link): asks the navigation callback first.
WKE_API void wkeFakeNavigate(wkeWebView view, int navigationType, const wchar_t* url);
// "The page" calls a bound function with text arguments ('\n' separated); answers the
// result as text ("undefined" for none), or null when the document has no such binding.
WKE_API const wchar_t* wkeFakeCallJs(wkeWebView view, const char* name, const wchar_t* args);
// "The user" presses the left button at (x, y) and releases it.
WKE_API void wkeFakeClick(wkeWebView view, int x, int y);
// Every call the view received, one line each ("load <url>", "stop", "move x,y,w,h", ...).
WKE_API const wchar_t* wkeFakeLog(wkeWebView view);

#ifdef __cplusplus
}
#endif
