// Two real starts of the program: the second finds the first, raises its window and exits 0.
// Both run on Qt's offscreen platform in a private runtime folder (named mutex, window
// registry) and data folder.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/QtApp.h"
#include "support/TempDir.h"
#include "win/windows.h"

extern char** environ;

namespace {

pid_t Start(const std::string& program) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // toolkit warnings
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits while serving this process's Qt events; the exit code, or -1 on time-out.
int WaitExit(pid_t pid, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return -1;
}

HWND WaitForMainWindow(int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    if (HWND found = FindWindowW(L"MainClsQorvapixCvt", L"Qorvapix")) return found;
    QThread::msleep(50);
  }
  return nullptr;
}

TEST(SingleInstance, ASecondStartRaisesTheFirstWindowAndExitsZero) {
  const std::string program = qpxtest::ProgramDir() + "/QorvapixCvt";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

  const pid_t first = Start(program);
  ASSERT_GT(first, 0);
  HWND main = WaitForMainWindow(20000);
  ASSERT_NE(main, nullptr) << "the first start shows no main window";
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main));

  const pid_t second = Start(program);
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitExit(second, 20000), 0);
  EXPECT_FALSE(IsIconic(main)) << "the first window was not restored";
  EXPECT_TRUE(IsWindowVisible(main));
  // The first instance goes on running.
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);
  kill(first, SIGTERM);
  WaitExit(first, 10000);
}

}  // namespace

int main(int argc, char** argv) {
  // A private runtime and data folder before anything reads them: the program instances and
  // this process must meet there, and nowhere else.
  static qpxtest::TempDir runtime;
  chmod(runtime.Path().c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  static qpxtest::TempDir data;
  setenv("XDG_DATA_HOME", (data.Path() + "/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (data.Path() + "/config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  WinInitGuiEnvironment();
  qpxtest::EnsureQtApp();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
