// The library's C exports: each forwards to the view or the backend in use.

#include <QApplication>

#include <memory>

#include "WebView.h"

namespace wke {

namespace {

// One instance serves the whole process. kind stays -1 while no backend runs, and error keeps the
// text of the real engine's last refusal, also when the failing fake has taken its place.
struct LibraryState {
  std::unique_ptr<Backend> backend;
  int kind = -1;
  std::wstring error;
};

// The function-local static is built at the first call, so an export may run before
// wkeInitializeEx and simply finds no backend.
LibraryState& State() {
  static LibraryState state;
  return state;
}

// jsValue: 0 undefined; tag 1 in the high word an int; tag 2 an index into the call's values.
constexpr int64_t kTagInt = int64_t(1) << 32;
// The low word holds the index: the second entry of the call's values is 0x200000001.
constexpr int64_t kTagStored = int64_t(2) << 32;

ExecState* Es(jsExecState es) { return reinterpret_cast<ExecState*>(es); }

// Appends behind the arguments in the same list, so with two arguments the first stored result
// gets index 2, that is 0x200000002. Without a call state the answer is undefined.
jsValue Store(ExecState* es, QVariant value) {
  if (!es) return 0;
  es->values.push_back(std::move(value));
  return kTagStored | int64_t(es->values.size() - 1);
}

}  // namespace

// The reverse of jsInt, jsArg and Store. A stored handle is only an index, so it has meaning only
// with the ExecState that made it. An unknown tag or an index past the list gives an invalid
// QVariant, which stands for undefined.
QVariant ValueOf(ExecState& es, jsValue value) {
  const int64_t tag = value & ~int64_t(0xFFFFFFFF);
  const auto low = static_cast<uint32_t>(value & 0xFFFFFFFF);
  if (tag == kTagInt) return QVariant(static_cast<int>(static_cast<int32_t>(low)));
  if (tag == kTagStored && low < es.values.size()) return es.values[low];
  return QVariant();
}

}  // namespace wke

using namespace wke;

// Declares v in the calling function and leaves with ret when the handle yields no view; an empty
// ret makes a plain return for void functions. It expands to several statements, so it belongs at
// the top level of a body, not under an unbraced if.
#define VIEW_OR_RETURN(ret) \
  WebView* v = WebView::From(view); \
  if (!v) return ret

extern "C" {

int wkeInitializeEx(const wkeSettings* settings) {
  LibraryState& s = State();
  // The first backend stays, whatever the new settings ask for. After a failed start the pointer
  // is still null, so another call tries again.
  if (s.backend) return 1;
  // The backend field is read only when the caller's record is large enough to contain it; a
  // smaller size, 0 included, counts as WKE_BACKEND_AUTO.
  const int wanted = settings && settings->size >= int(sizeof(wkeSettings)) ? settings->backend
                                                                           : WKE_BACKEND_AUTO;
  if (wanted == WKE_BACKEND_FAKE) {
    s.backend = MakeFakeBackend(false);
  } else {
    QString error;
    // Any wanted value but the fake tries the real engine first. With WKE_BACKEND_REAL a refusal
    // leaves no backend and the call answers 0.
    s.backend = MakeQtBackend(error);
    if (!s.backend) {
      s.error = ToWide(error);
      // Without the engine every view fails its loads, so the program shows its failure
      // panels and goes on.
      if (wanted == WKE_BACKEND_AUTO) s.backend = MakeFakeBackend(true);
    }
  }
  // Asks the backend itself, so a fallback under WKE_BACKEND_AUTO is reported as WKE_BACKEND_FAKE,
  // not as the kind that was wanted.
  s.kind = s.backend ? s.backend->Kind() : -1;
  return s.backend ? 1 : 0;
}

void wkeShutdown(void) {
  LibraryState& s = State();
  // Shutdown runs before the reset, while State() still holds the backend for exports called in
  // the meantime.
  if (s.backend) s.backend->Shutdown();
  s.backend.reset();
  s.kind = -1;
}

void wkeEnableHighDPISupport(void) {
  // The program lays pages out at its own scale (wkeSetZoomFactor) on device pixels.
}

int wkeGetBackend(void) { return State().kind; }
const wchar_t* wkeGetBackendError(void) { return State().error.c_str(); }

wkeWebView wkeCreateWebView(void) {
  LibraryState& s = State();
  if (!s.backend) return nullptr;
  WebView* v = s.backend->CreateView();
  return v ? v->Handle() : nullptr;
}

void wkeDestroyWebView(wkeWebView view) {
  VIEW_OR_RETURN();
  if (State().backend) State().backend->DestroyView(v);
}

void wkeSetTransparent(wkeWebView view, int transparent) {
  VIEW_OR_RETURN();
  v->SetTransparent(transparent != 0);
}

void wkeSetNavigationToNewWindowEnable(wkeWebView view, int enable) {
  VIEW_OR_RETURN();
  v->SetNewWindowEnabled(enable != 0);
}

void wkeSetViewSettings(wkeWebView view, const wkeViewSettings* settings) {
  VIEW_OR_RETURN();
  if (!settings) return;
  // The colour is 0xAARRGGBB but QColor takes alpha last: 0x80FF0000 becomes (255, 0, 0, 128).
  const unsigned c = settings->bgColor;
  v->SetBackground(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF));
}

// The jar belongs to the backend, so the view is not looked at and may be null. A path given
// before wkeInitializeEx is dropped, not remembered.
void wkeSetCookieJarFullPath(wkeWebView view, const wchar_t* path) {
  if (!State().backend || !path) return;
  State().backend->SetCookieJar(FromWide(path));
}

void wkeSetLocalStorageFullPath(wkeWebView view, const wchar_t* path) {
  // Local storage always lives beside the cookie jar.
  wkeSetCookieJarFullPath(view, path);
}

// The paste with ##Param needs a pair of members for each event, such as loadUrlFail and
// loadUrlFailParam. There is one slot per event and view: a later call replaces the earlier
// callback.
#define CALLBACK_SETTER(fnName, Type, field)                              \
  void fnName(wkeWebView view, Type callback, void* param) {              \
    VIEW_OR_RETURN();                                                     \
    v->Callbacks().field = callback;                                      \
    v->Callbacks().field##Param = param;                                  \
  }

CALLBACK_SETTER(wkeOnLoadUrlFail, wkeUrlCallback, loadUrlFail)
CALLBACK_SETTER(wkeOnLoadingFinish, wkeUrlCallback, loadingFinish)
CALLBACK_SETTER(wkeOnCreateView, wkeCreateViewCallback, createView)
CALLBACK_SETTER(wkeOnPaintUpdated, wkeViewCallback, paintUpdated)
CALLBACK_SETTER(wkeOnLoadUrlBegin, wkeUrlBeginCallback, loadUrlBegin)
CALLBACK_SETTER(wkeOnLoadUrlEnd, wkeUrlCallback, loadUrlEnd)
CALLBACK_SETTER(wkeOnURLChanged, wkeUrlCallback, urlChanged)
CALLBACK_SETTER(wkeOnNavigation, wkeNavigationCallback, navigation)

void wkeLoadURLW(wkeWebView view, const wchar_t* url) {
  VIEW_OR_RETURN();
  v->LoadUrl(FromWide(url));
}

void wkeStopLoading(wkeWebView view) {
  VIEW_OR_RETURN();
  v->Stop();
}

int wkeIsLoadingSucceeded(wkeWebView view) {
  VIEW_OR_RETURN(0);
  return v->LoadSucceeded() ? 1 : 0;
}

const wchar_t* wkeGetURL(wkeWebView view) {
  VIEW_OR_RETURN(L"");
  // Url() returns a temporary, so its text goes through KeepText to get a pointer that outlives
  // this function.
  return v->KeepText(v->Url());
}

void wkeRunJSW(wkeWebView view, const wchar_t* script) {
  VIEW_OR_RETURN();
  if (script) v->RunJs(FromWide(script));
}

void wkeSetHandle(wkeWebView view, void* hostWidget) {
  VIEW_OR_RETURN();
  v->SetHost(static_cast<QWidget*>(hostWidget));
}

void wkeResize(wkeWebView view, int width, int height) {
  VIEW_OR_RETURN();
  // The position (-1, -1) marks a change of size alone. FakeView::Place tests for exactly this
  // pair, so the mark must change in both places together.
  v->Place(QRect(QPoint(-1, -1), QSize(width, height)));
}

void wkeMoveWindow(wkeWebView view, int x, int y, int width, int height) {
  VIEW_OR_RETURN();
  v->Place(QRect(x, y, width, height));
}

void wkeShowWindow(wkeWebView view, int show) {
  VIEW_OR_RETURN();
  v->Show(show != 0);
}

void wkeSetZoomFactor(wkeWebView view, float factor) {
  VIEW_OR_RETURN();
  // Zero, negative and NaN factors all fail this test and leave the zoom as it was.
  if (factor > 0) v->SetZoom(factor);
}

void wkeSetCaptionHeight(wkeWebView view, int height) {
  VIEW_OR_RETURN();
  v->SetCaptionHeight(height);
}

int wkeContentsWidth(wkeWebView view) {
  VIEW_OR_RETURN(0);
  return v->ContentsSize().width();
}

int wkeContentsHeight(wkeWebView view) {
  VIEW_OR_RETURN(0);
  return v->ContentsSize().height();
}

void wkeSetFocus(wkeWebView view) {
  VIEW_OR_RETURN();
  v->SetFocus(true);
}

void wkeKillFocus(wkeWebView view) {
  VIEW_OR_RETURN();
  v->SetFocus(false);
}

void wkeJsBindFunction(const char* name, wkeJsNativeFunction fn, void* param,
                       unsigned int argCount) {
  if (!name) return;
  RegisterBinding(QString::fromUtf8(name), fn, param, argCount);
}

void wkeSetTrustedOrigins(wkeWebView view, const wchar_t* origins) {
  VIEW_OR_RETURN();
  // Skipping empty parts keeps blank lines from becoming origins: "a\n\nb\n" gives two entries,
  // and an empty text gives an empty list.
  v->SetTrustedOrigins(FromWide(origins).split('\n', Qt::SkipEmptyParts));
}

void wkeSetJsBindingNames(wkeWebView view, const wchar_t* names) {
  VIEW_OR_RETURN();
  v->SetBindingNames(FromWide(names).split('\n', Qt::SkipEmptyParts));
}

wkeWebView jsGetWebView(jsExecState es) {
  return Es(es) && Es(es)->view ? Es(es)->view->Handle() : nullptr;
}

int jsArgCount(jsExecState es) { return Es(es) ? int(Es(es)->values.size()) : 0; }

jsValue jsArg(jsExecState es, int index) {
  ExecState* s = Es(es);
  // Past the arguments: undefined, as a script's missing argument.
  if (!s || index < 0 || index >= int(s->values.size())) return 0;
  // The handle is the argument's own index under the stored tag, so nothing is copied: with two
  // arguments, index 1 gives 0x200000001 and index 2 has already answered 0.
  return kTagStored | int64_t(index);
}

const wchar_t* jsToTempStringW(jsExecState es, jsValue value) {
  ExecState* s = Es(es);
  if (!s) return L"";
  const QVariant v = ValueOf(*s, value);
  // Each conversion adds a text instead of reusing one buffer, so a bound function can hold
  // several at once. The container must not move its elements as it grows, or the earlier pointers
  // would dangle. Undefined becomes an empty text.
  s->texts.push_back(v.isNull() ? std::wstring() : ToWide(v.toString()));
  return s->texts.back().c_str();
}

double jsToDouble(jsExecState es, jsValue value) {
  ExecState* s = Es(es);
  if (!s) return 0;
  bool ok = false;
  // Text that reads as a number converts, so "12" gives 12; other text and undefined clear ok and
  // give 0.
  const double d = ValueOf(*s, value).toDouble(&ok);
  return ok ? d : 0;
}

// Goes through double, so fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int jsToInt(jsExecState es, jsValue value) { return static_cast<int>(jsToDouble(es, value)); }

jsValue jsUndefined(void) { return 0; }

// The cast to uint32_t keeps the sign from spreading into the tag: -1 becomes 0x1FFFFFFFF, and
// ValueOf turns the low word back into -1.
jsValue jsInt(int value) { return kTagInt | int64_t(static_cast<uint32_t>(value)); }

jsValue jsStringW(jsExecState es, const wchar_t* text) {
  return Store(Es(es), QVariant(FromWide(text)));
}

jsValue jsString(jsExecState es, const char* text) {
  // A null text becomes an empty string, which a script can tell from undefined.
  return Store(Es(es), QVariant(QString::fromUtf8(text ? text : "")));
}

}  // extern "C"
