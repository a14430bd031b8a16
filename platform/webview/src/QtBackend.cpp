// The real engine: each view is a QWebEngineView, a native child widget of the host window
// placed over the control's rectangle. All views share one profile, whose cookies are kept
// in the program's cookie jar file and whose local storage lives in the folder beside it.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "QtBridge.h"
#include "WebView.h"

namespace wke {

namespace {

constexpr const char* kBindingScriptName = "qpx-bindings";

// mkdir -p with mode 0700 for the folders this library makes.
bool MakePrivateFolder(const QString& path) {
  if (QFileInfo(path).isDir()) return true;
  const QString parent = QFileInfo(path).absolutePath();
  if (parent != path && !MakePrivateFolder(parent)) return false;
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

QString ReadResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString JsString(const QString& text) {
  QString out = "\"";
  for (QChar c : text) {
    if (c == '\\' || c == '"') out += '\\';
    if (c.unicode() < 0x20) {
      out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The process's one profile and cookie jar.
class Profile : public QObject {
 public:
  explicit Profile(const QString& jarPath) : m_jarPath(jarPath) {
    if (jarPath.isEmpty()) {
      m_profile = new QWebEngineProfile(this);  // off the record
    } else {
      const QString storage = jarPath + ".storage";
      MakePrivateFolder(QFileInfo(jarPath).absolutePath());
      MakePrivateFolder(storage);
      m_profile = new QWebEngineProfile("qpx", this);
      m_profile->setPersistentStoragePath(storage);
      m_profile->setCachePath(storage + "/cache");
      // Cookies are ours to keep (the jar file); the engine keeps them in memory only.
      m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) {
      Remember(c, true);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
      Remember(c, false);
    });
    LoadJar();
  }

  QWebEngineProfile* Get() const { return m_profile; }
  const QString& JarPath() const { return m_jarPath; }

 private:
  static QString KeyOf(const QNetworkCookie& c) {
    return c.domain() + '\t' + c.path() + '\t' + QString::fromUtf8(c.name());
  }

  void Remember(const QNetworkCookie& cookie, bool added) {
    if (m_loading) return;
    if (added) m_cookies[KeyOf(cookie)] = cookie; else m_cookies.erase(KeyOf(cookie));
    SaveJar();
  }

  // One cookie a line: its origin, a tab, the cookie as a Set-Cookie value.
  void LoadJar() {
    if (m_jarPath.isEmpty()) return;
    QFile file(m_jarPath);
    if (!file.open(QIODevice::ReadOnly)) return;
    m_loading = true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    while (!file.atEnd()) {
      const QByteArray line = file.readLine().trimmed();
      const int tab = line.indexOf('\t');
      if (tab <= 0) continue;
      const QUrl origin(QString::fromUtf8(line.left(tab)));
      for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line.mid(tab + 1))) {
        if (c.isSessionCookie() || c.expirationDate() <= now) continue;
        m_cookies[KeyOf(c)] = c;
        m_profile->cookieStore()->setCookie(c, origin);
      }
    }
    m_loading = false;
  }

  void SaveJar() {
    if (m_jarPath.isEmpty()) return;
    QSaveFile file(m_jarPath);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& [key, c] : m_cookies) {
      // Session cookies end with the process, as in a browser.
      if (c.isSessionCookie() || c.expirationDate() <= now) continue;
      QString host = c.domain();
      if (host.startsWith('.')) host.remove(0, 1);
      const QString origin = QString(c.isSecure() ? "https://" : "http://") + host + "/";
      file.write(origin.toUtf8() + '\t' + c.toRawForm(QNetworkCookie::Full) + '\n');
    }
    file.commit();
  }

  QString m_jarPath;
  QWebEngineProfile* m_profile = nullptr;
  std::map<QString, QNetworkCookie> m_cookies;
  bool m_loading { false };
};

class QtView;

// Catches the address of a window.open or a link to a new window, which stays in the view.
class NewWindowCatcher : public QWebEnginePage {
 public:
  NewWindowCatcher(QWebEngineProfile* profile, std::function<void(const QUrl&)> done)
      : QWebEnginePage(profile), m_done(std::move(done)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (m_done) {
      auto done = std::move(m_done);
      m_done = nullptr;
      QTimer::singleShot(0, [done, url] { done(url); });
    }
    deleteLater();
    return false;
  }

 private:
  std::function<void(const QUrl&)> m_done;
};

class QtPage : public QWebEnginePage {
 public:
  QtPage(QWebEngineProfile* profile, QtView* owner) : QWebEnginePage(profile), m_owner(owner) {}
  bool programLoad { false };

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}

 private:
  QtView* m_owner;
};

// Made on first use, after the first view was told where the cookie jar is.
using ProfileSource = std::function<Profile*()>;

class QtView final : public WebView, public QObject {
 public:
  explicit QtView(ProfileSource profile) : m_profileSource(std::move(profile)) {}

  ~QtView() override {
    if (m_view) {
      m_view->removeEventFilter(this);
      delete m_view;  // before its page
    }
    delete m_page;
  }

  void LoadUrl(const QString& url) override {
    Ensure();
    // An empty address loads nothing: the engine would report a blank page as loaded, after
    // the program may already have asked for its real page.
    if (url.isEmpty()) return;
    InstallBindings();
    m_page->programLoad = true;
    m_page->load(QUrl(url));
  }

  void Stop() override {
    if (m_page) m_page->triggerAction(QWebEnginePage::Stop);
  }

  QString Url() const override { return m_page ? m_page->url().toString() : QString(); }

  void RunJs(const QString& script) override {
    if (m_page) m_page->runJavaScript(script);
  }

  void SetHost(QWidget* host) override {
    Ensure();
    m_host = host;
    m_view->setParent(host);
    Apply();
  }

  void Place(const QRect& rect) override {
    if (rect.x() != -1 || rect.y() != -1) m_rect.moveTopLeft(rect.topLeft());
    m_rect.setSize(rect.size());
    Apply();
  }

  void Show(bool show) override {
    m_shown = show;
    Apply();
  }

  void SetZoom(double zoom) override {
    m_zoom = zoom;
    if (m_page) m_page->setZoomFactor(zoom);
  }

  // In device pixels: the page's CSS pixels at the zoom.
  QSize ContentsSize() const override {
    if (!m_page) return {};
    const QSizeF size = m_contents.isEmpty() ? m_page->contentsSize() : m_contents;
    return QSize(int(size.width() * m_zoom), int(size.height() * m_zoom));
  }

  void SetFocus(bool focus) override {
    if (!m_view) return;
    if (focus) m_view->setFocus(Qt::OtherFocusReason); else m_view->clearFocus();
  }

  void SetBackground(QColor color) override {
    WebView::SetBackground(color);
    if (m_page && !m_transparent) m_page->setBackgroundColor(color);
  }

  void SetTransparent(bool transparent) override {
    WebView::SetTransparent(transparent);
    if (m_page) m_page->setBackgroundColor(transparent ? QColor(Qt::transparent) : m_background);
  }

  void BindingsChanged() override {
    if (m_page) InstallBindings();
  }

  // From the page.
  bool AcceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    if (!isMainFrame) return true;  // frames get no bindings; the document's origin rules
    int kind = WKE_NAVIGATION_PAGE;
    if (m_page->programLoad && type == QWebEnginePage::NavigationTypeTyped) kind = WKE_NAVIGATION_PROGRAM;
    else if (type == QWebEnginePage::NavigationTypeRedirect) kind = WKE_NAVIGATION_REDIRECT;
    m_page->programLoad = false;
    return MayNavigate(kind, url.toString());
  }

  QWebEnginePage* CreateWindow() {
    QPointer<QtView> self(this);
    return new NewWindowCatcher(m_profile->Get(), [self](const QUrl& url) {
      if (!self) return;
      if (!self->m_newWindowEnabled && !self->NotifyNewWindow(url.toString())) return;
      if (!self->MayNavigate(WKE_NAVIGATION_NEW_WINDOW, url.toString())) return;
      self->m_page->load(url);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      // The engine's render widget appears once a page shows; it takes the input.
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (child && child->isWidgetType()) child->installEventFilter(this);
      return false;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !IsCaptionPress(int(mouse->position().y()))) return false;
    // The page gets the press now and the release below; the window manager moves the host.
    QPointer<QWidget> target(qobject_cast<QWidget*>(watched));
    const QPointF local = mouse->position();
    const QPointF global = mouse->globalPosition();
    QTimer::singleShot(0, this, [this, target, local, global] {
      if (m_host && m_host->window()->windowHandle()) m_host->window()->windowHandle()->startSystemMove();
      if (!target) return;
      QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &release);
    });
    return false;
  }

 private:
  friend class QtPage;

  void Ensure() {
    if (m_page) return;
    m_profile = m_profileSource();
    m_page = new QtPage(m_profile->Get(), this);
    m_page->setBackgroundColor(m_transparent ? QColor(Qt::transparent) : m_background);
    m_page->setZoomFactor(m_zoom);
    m_channel = new QWebChannel(m_page);
    m_bridge = new QtBridge([this](const QString& name, const QVariantList& args) {
      const std::optional<QVariant> result = CallBinding(m_page->url(), name, args);
      return result ? *result : QVariant();
    }, m_channel);
    m_channel->registerObject(QStringLiteral("qpxBridge"), m_bridge);
    m_page->setWebChannel(m_channel);
    // Certificate errors fail the load.
    QObject::connect(m_page, &QWebEnginePage::certificateError, m_page,
                     [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    QObject::connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
      m_contents = QSizeF();
      NotifyBegin(m_page->requestedUrl().toString());
    });
    QObject::connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
      NotifyUrlChanged(url.toString());
    });
    QObject::connect(m_page, &QWebEnginePage::loadingChanged, this,
                     [this](const QWebEngineLoadingInfo& info) { OnLoading(info); });
    QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
      if (status != QWebEnginePage::NormalTerminationStatus) NotifyFailed(m_page->url().toString());
    });

    m_view = new QWebEngineView();
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAttribute(Qt::WA_DontShowOnScreen, false);
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children()) {
      if (child->isWidgetType()) child->installEventFilter(this);
    }
    m_view->hide();
  }

  void OnLoading(const QWebEngineLoadingInfo& info) {
    const QString url = info.url().toString();
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadSucceededStatus: {
        // The engine reports its content size later; the document knows it now, and the
        // program fits its window to it as soon as it hears of the load.
        QPointer<QtView> self(this);
        m_page->runJavaScript(QStringLiteral(
            "(function(){var e=document.documentElement,b=document.body;"
            "return [Math.max(e.scrollWidth,b?b.scrollWidth:0),Math.max(e.scrollHeight,b?b.scrollHeight:0)];})()"),
            [self, url](const QVariant& answer) {
              if (!self) return;
              const QVariantList size = answer.toList();
              if (size.size() == 2)
                self->m_contents = QSizeF(size[0].toDouble(), size[1].toDouble());
              self->NotifySucceeded(url);
              self->NotifyPainted();
            });
        break;
      }
      case QWebEngineLoadingInfo::LoadFailedStatus: NotifyFailed(url); break;
      case QWebEngineLoadingInfo::LoadStoppedStatus: NotifyEndedWithoutSuccess(url); break;
      default: break;
    }
  }

  // The bound functions appear in every trusted document, before its own scripts run; each
  // answers a promise of the program's result. Calls made before the channel is up wait.
  void InstallBindings() {
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(kBindingScriptName)) scripts.remove(old);
    QStringList names;
    for (const QString& name : m_bindingNames) {
      if (HasBinding(name)) names << JsString(name);
    }
    if (names.isEmpty() || m_trustedOrigins.isEmpty()) return;
    QStringList origins;
    for (const QString& origin : m_trustedOrigins) origins << JsString(origin);
    static const QString channelJs = ReadResource(":/qtwebchannel/qwebchannel.js");
    const QString glue = QStringLiteral(R"JS(
(function () {
  var origins = [%1];
  var l = window.location;
  var port = l.port || (l.protocol === "https:" ? "443" : "80");
  if (origins.indexOf(l.protocol + "//" + l.hostname.toLowerCase() + ":" + port) < 0) return;
  if (typeof qt === "undefined" || !qt.webChannelTransport) return;
  var bridge = null, waiting = [];
  function send(c) { bridge.call(c[0], c[1], c[2]); }
  [%2].forEach(function (name) {
    window[name] = function () {
      var args = Array.prototype.slice.call(arguments).map(function (a) {
        return (typeof a === "number" || typeof a === "string") ? a : String(a);
      });
      return new Promise(function (resolve) {
        var c = [name, args, resolve];
        if (bridge) send(c); else waiting.push(c);
      });
    };
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.qpxBridge;
    waiting.forEach(send);
    waiting = [];
  });
})();
)JS").arg(origins.join(','), names.join(','));
    QWebEngineScript script;
    script.setName(kBindingScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelJs + glue);
    scripts.insert(script);
  }

  void Apply() {
    if (!m_view) return;
    const bool visible = m_host && m_shown && !m_rect.isEmpty();
    if (visible) {
      m_view->setGeometry(m_rect);
      m_view->show();
      m_view->raise();
      return;
    }
    if (!m_host) {
      m_view->hide();
      return;
    }
    // Parked one pixel wide just outside the host: the engine keeps laying the page out (its
    // content size is known before it shows) and nothing of it is seen.
    m_view->setGeometry(QRect(-1, -1, 1, 1));
    m_view->show();
    m_view->lower();
  }

  ProfileSource m_profileSource;
  Profile* m_profile = nullptr;
  QtPage* m_page = nullptr;
  QPointer<QWebEngineView> m_view;  // the host window deletes it with its children
  QWebChannel* m_channel = nullptr;
  QtBridge* m_bridge = nullptr;
  QPointer<QWidget> m_host;
  QRect m_rect;
  bool m_shown { true };
  double m_zoom { 1.0 };
  QSizeF m_contents;  // CSS pixels, measured when the last load succeeded
};

bool QtPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return m_owner->AcceptNavigation(url, type, isMainFrame);
}

QWebEnginePage* QtPage::createWindow(WebWindowType) { return m_owner->CreateWindow(); }

class QtBackend final : public Backend {
 public:
  int Kind() const override { return WKE_BACKEND_REAL; }

  WebView* CreateView() override {
    return new QtView([this] {
      if (!m_profile) m_profile = std::make_unique<Profile>(m_jarPath);
      return m_profile.get();
    });
  }

  // One jar per process: the first path given, before the first page is made.
  void SetCookieJar(const QString& path) override {
    if (m_jarPath.isEmpty() && !m_profile) m_jarPath = path;
  }

  void Shutdown() override { m_profile.reset(); }

 private:
  QString m_jarPath;
  std::unique_ptr<Profile> m_profile;
};

void AddChromiumFlag(const char* flag) {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains(flag)) return;
  if (!flags.isEmpty()) flags += ' ';
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + flag);
}

}  // namespace

std::unique_ptr<Backend> MakeQtBackend(QString& error) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    error = "no Qt widget application";
    return nullptr;
  }
  QString process = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
  if (process.isEmpty())
    process = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
  if (!QFileInfo(process).isExecutable()) {
    error = "the engine's helper program is missing: " + process;
    return nullptr;
  }
  // The engine's sandbox cannot run as root; its documented switch turns it off for that
  // case only, never for a normal user.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // No GPU process where there is no display to give it (tests, CI).
  if (QGuiApplication::platformName() == "offscreen" || ::geteuid() == 0) AddChromiumFlag("--disable-gpu");
  // No remote developer tools, whatever the environment says.
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  return std::make_unique<QtBackend>();
}

}  // namespace wke
