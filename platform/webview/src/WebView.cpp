/*
 * Keeps the engine-independent half of a view: the process-wide table of bound functions, the
 * check of which document may call them, and the forwarding of load events to the program's
 * callbacks. Changing a view's origins or names ends in BindingsChanged, which lets the engine
 * rebuild what it injects. Calls from a page arrive at CallBinding, which checks origin and name
 * itself. Addresses reach callbacks as local wide strings, so those pointers die when the
 * notification returns.
 */
#include "WebView.h"

#include <map>

namespace wke {

namespace {

struct Binding {
  wkeJsNativeFunction fn = nullptr;
  void* param = nullptr;
  unsigned argCount = 0;
};

std::map<QString, Binding>& Bindings() {
  static std::map<QString, Binding> bindings;
  return bindings;
}

// Trims before comparing, so " a", "a" and "" leave a single "a"; first occurrences keep their
// order.
QStringList Cleaned(const QStringList& list) {
  QStringList out;
  for (const QString& item : list) {
    QString text = item.trimmed();
    if (!text.isEmpty() && !out.contains(text)) out << text;
  }
  return out;
}

}  // namespace

// A repeated name replaces the earlier function for every view. Views are not told, so QtView
// injects a late name only at its next InstallBindings, for instance in LoadUrl.
void RegisterBinding(const QString& name, wkeJsNativeFunction fn, void* param, unsigned argCount) {
  if (name.isEmpty() || !fn) return;
  Bindings()[name] = Binding { fn, param, argCount };
}

bool HasBinding(const QString& name) { return Bindings().count(name) != 0; }

QString FromWide(const wchar_t* text) {
  return text ? QString::fromWCharArray(text) : QString();
}

std::wstring ToWide(const QString& text) { return text.toStdWString(); }

QString OriginOf(const QUrl& url) {
  if (!url.isValid()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != "http" && scheme != "https") return {};
  if (url.host().isEmpty()) return {};
  const int port = url.port(scheme == "https" ? 443 : 80);
  return scheme + "://" + url.host().toLower() + ":" + QString::number(port);
}

void WebView::SetTrustedOrigins(const QStringList& origins) {
  QStringList cleaned;
  for (const QString& origin : Cleaned(origins)) {
    const QString normal = OriginOf(QUrl(origin));
    // Spellings with and without the default port become equal only after OriginOf, hence the
    // second duplicate check.
    if (!normal.isEmpty() && !cleaned.contains(normal)) cleaned << normal;
  }
  m_trustedOrigins = cleaned;
  BindingsChanged();
}

void WebView::SetBindingNames(const QStringList& names) {
  m_bindingNames = Cleaned(names);
  BindingsChanged();
}

QStringList WebView::BindingsFor(const QUrl& document) const {
  const QString origin = OriginOf(document);
  if (origin.isEmpty() || !m_trustedOrigins.contains(origin)) return {};
  QStringList names;
  for (const QString& name : m_bindingNames) {
    if (HasBinding(name)) names << name;
  }
  return names;
}

std::optional<QVariant> WebView::CallBinding(const QUrl& document, const QString& name,
                                             const QVariantList& args) {
  // Checked on every call, since the names or origins may have changed after the script was
  // injected.
  if (!BindingsFor(document).contains(name)) return std::nullopt;
  const auto it = Bindings().find(name);
  if (it == Bindings().end()) return std::nullopt;
  // Lives on this stack frame: the handle given to fn is good only during the call, and ValueOf
  // must read the result before es goes.
  ExecState es;
  es.view = this;
  es.values.assign(args.begin(), args.end());
  const jsValue result = it->second.fn(reinterpret_cast<jsExecState>(&es), it->second.param);
  extern QVariant ValueOf(ExecState & es, jsValue value);
  return ValueOf(es, result);
}

// The pointer holds until the next KeepText on this view.
const wchar_t* WebView::KeepText(const QString& text) {
  m_text = ToWide(text);
  return m_text.c_str();
}

bool WebView::MayNavigate(int type, const QString& url) {
  if (!m_callbacks.navigation) return true;
  const std::wstring wide = ToWide(url);
  return m_callbacks.navigation(Handle(), m_callbacks.navigationParam, type, wide.c_str()) != 0;
}

void WebView::NotifyBegin(const QString& url) {
  m_loadSucceeded = false;
  if (!m_callbacks.loadUrlBegin) return;
  const std::wstring wide = ToWide(url);
  m_callbacks.loadUrlBegin(Handle(), m_callbacks.loadUrlBeginParam, wide.c_str());
}

void WebView::NotifyUrlChanged(const QString& url) {
  if (!m_callbacks.urlChanged) return;
  const std::wstring wide = ToWide(url);
  m_callbacks.urlChanged(Handle(), m_callbacks.urlChangedParam, wide.c_str());
}

void WebView::NotifySucceeded(const QString& url) {
  const std::wstring wide = ToWide(url);
  // Set before the callbacks, so a program asking from inside one already sees the success.
  m_loadSucceeded = true;
  if (m_callbacks.loadUrlEnd) m_callbacks.loadUrlEnd(Handle(), m_callbacks.loadUrlEndParam, wide.c_str());
  if (m_callbacks.loadingFinish)
    m_callbacks.loadingFinish(Handle(), m_callbacks.loadingFinishParam, wide.c_str());
}

// loadUrlEnd comes here too, before loadUrlFail, so it alone does not mean success.
void WebView::NotifyFailed(const QString& url) {
  const std::wstring wide = ToWide(url);
  m_loadSucceeded = false;
  if (m_callbacks.loadUrlEnd) m_callbacks.loadUrlEnd(Handle(), m_callbacks.loadUrlEndParam, wide.c_str());
  if (m_callbacks.loadUrlFail)
    m_callbacks.loadUrlFail(Handle(), m_callbacks.loadUrlFailParam, wide.c_str());
  if (m_callbacks.loadingFinish)
    m_callbacks.loadingFinish(Handle(), m_callbacks.loadingFinishParam, wide.c_str());
}

void WebView::NotifyEndedWithoutSuccess(const QString& url) {
  const std::wstring wide = ToWide(url);
  m_loadSucceeded = false;
  if (m_callbacks.loadingFinish)
    m_callbacks.loadingFinish(Handle(), m_callbacks.loadingFinishParam, wide.c_str());
}

void WebView::NotifyPainted() {
  if (m_callbacks.paintUpdated) m_callbacks.paintUpdated(Handle(), m_callbacks.paintUpdatedParam);
}

// Null or another view's handle answers false, and QtView then drops the navigation.
bool WebView::NotifyNewWindow(const QString& url) {
  if (!m_callbacks.createView) return true;
  const std::wstring wide = ToWide(url);
  wkeWebView other = m_callbacks.createView(Handle(), m_callbacks.createViewParam, wide.c_str());
  return other == Handle();
}

}  // namespace wke
