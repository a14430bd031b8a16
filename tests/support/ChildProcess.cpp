/*
 * Starts a program with changed sanitizer options, then polls until it ends or the time limit
 * passes. The result tells exit, signal and time-out apart; a failed start leaves its defaults.
 */
#include "support/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace qpxtest {

ChildEnd RunChild(const std::vector<std::string>& argv, int timeoutSeconds) {
  ChildEnd end;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The inherited settings are dropped so that the ones appended below are the sole entries of
    // those names.
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*e, "UBSAN_OPTIONS=", 14) != 0) env.push_back(*e);
  }
  env.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
                "detect_leaks=0");
  env.push_back("UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0");
  std::vector<char*> envp, args;
  // These pointers lead into the strings of env, which must not grow or change from here until the
  // spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (argv.empty() || ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return end;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The child is already reaped; exited and signaled stay false, although a signal ended it.
      end.timedOut = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) {
    end.exited = true;
    end.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signaled = true;
    end.signal = WTERMSIG(status);
  }
  return end;
}

}  // namespace qpxtest
