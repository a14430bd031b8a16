// crash-answer-shot OUT.png
//
// The start after a crash, as a user sees it: a child of this tool prepares crash catching as
// the program does and crashes, leaving its report in a fresh data folder; then the program
// starts in-process, sends the report to a loopback https server standing in for the
// crash-report service, and shows its answer over the main window. The whole screen is
// grabbed into OUT.png (under Xvfb or on a desktop).

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/CBLLDumpCatchUpload.h"
#include "services/ServicesModule.h"
#include "shell/DataFolders.h"
#include "shell/EntryPoint.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "svclib/FakeServices.h"
#include "tools/shot-harness/ShotHarness.h"
#include "win/windows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crash-answer-shot OUT.png\n");
    return 2;
  }
  const std::string out = argv[1];
  // A world of its own: data folder, and the runtime folder that holds the single-instance
  // guard (a program already running for the same user must not take the start over).
  qpxtest::TempDir data, runtime;
  setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  chmod(runtime.Path().c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  qpxtest::ClearProxyEnvironment();

  // The crashed run.
  const pid_t child = fork();
  if (child == 0) {
    InitCrashCatching(GetLogFolder());
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSIGNALED(status)) {
    std::fprintf(stderr, "crash-answer-shot: the child did not crash\n");
    return 1;
  }

  // The next start, with a server that answers the report.
  qpxtest::HttpTestServer server{qpxtest::HttpTestServer::Mode::Tls};
  server.Route("/DoLoadLog.php", qpxtest::HttpReply::Text(200, "崩溃报告已收到，感谢您的反馈！\n编号：20270103-0042"));
  svcfake::FakeServices services;
  services.SetAnswer("GetReportSwitch", L"1");
  ServicesModule::Instance().UseRoot(&services);
  ServicesSettings settings;
  settings.crashReportUrl = qpxtest::Widen(server.Url("/DoLoadLog.php"));
  ServicesModule::Instance().UseSettings(settings);
  CrashObserver()->SetCaPath(server.CertFile());

  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  RunWhenMainWindowShows("crash-answer-shot", [&](HWND) {
    // The answer's dialog runs its own loop: grab the screen while it shows, then end.
    QTimer::singleShot(900, [&] {
      QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
      const bool saved = shot.save(QString::fromLocal8Bit(out.c_str()), "PNG");
      std::printf("%s: %dx%d, %zu report(s) received\n", out.c_str(), shot.width(), shot.height(),
                  server.Requests().size());
      std::fflush(stdout);
      std::_Exit(saved && server.Requests().size() == 1 ? 0 : 1);
    });
  });
  return wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
