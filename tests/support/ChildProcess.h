#pragma once
// Runs a helper program of the tests as a child and waits for it, bounded in time. Crashing
// children run without the sanitizers' own fatal-signal handlers, so the program's handlers
// are the ones that run.

#include <string>
#include <vector>

namespace qpxtest {

struct ChildEnd {
  bool exited = false;     // normal exit (code below)
  int exitCode = -1;
  bool signaled = false;   // killed by a signal (signal below)
  int signal = 0;
  bool timedOut = false;   // still running at the limit: killed
};

// argv[0] is the program's absolute path. The environment is this process's plus
// ASAN_OPTIONS/UBSAN_OPTIONS that leave SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT alone.
ChildEnd RunChild(const std::vector<std::string>& argv, int timeoutSeconds);

}  // namespace qpxtest
