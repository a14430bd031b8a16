/*
 * Checks that the last error is kept per thread, and that SetLastErrorFromErrno both returns and
 * stores the Windows number for the current errno.
 */
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at a value that the check below would reject if the thread left it unwritten.
  DWORD seenByOther = 12345;
  std::thread([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
  }).join();
  EXPECT_EQ(seenByOther, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(LastError, MapsPosixErrorsToWindowsNumbers) {
  struct Case {
    int err;
    DWORD expected;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EEXIST, 183}, {ENOSPC, 112}, {ENOTEMPTY, 145},
  };
  for (const Case& c : cases) {
    errno = c.err;
    EXPECT_EQ(SetLastErrorFromErrno(), c.expected) << c.err;
    EXPECT_EQ(GetLastError(), c.expected);
  }
}
