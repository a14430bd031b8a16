/*
 * Checks that a named mutex works as a single-instance marker, both inside one process and between
 * processes. CreateMutexW returns a valid handle whether or not the name is taken, so the tests
 * tell the two apart by reading the last error straight after the call. A name stays taken until
 * its holder closes the handle or its process ends.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "win/windows.h"

namespace {

// The process id keeps parallel test runs from meeting on the same name.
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

TEST(NamedMutex, NamesWithSeparatorsAreDistinctPlainNames) {
  // The two names differ only in the separator and are held together, so success for the second
  // shows that neither character is folded into the other.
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

TEST(NamedMutex, MissingNameFails) {
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L""), nullptr);
}

// Another process holds the name; once that process is gone (even killed), the name is free.
TEST(NamedMutex, AnotherProcessHoldsItUntilItDies) {
  // Built before the fork, because getpid() in the child would give a different name.
  const std::wstring name = UniqueName(L"other_process");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    const char ok = (h && GetLastError() == ERROR_SUCCESS) ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    // Keeps the handle open until the parent's signal ends the process.
    pause();
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking forever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  EXPECT_EQ(ok, '1');

  HANDLE second = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(second);

  // SIGKILL cannot be caught, so no cleanup code runs in the child. Waiting for it below ensures
  // that it has ended before the name is tried again.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  HANDLE after = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(after);
}

}  // namespace
