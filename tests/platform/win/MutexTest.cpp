/*
 * Pins down how CreateMutexW treats names within one process and across several. The first creator
 * gets a name, a later one gets a handle too but with ERROR_ALREADY_EXISTS, and the name is free
 * again once the holder closes its handle or dies. GetLastError is therefore read right after each
 * creation, before another call can change it. Two tests fork a child, which reports through its
 * exit status or a pipe.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "win/windows.h"

namespace {

// The process id keeps parallel test runs apart. A name shared with a child must be built before
// the fork, since the child has another id.
std::wstring UniqueName(const wchar_t* stem) {
  return std::wstring(L"MUTEX_test_") + stem + L"_" + std::to_wstring(getpid());
}

TEST(NamedMutex, FirstCreatorHoldsItAndLaterCreatorsSeeItExists) {
  const std::wstring name = UniqueName(L"same_process");
  HANDLE first = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  HANDLE second = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(second, nullptr);
  // An existing name is no failure: the handle is valid, and only the error code tells the two
  // cases apart.
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(CloseHandle(second));

  // Closing the holder frees the name for the next start.
  EXPECT_TRUE(CloseHandle(first));
  HANDLE third = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(third);
}

// If both separators were replaced by the same character, the second creation would report
// ERROR_ALREADY_EXISTS.
TEST(NamedMutex, NamesWithSeparatorsAreDistinctPlainNames) {
  const std::wstring a = L"Global\\" + UniqueName(L"sep");
  const std::wstring b = L"Global/" + UniqueName(L"sep");
  HANDLE ha = CreateMutexW(nullptr, FALSE, a.c_str());
  ASSERT_NE(ha, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE hb = CreateMutexW(nullptr, FALSE, b.c_str());
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(ha);
  CloseHandle(hb);
}

// Without a runtime folder the lock lives below the user's cache folder, which no other user
// can create first; a folder there that others may enter is not used.
TEST(NamedMutex, WithoutARuntimeFolderTheLockIsInTheUsersOwnCacheFolder) {
  char cacheTemplate[] = "/tmp/qpx-cache-XXXXXX";
  ASSERT_NE(mkdtemp(cacheTemplate), nullptr);
  const std::string cache = cacheTemplate;
  char host[256] = {};
  // One byte is held back because gethostname may cut a long name without ending it.
  gethostname(host, sizeof host - 1);
  const std::string folder = cache + "/qpx-" + host + "/qpx-mutex";
  // The environment is changed in a child, so the other tests keep theirs.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::wstring name = UniqueName(L"cache");
    // Open to others: refused.
    mkdir((cache + "/qpx-" + host).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    // The mode given to mkdir is cut by the umask, so it is set explicitly.
    chmod(folder.c_str(), 0755);
    // Each exit code names the step that failed. _exit skips the cleanup that belongs to the
    // parent's test run.
    if (CreateMutexW(nullptr, FALSE, name.c_str()) != nullptr) _exit(1);
    chmod(folder.c_str(), 0700);
    HANDLE held = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!held || GetLastError() != ERROR_SUCCESS) _exit(2);
    struct stat st {};
    std::string lock;
    // Narrowing loses nothing here, as the name is plain ASCII.
    for (char c : name) lock += static_cast<char>(c);
    if (stat((folder + "/" + lock + ".lock").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) _exit(3);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child step " << WEXITSTATUS(status);
  std::filesystem::remove_all(cache);
}

TEST(NamedMutex, MissingNameFails) {
  // Cleared so that an old error code cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L""), nullptr);
}

// Another process holds the name; once that process is gone (even killed), the name is free.
TEST(NamedMutex, AnotherProcessHoldsItUntilItDies) {
  const std::wstring name = UniqueName(L"other_process");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    const char ok = (h && GetLastError() == ERROR_SUCCESS) ? '1' : '0';
    // Written only after the creation, so the parent's read waits until the name is held.
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  // With its own write end closed, the parent's read ends with 0 bytes if the child dies early,
  // instead of blocking forever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  EXPECT_EQ(ok, '1');

  HANDLE second = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(second);

  kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped, the system has closed everything it held.
  waitpid(child, &status, 0);
  HANDLE after = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(after);
}

}  // namespace
