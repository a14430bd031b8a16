/*
 * Runs CChildProcess against real programs in /bin, apart from one table test of the command line
 * text. The tests cover quoting, failed starts, waits with and without a process, termination and
 * destruction. Where an exit code is wanted, Start is followed by a WaitFor with a limit, so a
 * child that hangs fails the test instead of blocking the run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/CChildProcess.h"
#include "support/TempDir.h"

namespace {

TEST(ChildProcessCommandLine, QuotesTheProgramAndJoinsTheArgumentsWithOneBlank) {
  struct Case {
    std::vector<std::wstring> arguments;
    const wchar_t* expected;
  } cases[] = {
      {{}, L"\"/opt/p\""},
      {{L"a", L"b"}, L"\"/opt/p\" a b"},
      {{L"two words"}, L"\"/opt/p\" \"two words\""},
      {{L""}, L"\"/opt/p\" \"\""},
      {{L"say \"hi\""}, L"\"/opt/p\" \"say \\\"hi\\\"\""},
      {{L"end\\ "}, L"\"/opt/p\" \"end\\ \""},
      {{L"tail\\ x\\"}, L"\"/opt/p\" \"tail\\ x\\\\\""},
  };
  for (const Case& c : cases) EXPECT_EQ(CChildProcess::BuildCommandLine(L"/opt/p", c.arguments), c.expected);
}

TEST(ChildProcess, EveryArgumentReachesTheChildAsItStands) {
  qpxtest::TempDir dir;
  const std::string out = dir.File("argv.txt");
  // After -c, sh takes the script and then $0, here the output file; "$@" begins at "two words".
  // printf repeats its format for each argument, so the empty one shows up as two adjacent bars.
  const std::vector<std::wstring> arguments = {L"-c", L"printf '%s|' \"$@\" > \"$0\"", qpxtest::Widen(out),
                                               L"two words", L"x\"y", L"back\\slash\\", L"", L"; rm -rf x",
                                               L"$(id)"};
  CChildProcess child;
  ASSERT_EQ(child.Start(L"/bin/sh", arguments, true), 0);
  DWORD code = 99;
  ASSERT_TRUE(child.WaitFor(10000, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(qpxtest::ReadFileBytes(out), "two words|x\"y|back\\slash\\||; rm -rf x|$(id)|");
}

TEST(ChildProcess, StartFailuresStartNothing) {
  CChildProcess child;
  EXPECT_EQ(child.Start(L"/nonexistent/program", {}, false), CChildProcess::kProgramNotFound);
  EXPECT_FALSE(child.IsHeld());
  // The program exists; the 40000 characters exceed the 32767 a Windows command line may hold.
  EXPECT_EQ(child.Start(L"/bin/true", {std::wstring(40000, L'a')}, false), CChildProcess::kStartFailed);
  EXPECT_FALSE(child.IsHeld());
  // The refused line is never kept.
  EXPECT_EQ(child.CommandLine(), L"\"/nonexistent/program\"");
}

TEST(ChildProcess, WithoutAProcessWaitsAndTerminationSucceedAtOnce) {
  CChildProcess child;
  DWORD code = 42;
  EXPECT_TRUE(child.Wait(&code));
  EXPECT_TRUE(child.WaitFor(0, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(child.Terminate());
}

TEST(ChildProcess, BoundedWaitTimesOutAndTerminationEndsWithCodeOne) {
  CChildProcess child;
  ASSERT_EQ(child.Start(L"/bin/sleep", {L"30"}, true), 0);
  DWORD code = 0;
  EXPECT_FALSE(child.WaitFor(50, &code));
  EXPECT_TRUE(child.Terminate());
  ASSERT_TRUE(child.WaitFor(5000, &code));
  EXPECT_EQ(code, 1u);
  child.CloseProcess();
  EXPECT_FALSE(child.IsHeld());
}

TEST(ChildProcess, DestructorNeverWaitsWithoutEnd) {
  const auto start = std::chrono::steady_clock::now();
  {
    CChildProcess child;
    ASSERT_EQ(child.Start(L"/bin/sleep", {L"60"}, true), 0);
  }
  // The inner scope has already run the destructor. Waiting out the 60 second sleep would break
  // this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
