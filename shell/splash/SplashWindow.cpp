/*
 * Shows a small progress window steered by text lines from a socket. The notifier calls OnReadable
 * when bytes arrive; SplashLineReader cuts them into lines and Apply turns each into a text or a
 * bar value. An "exit:" line, the end of the stream or a read error leads to End, which leaves the
 * Qt event loop. The window owns the socket and closes it when destroyed.
 */
#include "shell/splash/SplashWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Feeding "state:a\nprog" returns "state:a" and keeps "prog"; feeding "ress:30\n" next returns
// "progress:30".
std::vector<std::string> SplashLineReader::Feed(const char* bytes, size_t size) {
  std::vector<std::string> lines;
  m_pending.append(bytes, size);
  size_t start = 0;
  for (size_t end; (end = m_pending.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(m_pending.substr(start, end - start));
  // Without a line feed start is still 0, so nothing is erased and the piece waits for the next
  // call.
  m_pending.erase(0, start);
  return lines;
}

SplashWindow::SplashWindow(int socket, const QString& iconPath) : m_socket(socket) {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Qorvapix"));
  setObjectName(QStringLiteral("splash"));
  setFixedSize(360, 150);
  setStyleSheet(QStringLiteral(
      "QWidget#splash { background: #FFFFFF; border: 1px solid #DDDDDD; }"
      "QLabel#title { color: #1B1B1B; font-size: 16px; font-weight: bold; }"
      "QLabel#state { color: #666666; font-size: 13px; }"
      "QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; }"
      "QProgressBar::chunk { background: #2F80ED; border-radius: 3px; }"));
  // A QWidget subclass paints its style sheet background and border only with this attribute.
  setAttribute(Qt::WA_StyledBackground);

  auto* icon = new QLabel(this);
  QPixmap pixmap(iconPath);
  if (!pixmap.isNull()) {
    // Drawn large and scaled down, so it stays sharp at 150 % and 200 %.
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = pixmap.scaled(QSize(48, 48) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // At ratio 1.5 a square icon has 72 by 72 device pixels; setting the ratio makes it fill 48 by
    // 48 logical ones.
    scaled.setDevicePixelRatio(ratio);
    icon->setPixmap(scaled);
  }
  // Fixed even when no icon could be loaded, so the title keeps its place.
  icon->setFixedSize(48, 48);
  auto* title = new QLabel(QStringLiteral("Qorvapix"), this);
  title->setObjectName(QStringLiteral("title"));
  m_state = new QLabel(this);
  m_state->setObjectName(QStringLiteral("state"));
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(6);

  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  head->addWidget(icon);
  head->addWidget(title, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 22);
  column->addLayout(head);
  column->addStretch(1);
  column->addWidget(m_state);
  column->addSpacing(8);
  column->addWidget(m_progress);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // With a negative socket there is no notifier, and the window changes only through direct Apply
  // calls.
  if (m_socket >= 0) {
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  }
}

SplashWindow::~SplashWindow() {
  if (m_socket >= 0) ::close(m_socket);
}

bool SplashWindow::Apply(const std::string& line) {
  // rfind with position 0 can match only at the start, so this tests the prefix without searching
  // the whole line.
  if (line.rfind("state:", 0) == 0) {
    m_state->setText(QString::fromUtf8(line.substr(6)));
  } else if (line.rfind("progress:", 0) == 0) {
    // Parsing starts after the 9 characters of "progress:". Text that is no number gives 0, and
    // the next line limits the range: 150 becomes 100, -3 becomes 0.
    const long value = std::strtol(line.c_str() + 9, nullptr, 10);
    m_progress->setValue(value < 0 ? 0 : value > 100 ? 100 : static_cast<int>(value));
  } else if (line == "exit:") {
    return false;
  }
  return true;  // unknown lines are skipped
}

QString SplashWindow::StateText() const { return m_state->text(); }
int SplashWindow::Progress() const { return m_progress->value(); }

// Queued: the line may arrive while the window is still being shown, before the loop runs,
// where a direct exit would be lost.
void SplashWindow::End() {
  // A closed socket stays readable, so without this the notifier would keep firing until the
  // queued exit runs.
  m_notifier->setEnabled(false);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void SplashWindow::OnReadable() {
  char buffer[4096];
  ssize_t n;
  // MSG_DONTWAIT keeps the window from freezing when there is nothing to read, and a call
  // interrupted by a signal is repeated. Bytes beyond the buffer make the notifier fire again.
  do n = ::recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT); while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return;
  if (n <= 0) {  // the program has gone or closed the pipe
    End();
    return;
  }
  for (const std::string& line : m_reader.Feed(buffer, static_cast<size_t>(n))) {
    if (!Apply(line)) {
      // Lines after "exit:" in the same read are dropped.
      End();
      return;
    }
  }
}
