// The deterministic fake engine: loads stay pending until a test ends them (or, standing in
// for an engine that cannot start, fail at once), and every call is recorded.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include "WebView.h"

namespace wke {

namespace {

// At most one load is pending per view. Start opens it; Finish, Fail, Stop or the queued failure
// closes it and reports through the Notify calls of WebView.
class FakeView final : public WebView {
 public:
  explicit FakeView(bool failEveryLoad) : m_failEveryLoad(failEveryLoad) {}

  void LoadUrl(const QString& url) override {
    Log("load " + url);
    // As the real engine: an empty address loads nothing.
    if (url.isEmpty()) return;
    // The program's own loads must pass this check too. A refusal leaves the address and any
    // pending load untouched.
    if (!MayNavigate(WKE_NAVIGATION_PROGRAM, url)) {
      Log("refused " + url);
      return;
    }
    Start(url);
    if (m_failEveryLoad) {
      // Later, as an engine would report it.
      QMetaObject::invokeMethod(&m_context, [this, url] {
        // The lambda carries its own copy of url, because m_url may already name a later load when
        // the event loop gets here.
        m_pending = false;
        NotifyFailed(url);
      }, Qt::QueuedConnection);
    }
  }

  void Stop() override {
    Log("stop");
    if (!m_pending) return;
    // Cleared before the notification, so a load that the callback starts keeps its own pending
    // mark.
    m_pending = false;
    if (m_stopNotifies) NotifyEndedWithoutSuccess(m_url);
  }

  QString Url() const override { return m_url; }
  void RunJs(const QString& script) override { Log("js " + script); }
  void SetHost(QWidget* host) override { Log(host ? "host set" : "host none"); }

  void Place(const QRect& rect) override {
    // Only the pair counts: x = -1 with y = 5 is logged as a move.
    if (rect.x() == -1 && rect.y() == -1) {
      Log(QString("resize %1,%2").arg(rect.width()).arg(rect.height()));
      return;
    }
    Log(QString("move %1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
  }

  void Show(bool show) override { Log(show ? "show 1" : "show 0"); }
  void SetZoom(double zoom) override { Log("zoom " + QString::number(zoom)); }
  QSize ContentsSize() const override { return m_contents; }
  void SetFocus(bool focus) override { Log(focus ? "focus" : "blur"); }

  // --- the tests' controls ---
  void Finish(bool success) {
    m_pending = false;
    if (success) NotifySucceeded(m_url); else NotifyEndedWithoutSuccess(m_url);
  }

  void Fail() {
    m_pending = false;
    NotifyFailed(m_url);
  }

  void SetContents(QSize size) { m_contents = size; }
  void SetStopNotifies(bool notifies) { m_stopNotifies = notifies; }

  void Navigate(int type, const QString& url) {
    // With new windows enabled, NotifyNewWindow is not asked. Otherwise its refusal ends the
    // attempt, and its consent still leaves the MayNavigate check below.
    if (type == WKE_NAVIGATION_NEW_WINDOW && !m_newWindowEnabled && !NotifyNewWindow(url)) {
      Log("new-window refused " + url);
      return;
    }
    if (!MayNavigate(type, url)) {
      Log("blocked " + url);
      return;
    }
    Log("navigate " + url);
    // No failure is queued here, even with m_failEveryLoad: this load stays pending until Finish,
    // Fail or Stop.
    Start(url);
  }

  std::optional<QVariant> CallJs(const QString& name, const QVariantList& args) {
    // The binding is judged against the address now shown. An empty optional means no such
    // binding; an invalid QVariant inside it means the function returned undefined.
    return CallBinding(QUrl(m_url), name, args);
  }

  void Click(int x, int y) {
    Log(QString("press %1,%2").arg(x).arg(y));
    // Logged between press and release, as the page receives both even when the host window moves.
    if (IsCaptionPress(y)) Log("move-host");
    Log(QString("release %1,%2").arg(x).arg(y));
  }

  QString LogText() const { return m_log.join('\n'); }

 private:
  // The order is visible to callbacks: during NotifyBegin, Url() still gives the previous address,
  // and during NotifyUrlChanged the new one.
  void Start(const QString& url) {
    m_pending = true;
    NotifyBegin(url);
    m_url = url;
    NotifyUrlChanged(url);
  }

  void Log(const QString& line) { m_log << line; }

  bool m_failEveryLoad;
  bool m_pending { false };
  bool m_stopNotifies { true };
  QString m_url;
  // A default QSize is invalid, so the contents measure -1 by -1 until a test sets them.
  QSize m_contents;
  QStringList m_log;
  QObject m_context;  // queued notifications die with the view
};

class FakeBackend final : public Backend {
 public:
  explicit FakeBackend(bool failEveryLoad) : m_failEveryLoad(failEveryLoad) {}
  int Kind() const override { return WKE_BACKEND_FAKE; }
  WebView* CreateView() override { return new FakeView(m_failEveryLoad); }

 private:
  bool m_failEveryLoad;
};

// Gives null for a view of another engine, which turns the wkeFake exports into no-ops there.
FakeView* Fake(wkeWebView view) { return dynamic_cast<FakeView*>(WebView::From(view)); }

}  // namespace

std::unique_ptr<Backend> MakeFakeBackend(bool failEveryLoad) {
  return std::make_unique<FakeBackend>(failEveryLoad);
}

}  // namespace wke

using namespace wke;

extern "C" {

void wkeFakeFinish(wkeWebView view, int success) {
  if (FakeView* v = Fake(view)) v->Finish(success != 0);
}

void wkeFakeFail(wkeWebView view) {
  if (FakeView* v = Fake(view)) v->Fail();
}

void wkeFakeSetContentsSize(wkeWebView view, int width, int height) {
  if (FakeView* v = Fake(view)) v->SetContents(QSize(width, height));
}

void wkeFakeSetStopNotifies(wkeWebView view, int notifies) {
  if (FakeView* v = Fake(view)) v->SetStopNotifies(notifies != 0);
}

void wkeFakeNavigate(wkeWebView view, int navigationType, const wchar_t* url) {
  if (FakeView* v = Fake(view)) v->Navigate(navigationType, FromWide(url));
}

const wchar_t* wkeFakeCallJs(wkeWebView view, const char* name, const wchar_t* args) {
  FakeView* v = Fake(view);
  if (!v || !name) return nullptr;
  QVariantList list;
  const QString text = FromWide(args);
  // Splitting an empty text would yield one empty argument, so it is kept apart to mean none.
  // Inner blanks do count: "a\n\nb" passes three arguments.
  if (!text.isEmpty()) {
    for (const QString& arg : text.split('\n')) list << arg;
  }
  const std::optional<QVariant> result = v->CallJs(QString::fromUtf8(name), list);
  if (!result) return nullptr;
  // Null is already taken for a missing binding, so a function without a result answers the word
  // "undefined".
  return v->KeepText(result->isValid() ? result->toString() : QStringLiteral("undefined"));
}

void wkeFakeClick(wkeWebView view, int x, int y) {
  if (FakeView* v = Fake(view)) v->Click(x, y);
}

// Returns the whole record since the view was made; reading does not clear it, so a test sees
// earlier lines again.
const wchar_t* wkeFakeLog(wkeWebView view) {
  FakeView* v = Fake(view);
  return v ? v->KeepText(v->LogText()) : L"";
}

}  // extern "C"
