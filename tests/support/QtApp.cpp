/*
 * Keeps one Qt application per process, made on first request and found again through
 * QCoreApplication::instance(), and runs its event loop in short slices while a test waits.
 */
#include "support/QtApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace qpxtest {
namespace {

// Qt keeps references to argc and argv for the application's lifetime, so both need static
// storage.
int g_argc = 1;
char g_arg0[] = "qpx-test";
char* g_argv[] = {g_arg0, nullptr};

void PrepareEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

}  // namespace

QApplication* EnsureQtApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  // Qt picks its platform plugin while QApplication is constructed, so the variables must be set
  // before.
  PrepareEnvironment();
  // Lives until the process ends; tests never tear it down.
  return new QApplication(g_argc, g_argv);
}

QCoreApplication* EnsureQtCoreApp() {
  if (auto* app = QCoreApplication::instance()) return app;
  return new QCoreApplication(g_argc, g_argv);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace qpxtest
