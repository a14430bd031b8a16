/*
 * Launches ordinary Unix programs through CreateProcessW and checks command line splitting, exit
 * codes, start errors, waiting and termination, plus the open file limit behind _setmaxstdio.
 * Commands that end by themselves go through RunCommand, which sends their output to a file, waits
 * for the end and hands everything back in a RunResult. The timeout test calls the API directly,
 * because it needs the handles while the child is still running.
 */
#include "support/TempDir.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// error is meaningful only when started is FALSE. In that case exitCode and output keep their
// defaults, so a test must look at started first.
struct RunResult {
  BOOL started = FALSE;
  DWORD error = 0;
  DWORD exitCode = 0;
  std::string output;
};

// Runs a command line with its standard output in a file and waits for it.
RunResult RunCommand(const std::wstring& commandLine, const wchar_t* directory = nullptr) {
  TempDir dir;
  RunResult r;
  HANDLE out = CreateFileW(dir.WFile("out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  // CreateProcessW wants a writable command line, so the text is copied. The iterators leave out
  // the string's terminator, hence the 0 added by hand.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  // Handle inheritance is TRUE so that the child can use the output file given in si.
  r.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory,
                             &si, &pi);
  // Taken before CloseHandle, which could replace the last error.
  r.error = GetLastError();
  CloseHandle(out);
  if (!r.started) return r;
  // The output is read only after this wait, as a running child may not have written all of it.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  GetExitCodeProcess(pi.hProcess, &r.exitCode);
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  r.output = ReadFileBytes(dir.File("out"));
  return r;
}

}  // namespace

TEST(CreateProcess, SplitsTheCommandLineByWindowsRulesWithoutAShell) {
  // A doubled quote depends on where it stands: outside quotes it opens and closes an empty
  // stretch (a""b gives ab), inside quotes it yields one literal quote ("a""b" gives a"b).
  struct Case {
    const wchar_t* args;
    const char* printed;
  } cases[] = {
      {L"a b", "[a][b]"},
      {L"\"a b\" c", "[a b][c]"},
      {L"a\\\\\\\"b", "[a\\\"b]"},    // three backslashes and a quote: one backslash, a quote
      {L"\"a\\\\\" b", "[a\\][b]"},   // two backslashes before a closing quote: one
      {L"\\\\server\\x", "[\\\\server\\x]"},  // backslashes without a quote stay
      {L"a\"\"b", "[ab]"},
      {L"\"a\"\"b\"", "[a\"b]"},
      {L"\"a;b\" $(id) `id` |x", "[a;b][$(id)][`id`][|x]"},  // nothing a shell would read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.args));
    // printf repeats its format until the arguments run out, so each argument appears in its own
    // brackets: a b prints [a][b].
    RunResult r = RunCommand(std::wstring(L"\"/usr/bin/printf\" [%s] ") + c.args);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.output, c.printed);
    EXPECT_EQ(r.exitCode, 0u);
  }
}

TEST(CreateProcess, ReportsExitCodesAndRunsInTheGivenFolder) {
  RunResult r = RunCommand(L"sh -c \"exit 7\"");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7u);
  TempDir dir;
  char real[4096];
  // pwd may print the folder with links resolved, so the expected text is resolved as well.
  ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
  r = RunCommand(L"pwd", dir.WPath().c_str());
  EXPECT_EQ(r.output, std::string(real) + "\n");
  // A missing start folder makes the launch itself fail, instead of showing up as an exit code of
  // the child.
  r = RunCommand(L"pwd", dir.WFile("missing").c_str());
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(CreateProcess, ExeNamesMapToTheFileWithoutExtension) {
  TempDir dir;
  std::string tool = dir.Write("tool", "#!/bin/sh\necho tool:$1\n");
  chmod(tool.c_str(), 0755);
  // Written without an execute bit, so the start fails on permission. The photo below gets the bit
  // and must fail on its content instead.
  dir.Write("plain", "not a program");
  std::string marked = dir.Write("photo.jpg", "\xFF\xD8\xFF\xE0 not a program either");
  chmod(marked.c_str(), 0755);
  RunResult r = RunCommand(L"\"" + dir.WFile("tool.exe") + L"\" hi");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.output, "tool:hi\n");

  struct Case {
    std::wstring line;
    DWORD error;
  } cases[] = {
      {L"\"" + dir.WFile("missing.exe") + L"\"", ERROR_FILE_NOT_FOUND},
      {L"no-such-program-qpx", ERROR_FILE_NOT_FOUND},
      {L"\"" + dir.WFile("plain") + L"\"", ERROR_ACCESS_DENIED},
      {L"\"" + dir.WFile("photo.jpg") + L"\"", ERROR_BAD_EXE_FORMAT},
      {L"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.line));
    r = RunCommand(c.line);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(CreateProcess, WaitTimesOutAndTerminateSetsTheExitCode) {
  wchar_t line[] = L"sleep 30";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_GT(pi.dwProcessId, 0u);
  EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
  // 50 ms is far less than the 30 s sleep, so the wait has to time out, and the exit code then
  // reads as STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 1));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  // The thread handle must be signalled too once the process has ended; a timeout of 0 only looks
  // and doesn't wait.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 1u);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 5));  // already ended: nothing to do
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(OpenFileLimit, RaisesTheSoftLimitToTheHardLimit) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max < 512) GTEST_SKIP() << "hard limit too low for the test";
  struct rlimit low = saved;
  // Starts from a known soft limit of 256, which leaves room to raise it to 512 under any hard
  // limit the check above lets through.
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_EQ(_getmaxstdio(), 256);
  EXPECT_EQ(_setmaxstdio(512), 512);
  struct rlimit now;
  getrlimit(RLIMIT_NOFILE, &now);
  if (saved.rlim_max != RLIM_INFINITY) {
    // A request for 512 returns 512 but lifts the soft limit all the way: with a hard limit of
    // 4096, rlim_cur becomes 4096.
    EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    // More than the hard limit allows: raised as far as it goes, reported as a failure.
    EXPECT_EQ(_setmaxstdio(static_cast<int>(saved.rlim_max) + 1), -1);
  }
  EXPECT_EQ(_setmaxstdio(0), -1);
  // The limit belongs to the whole process, so it is put back for the tests that run later.
  setrlimit(RLIMIT_NOFILE, &saved);
}
