#pragma once
// One view of the library, whatever engine runs it: the callbacks, the placement the program
// asked for, the trusted origins and binding names, and the binding dispatch. The engines
// (the real one on Qt WebEngine, the fake) derive from it.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "webview/wke.h"

namespace wke {

struct ViewCallbacks {
  wkeUrlCallback loadUrlFail = nullptr;
  void* loadUrlFailParam = nullptr;
  wkeUrlCallback loadingFinish = nullptr;
  void* loadingFinishParam = nullptr;
  wkeCreateViewCallback createView = nullptr;
  void* createViewParam = nullptr;
  wkeViewCallback paintUpdated = nullptr;
  void* paintUpdatedParam = nullptr;
  wkeUrlBeginCallback loadUrlBegin = nullptr;
  void* loadUrlBeginParam = nullptr;
  wkeUrlCallback loadUrlEnd = nullptr;
  void* loadUrlEndParam = nullptr;
  wkeUrlCallback urlChanged = nullptr;
  void* urlChangedParam = nullptr;
  wkeNavigationCallback navigation = nullptr;
  void* navigationParam = nullptr;
};

// "scheme://host:port" of an http or https address (default ports written out); empty for
// any other address.
QString OriginOf(const QUrl& url);

class WebView {
 public:
  virtual ~WebView() = default;

  virtual void LoadUrl(const QString& url) = 0;
  virtual void Stop() = 0;
  virtual QString Url() const = 0;
  virtual void RunJs(const QString& script) = 0;
  virtual void SetHost(QWidget* host) = 0;
  virtual void Place(const QRect& rect) = 0;
  virtual void Show(bool show) = 0;
  virtual void SetZoom(double zoom) = 0;
  virtual QSize ContentsSize() const = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual void SetBackground(QColor color) { m_background = color; }
  virtual void SetTransparent(bool transparent) { m_transparent = transparent; }
  // The trusted origins or binding names changed.
  virtual void BindingsChanged() {}

  bool LoadSucceeded() const { return m_loadSucceeded; }
  ViewCallbacks& Callbacks() { return m_callbacks; }
  void SetNewWindowEnabled(bool enabled) { m_newWindowEnabled = enabled; }
  void SetCaptionHeight(int height) { m_captionHeight = height; }
  int CaptionHeight() const { return m_captionHeight; }
  void SetTrustedOrigins(const QStringList& origins);
  void SetBindingNames(const QStringList& names);
  const QStringList& TrustedOrigins() const { return m_trustedOrigins; }
  const QStringList& BindingNames() const { return m_bindingNames; }

  // The bound functions the document at this address may call (none for an untrusted one).
  QStringList BindingsFor(const QUrl& document) const;
  // Calls a bound function for the document; nothing (no value) when it has no such binding.
  std::optional<QVariant> CallBinding(const QUrl& document, const QString& name,
                                      const QVariantList& args);

  // A string kept for the caller of wkeGetURL and friends.
  const wchar_t* KeepText(const QString& text);

  wkeWebView Handle() { return reinterpret_cast<wkeWebView>(this); }
  static WebView* From(wkeWebView view) { return reinterpret_cast<WebView*>(view); }

 protected:
  // What a navigation of the main document may do; asks the program.
  bool MayNavigate(int type, const QString& url);
  // The load notifications in the order the program expects them.
  void NotifyBegin(const QString& url);
  void NotifyUrlChanged(const QString& url);
  void NotifySucceeded(const QString& url);
  void NotifyFailed(const QString& url);
  void NotifyEndedWithoutSuccess(const QString& url);
  void NotifyPainted();
  // Asks for a new view; answers whether the navigation stays in this one.
  bool NotifyNewWindow(const QString& url);
  // A left press at y: whether it starts a move of the host window.
  bool IsCaptionPress(int y) const { return m_captionHeight > 0 && y >= 0 && y < m_captionHeight; }

  ViewCallbacks m_callbacks;
  bool m_loadSucceeded { false };
  bool m_newWindowEnabled { true };
  bool m_transparent { false };
  QColor m_background { Qt::white };
  int m_captionHeight { 0 };
  QStringList m_trustedOrigins;
  QStringList m_bindingNames;
  std::wstring m_text;
};

// A bound function's call: the view, the arguments and the values made for the answer.
struct ExecState {
  WebView* view = nullptr;
  std::vector<QVariant> values;  // arguments first
  std::deque<std::wstring> texts;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int Kind() const = 0;
  virtual WebView* CreateView() = 0;
  virtual void DestroyView(WebView* view) { delete view; }
  // Where cookies (the jar) and local storage (its ".storage" folder) live.
  virtual void SetCookieJar(const QString& path) {}
  virtual void Shutdown() {}
};

// The backends.
std::unique_ptr<Backend> MakeFakeBackend(bool failEveryLoad);
// Null with the reason when the engine cannot start here.
std::unique_ptr<Backend> MakeQtBackend(QString& error);

QString FromWide(const wchar_t* text);
std::wstring ToWide(const QString& text);

}  // namespace wke

namespace wke {
// Bound functions are process-wide (every view), as the program binds them.
void RegisterBinding(const QString& name, wkeJsNativeFunction fn, void* param, unsigned argCount);
bool HasBinding(const QString& name);
}  // namespace wke
