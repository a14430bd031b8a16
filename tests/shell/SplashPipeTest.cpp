/*
 * Checks the one-way stream of text lines that tells a splash animation about the start-up's
 * state, progress and end. Some tests connect a client socket themselves and compare the received
 * bytes, while others let SplashPipe start a program and watch how it ends. Time limits show that
 * a client or program that is absent, gone or stuck cannot hold up the sender.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "shell/SplashPipe.h"
#include "support/SocketClient.h"
#include "support/TempDir.h"

namespace {

// The process id keeps test runs at the same time apart, and the stem separates the tests within
// one run.
std::wstring UniqueName(const wchar_t* stem) {
  return std::wstring(L"\\\\.\\pipe\\qpxsplash_") + stem + L"_" + std::to_wstring(getpid());
}

// Finds the local socket that stands behind the pipe name. It returns -1 when no path can be made,
// which the callers' descriptor checks would catch.
int ConnectClient(const std::wstring& name) {
  wchar_t wide[512];
  if (!WinNamedPipePath(name.c_str(), wide, 512)) return -1;
  return qpxtest::ConnectLocalSocket(qpxtest::Narrow(wide));
}

using Clock = std::chrono::steady_clock;

TEST(SplashPipeLines, AreTheWireFormatByteForByte) {
  EXPECT_EQ(SplashPipe::StateLine("加载中..."), "state:\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\xAD...\n");
  // Negative values become 0, but there is no upper limit: INT32_MAX is written out in full.
  struct Case {
    int32_t value;
    const char* line;
  } cases[] = {{-5, "progress:0\n"}, {0, "progress:0\n"}, {30, "progress:30\n"}, {100, "progress:100\n"},
               {INT32_MIN, "progress:0\n"}, {INT32_MAX, "progress:2147483647\n"}};
  for (const Case& c : cases) EXPECT_EQ(SplashPipe::ProgressLine(c.value), c.line) << c.value;
  // Nine characters for "progress:", one digit and the line feed make 11, so no closing null is
  // part of the line.
  EXPECT_EQ(SplashPipe::ProgressLine(-5).size(), 11u);
  EXPECT_EQ(SplashPipe::ExitLine(), "exit:\n");
}

TEST(SplashPipe, FakeClientReceivesTheStartUpStream) {
  const std::wstring name = UniqueName(L"stream");
  SplashPipe pipe(name);
  ASSERT_TRUE(pipe.HasPipe());
  int client = ConnectClient(name);
  ASSERT_GE(client, 0);
  pipe.SendState("加载中...");
  for (int value : {30, 60, 80, 100, -5}) pipe.SendProgress(value);
  pipe.SendExit();
  EXPECT_EQ(qpxtest::ReadAvailable(client),
            "state:加载中...\nprogress:30\nprogress:60\nprogress:80\nprogress:100\nprogress:0\nexit:\n");
  close(client);
}

TEST(SplashPipe, NoClientNeverBlocksAndDropsTheLines) {
  const std::wstring name = UniqueName(L"noclient");
  SplashPipe pipe(name);
  const auto start = Clock::now();
  // These three lines have no receiver and are not kept: the client that connects below reads only
  // the 100.
  pipe.SendState("x");
  pipe.SendProgress(30);
  pipe.SendExit();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  // A client coming later sees only what is sent after it came.
  int client = ConnectClient(name);
  pipe.SendProgress(100);
  EXPECT_EQ(qpxtest::ReadAvailable(client), "progress:100\n");
  close(client);
}

TEST(SplashPipe, ClientThatLeftNeverBlocksNorEndsTheProgram) {
  const std::wstring name = UniqueName(L"gone");
  SplashPipe pipe(name);
  int client = ConnectClient(name);
  pipe.SendProgress(30);
  close(client);
  const auto start = Clock::now();
  // Writing to a socket whose other end is closed raises SIGPIPE, which ends a process by default.
  // Fifty sends give that every chance to happen, and they must not block either.
  for (int i = 0; i < 50; ++i) pipe.SendProgress(i);
  pipe.SendExit();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(SplashPipe, SecondServerIsRefusedAndTheFirstKeepsItsClient) {
  const std::wstring name = UniqueName(L"second");
  SplashPipe first(name);
  ASSERT_TRUE(first.HasPipe());
  int client = ConnectClient(name);
  {
    // The inner scope destroys the refused server while the first is still in use, so the check
    // below also shows that its destructor leaves the first one's client connected.
    SplashPipe second(name);
    EXPECT_FALSE(second.HasPipe());
    second.SendProgress(99);
    second.SendExit();
  }
  first.SendProgress(60);
  EXPECT_EQ(qpxtest::ReadAvailable(client), "progress:60\n");
  close(client);
}

TEST(SplashPipe, MissingAnimationProgramCostsNoWait) {
  const auto start = Clock::now();
  SplashPipe pipe(UniqueName(L"missing"), L"/nonexistent/QorvapixCvtSplash");
  EXPECT_FALSE(pipe.HasAnimation());
  pipe.SendExit();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(SplashPipe, AnimationThatNeverConnectsIsEndedAfterTheBoundedWait) {
  qpxtest::TempDir dir;
  // With exec, sleep takes over the shell's process, so ending that one process leaves no sleep
  // behind.
  const std::string script = dir.Write("hung.sh", "#!/bin/sh\nexec sleep 60\n");
  chmod(script.c_str(), 0700);
  const auto start = Clock::now();
  // The wait is set to 300 ms and the script runs for 60 seconds. Staying under 5 seconds shows
  // that the constructor gave up on the script instead of waiting for its end.
  SplashPipe pipe(UniqueName(L"hung"), qpxtest::Widen(script), 300);
  EXPECT_FALSE(pipe.HasAnimation());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(SplashPipe, AnimationProgramShowsTheStreamAndEndsOnExit) {
  const std::wstring program = qpxtest::Widen(qpxtest::ProgramDir() + "/QorvapixCvtSplash");
  SplashPipe pipe(UniqueName(L"animation"), program);
  ASSERT_TRUE(pipe.HasAnimation());  // started and connected (offscreen platform)
  pipe.SendState("加载中...");
  for (int value : {30, 60, 80, 100}) pipe.SendProgress(value);
  const auto start = Clock::now();
  // The call returns after the animation has ended, so HasAnimation() can be checked at once.
  pipe.SendExit();
  EXPECT_FALSE(pipe.HasAnimation());
  // It ended by itself on the exit line, well before the bound.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(SplashPipe::kAnimationWaitMs));
}

}  // namespace
