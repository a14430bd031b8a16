/*
 * Checks that one process can find and raise another's window, and that leftovers of ended
 * processes are cleared away. The first test spawns a helper program, keeps its own message loop
 * running meanwhile, and then judges the helper by its exit code, its piped output and the state
 * the window ends up in. The second plants a socket file named after an ended process and expects
 * a window search to delete it.
 */
#include <gtest/gtest.h>

#include "../../../platform/win/src/runtime_folder.h"

#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

extern char** environ;

using namespace wintest;

namespace {

// Resolved from the running binary, so the helper is found next to it whatever the working
// directory is.
std::string PeerPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "win_peer").string();
}

struct PeerRun {
  // WEXITSTATUS yields 0 to 255, so -1 cannot be mistaken for a real exit code; it stays when the
  // spawn fails or a signal ends the peer.
  int exitCode = -1;
  std::string output;
};

// Starts the peer and serves this process's windows until it has ended.
PeerRun RunPeerWhileServing(const std::string& cls, const std::string& title, const std::string& tries = "30") {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string path = PeerPath();
  std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(cls.c_str()),
                             const_cast<char*>(title.c_str()), const_cast<char*>(tries.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the read loop below would never see end of
  // file.
  close(out[1]);
  PeerRun run;
  if (rc != 0) {
    close(out[0]);
    return run;
  }
  struct Ctx {
    pid_t pid;
    int status = 0;
    int waited = 0;
    bool done = false;
  } ctx{pid};
  // The wait is polled from a timer because a blocking waitpid would stop the message loop, and
  // with it the serving of the peer.
  HWND poller = MakeWindow([&ctx](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_TIMER) return std::nullopt;
    if (waitpid(ctx.pid, &ctx.status, WNOHANG) == ctx.pid || ++ctx.waited > 500) {
      ctx.done = true;
      PostQuitMessage(0);
    }
    return 0;
  });
  SetTimer(poller, 1, 20, nullptr);
  WinRunMessageLoop();
  DestroyWindow(poller);
  if (!ctx.done || !WIFEXITED(ctx.status)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  } else {
    run.exitCode = WEXITSTATUS(ctx.status);
  }
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) run.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  return run;
}

TEST(WindowRemote, ASecondProcessFindsTheWindowByClassAndTitleAndRaisesIt) {
  qpxtest::EnsureQtApp();
  // The process id keeps test runs side by side from finding each other's windows.
  const std::string cls = "MainClsPeerTest" + std::to_string(getpid());
  const std::wstring wcls = QString::fromStdString(cls).toStdWString();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = wcls.c_str();
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND main = CreateWindowExW(0, wcls.c_str(), L"Qorvapix 转换", WS_POPUP, 10, 10, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main));

  PeerRun run = RunPeerWhileServing(cls, "Qorvapix 转换");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("found iconic=1 title=Qorvapix 转换"), std::string::npos) << run.output;
  EXPECT_FALSE(IsIconic(main));
  EXPECT_TRUE(IsWindowVisible(main));

  // A title that does not match is not found.
  PeerRun miss = RunPeerWhileServing(cls, "Qorvapix", "1");
  // "Qorvapix" is only the beginning of the real title, so this shows that a prefix is not enough.
  EXPECT_EQ(miss.exitCode, 1) << miss.output;
  DestroyWindow(main);
}

TEST(WindowRemote, SocketsOfDeadProcessesAreIgnoredAndRemoved) {
  qpxtest::EnsureQtApp();
  // A socket nobody listens on, named after a process that has ended.
  pid_t child = fork();
  // _exit leaves without running the exit handlers copied from the test process.
  if (child == 0) _exit(0);
  // Reaping matters: until then the child lingers as a zombie and its id still counts as existing.
  waitpid(child, nullptr, 0);
  HWND mine = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"publisher");  // makes our own folder
  const std::string folder = winlayer::PrivateRuntimeFolder("qpx-windows");
  ASSERT_TRUE(std::filesystem::exists(folder + "/" + std::to_string(getpid()) + ".sock")) << folder;
  const std::string stale = folder + "/" + std::to_string(child) + ".sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << stale;
  // Closing a bound Unix socket does not remove its file, which is how the stale entry comes
  // about.
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(stale));
  EXPECT_EQ(FindWindowW(L"NoSuchClassAnywhere", nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(stale));
  DestroyWindow(mine);
}

}  // namespace
