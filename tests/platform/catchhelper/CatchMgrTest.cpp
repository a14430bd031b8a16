// The crash-catch library in real crashing children: one report with the fields set at
// start-up, a back-trace and the modules, and the child dies with its own signal.
#include "catchhelper/CatchApi.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qpxtest::ChildEnd;
using qpxtest::ReadFileBytes;
using qpxtest::RunChild;
using qpxtest::TempDir;

// Picks files by their name prefix, so others in the folder, such as delivered.out, are not
// counted. A folder that cannot be opened gives an empty list, and the names come in directory
// order, unsorted.
std::vector<std::string> Reports(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.rfind(kCatchReportPrefix, 0) == 0) names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Runs the crasher with the library, the report folder and a mode that selects what the child
// does. The answer matters to the deliver runs: 0 leaves the report in place, 1 has it removed.
ChildEnd Crash(const TempDir& dir, const std::string& mode, const std::string& answer = "0") {
  return RunChild({QPX_CATCH_CRASHER, QPX_CATCH_LIBRARY, dir.Path(), mode, answer}, 30);
}

// signal is how the parent sees the child die, signalLine what the report must say, so the two can
// be checked against each other.
struct CrashCase {
  const char* mode;
  int signal;
  const char* signalLine;
};

TEST(CatchMgrTest, CrashLeavesOneReportAndDiesWithItsSignal) {
  const CrashCase cases[] = {
      {"segv", SIGSEGV, "signal=11\n"},
      {"abort", SIGABRT, "signal=6\n"},
      {"overflow", SIGSEGV, "signal=11\n"},  // on a worker thread, out of stack
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    ChildEnd end = Crash(dir, c.mode);
    ASSERT_FALSE(end.timedOut);
    ASSERT_TRUE(end.signaled);
    EXPECT_EQ(end.signal, c.signal);
    std::vector<std::string> reports = Reports(dir.Path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string text = ReadFileBytes(dir.File(reports[0]));
    EXPECT_NE(text.find(c.signalLine), std::string::npos) << text;
    EXPECT_NE(text.find("\nvform=3.6.7\n"), std::string::npos);
    // A line break in a field cannot start a line of its own.
    EXPECT_NE(text.find("\nuid=U-42 second line\n"), std::string::npos);
    EXPECT_NE(text.find("\nmcode=M-7\n"), std::string::npos);
    const size_t trace = text.find("[backtrace]\n");
    const size_t modules = text.find("[modules]\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(modules, std::string::npos);
    EXPECT_NE(text.find("catch_crasher", trace), std::string::npos) << "no frame of the child";
    EXPECT_NE(text.find("catchhelper.so", modules), std::string::npos);
  }
}

TEST(CatchMgrTest, FaultAddressIsRecorded) {
  TempDir dir;
  ASSERT_TRUE(Crash(dir, "segv").signaled);
  std::vector<std::string> reports = Reports(dir.Path());
  ASSERT_EQ(reports.size(), 1u);
  // The report pads the address to 16 hex digits, whereas the delivered record further down shows
  // the same fault as 0x10.
  EXPECT_NE(ReadFileBytes(dir.File(reports[0])).find("\naddress=0x0000000000000010\n"), std::string::npos);
}

TEST(CatchMgrTest, CrashInsideTheHandlerEndsTheProcessWithoutLooping) {
  TempDir dir;
  ChildEnd end = Crash(dir, "nested");
  // A handler that kept re-entering itself would show up as a timeout, so looping is ruled out
  // before the signal is looked at.
  ASSERT_FALSE(end.timedOut);
  ASSERT_TRUE(end.signaled);
  EXPECT_EQ(end.signal, SIGSEGV);
  std::vector<std::string> reports = Reports(dir.Path());
  ASSERT_EQ(reports.size(), 1u);
  // The header was written before the second crash; nothing after it.
  const std::string text = ReadFileBytes(dir.File(reports[0]));
  EXPECT_NE(text.find("signal=11\n"), std::string::npos);
  EXPECT_EQ(text.find("[backtrace]"), std::string::npos);
}

TEST(CatchMgrTest, NextStartDeliversTheReportAndRemovesItWhenHandled) {
  TempDir dir;
  // This child only leaves a report behind; the delivery takes place in a second process started
  // on the same folder.
  ASSERT_TRUE(Crash(dir, "segv").signaled);
  ASSERT_EQ(Reports(dir.Path()).size(), 1u);

  // Not handled (answer 0): the report stays for a later run.
  ChildEnd kept = Crash(dir, "deliver", "0");
  ASSERT_TRUE(kept.exited);
  EXPECT_EQ(kept.exitCode, 0);
  std::string delivered = ReadFileBytes(dir.File("delivered.out"));
  // rfind with position 0 matches only at the very start. In the record, 11 is the signal and 0x10
  // the fault address.
  EXPECT_EQ(delivered.rfind("record 11 1 0x10\n", 0), 0u) << delivered;
  EXPECT_NE(delivered.find("[backtrace]"), std::string::npos);
  EXPECT_EQ(Reports(dir.Path()).size(), 1u);

  // Handled (answer 1): removed.
  ASSERT_TRUE(Crash(dir, "deliver", "1").exited);
  EXPECT_TRUE(Reports(dir.Path()).empty());
}

TEST(CatchMgrTest, KeepsOnlyTheNewestReports) {
  TempDir dir;
  // Creates three reports more than the limit, numbered by i in their names, so the next start has
  // three to remove.
  for (int i = 0; i < kCatchReportsKept + 3; ++i) {
    dir.Write(std::string(kCatchReportPrefix) + "00000000000" + std::to_string(i) + "-1.txt", "signal=11\n");
  }
  // Answer 0 leaves the delivered report in place, so the drop in the count comes from the limit
  // alone.
  ASSERT_TRUE(Crash(dir, "deliver", "0").exited);
  std::vector<std::string> reports = Reports(dir.Path());
  EXPECT_EQ(reports.size(), static_cast<size_t>(kCatchReportsKept));
  // The newest was the one delivered.
  EXPECT_NE(ReadFileBytes(dir.File("delivered.out")).find("record 11"), std::string::npos);
}

}  // namespace
