/*
 * Tests the splash window's input path: bytes are cut into lines by the reader, a line is applied
 * to the window, and a closed pipe ends the event loop. The window tests need the QApplication
 * that main creates before the run.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <sys/socket.h>
#include <unistd.h>

#include "shell/splash/SplashWindow.h"

namespace {

TEST(SplashLineReader, SplitsAtLineFeedsWhateverThePieces) {
  SplashLineReader reader;
  // A piece without a line feed yields nothing but is kept, so "sta" and "te:a" join into one
  // line.
  EXPECT_TRUE(reader.Feed("sta", 3).empty());
  auto lines = reader.Feed("te:a\nprogress:3", 15);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "state:a");
  lines = reader.Feed("0\nexit:\n", 8);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "progress:30");
  EXPECT_EQ(lines[1], "exit:");
}

TEST(SplashWindow, AppliesStateProgressAndEndsOnExit) {
  SplashWindow window(-1, QString());
  struct Case {
    const char* line;
    bool goesOn;
    const char* state;
    int progress;
  } cases[] = {
      {"state:加载中...", true, "加载中...", 0},
      {"progress:30", true, "加载中...", 30},
      {"progress:250", true, "加载中...", 100},
      {"progress:-4", true, "加载中...", 0},
      {"progress:60", true, "加载中...", 60},
      {"hello", true, "加载中...", 60},
      {"exit:", false, "加载中...", 60},
  };
  // The rows share one window, so their order matters: "hello" expects the 60 left by the row
  // before it.
  for (const Case& c : cases) {
    EXPECT_EQ(window.Apply(c.line), c.goesOn) << c.line;
    EXPECT_EQ(window.StateText(), QString::fromUtf8(c.state)) << c.line;
    EXPECT_EQ(window.Progress(), c.progress) << c.line;
  }
}

TEST(SplashWindow, QuitsTheLoopWhenThePipeCloses) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  SplashWindow window(pair[0], QString());
  const char bytes[] = "state:x\nprogress:80\n";
  ASSERT_EQ(write(pair[1], bytes, sizeof(bytes) - 1), static_cast<ssize_t>(sizeof(bytes) - 1));
  // Closed before the loop runs, so both lines must still be read from the socket's buffer.
  close(pair[1]);
  QApplication::exec();  // ends on the closed pipe
  EXPECT_EQ(window.StateText(), QStringLiteral("x"));
  EXPECT_EQ(window.Progress(), 80);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
