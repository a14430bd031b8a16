/*
 * Runs a test body without root's rights and brings its outcome back to the calling test. As root
 * it forks; the child drops its rights, runs the body and reports through its exit code, which the
 * parent turns into a pass, a failure or a skip.
 */
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace qpxtest {

namespace {

// Exit code for a refused switch, distinct from the 0 and 1 that report the body's outcome.
constexpr int kNoSwitch = 77;

}  // namespace

void RunUnprivileged(const std::function<void()>& body, const std::string& handOver) {
  if (geteuid() != 0) {
    body();
    return;
  }
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  if (!handOver.empty()) {
    std::error_code error;
    // lchown changes a link itself, so a link's target outside the folder keeps its owner.
    if (lchown(handOver.c_str(), uid, gid) != 0) GTEST_SKIP() << "cannot give " << handOver << " to nobody";
    for (auto it = std::filesystem::recursive_directory_iterator(handOver, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (lchown(it->path().c_str(), uid, gid) != 0) GTEST_SKIP() << "cannot give " << it->path() << " to nobody";
    }
  }
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The user goes last: once setuid has given up root, changing the groups would be refused.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(kNoSwitch);
    body();
    std::fflush(stdout);
    // _exit leaves without running the exit handlers and static destructors inherited from the
    // parent.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSwitch)
    GTEST_SKIP() << "root could not switch to the user nobody: run this test as an ordinary user";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run as the user nobody failed (see above)";
}

}  // namespace qpxtest
