/*
 * Checks CImgAnalyzeTask::Analyze, which opens the file named in a CImgTaskResult, lets the engine
 * probe it, and writes size text and dimensions into the same result. A fake engine supplies the
 * probe values, and the registry's count of created engines shows whether the engine was reached
 * at all. The return value and result.status are separate codes and are checked separately.
 */
#include "conversion/CImgAnalyzeTask.h"

#include "conversion/support/FakeImgConvert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

using qpxtest::FakeEngineScope;
using qpxtest::FakeImgConvert;

TEST(ImgAnalyzeTask, ReportsSizeTextAndDimensionsOfAReadableFile) {
  // The size is divided by 1024 until it fits a unit: 1536 / 1024 gives 1.50KB. The last case is
  // just under 4 GB and must read 3.99GB, so the digits past the second decimal are cut, not
  // rounded up to 4.00.
  struct Case {
    uint32_t bytes;
    const wchar_t* text;
  } cases[] = {
      {1536, L"1.50KB"}, {500, L"500.00B"}, {0, L"0.00B"}, {1048576, L"1.00MB"}, {4294967295u, L"3.99GB"},
  };
  qpxtest::TempDir dir;
  // The file on disk has one byte; the sizes in the cases come from the fake's probeInfo.
  const std::wstring file = qpxtest::Widen(dir.Write("a.heic", "x"));
  for (const Case& c : cases) {
    FakeEngineScope scope([&] {
      auto fake = std::make_unique<FakeImgConvert>();
      fake->probeInfo.fileSize = c.bytes;
      return fake;
    });
    CImgTaskResult result;
    result.path = file;
    CImgAnalyzeTask task;
    EXPECT_EQ(task.Analyze(&result), 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.sizeText, c.text) << c.bytes;
    EXPECT_EQ(result.width, 4032);
    EXPECT_EQ(result.height, 3024);
    EXPECT_EQ(result.dimensionText, L"4032*3024");
  }
}

TEST(ImgAnalyzeTask, AnUnreadableFileFailsAndKeepsThePreviousValues) {
  FakeEngineScope scope([] {
    auto fake = std::make_unique<FakeImgConvert>();
    fake->Script(FakeImgConvert::kProbe).result = false;
    return fake;
  });
  qpxtest::TempDir dir;
  CImgTaskResult result;
  result.path = qpxtest::Widen(dir.Write("broken.heic", "x"));
  // Filled in beforehand to show that a failed probe overwrites neither field.
  result.width = 7;
  result.sizeText = L"earlier";
  CImgAnalyzeTask task;
  EXPECT_EQ(task.Analyze(&result), 2);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.width, 7);
  EXPECT_EQ(result.sizeText, L"earlier");
}

TEST(ImgAnalyzeTask, AnEmptyPathCallsNoEngineAndLeavesTheStatus) {
  FakeEngineScope scope([] { return std::make_unique<FakeImgConvert>(); });
  size_t before = qpxtest::FakeEngineRegistry::Instance().CreatedFakes();
  CImgTaskResult result;
  // An arbitrary value that an early return must leave as it is; a file that cannot be read sets 1
  // instead.
  result.status = 42;
  CImgAnalyzeTask task;
  EXPECT_EQ(task.Analyze(&result), 2);
  EXPECT_EQ(result.status, 42);
  EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().CreatedFakes(), before);
}

TEST(ImgAnalyzeTask, OnlyRegularFilesReachTheEngineAndNothingBlocks) {
  qpxtest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("x.jpg").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("s.png");
  // sun_path is a short fixed array, and the strict comparison leaves room for the terminating
  // zero that strcpy adds.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Opening follows the link, so what counts is the character device behind it, not the .jpg name.
  ASSERT_EQ(symlink("/dev/null", dir.File("dev.jpg").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("folder.jpg").c_str(), 0700), 0);
  const std::string locked = dir.Write("locked.jpg", "x");
  chmod(locked.c_str(), 0);
  const bool root = geteuid() == 0;

  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {
      {"x.jpg", kAnalysisNotRegular},   {"s.png", kAnalysisNotRegular},   {"dev.jpg", kAnalysisNotRegular},
      {"folder.jpg", kAnalysisNotRegular}, {"gone.jpg", kAnalysisCannotOpen}, {"locked.jpg", kAnalysisCannotOpen},
  };
  FakeEngineScope scope([] { return std::make_unique<FakeImgConvert>(); });
  for (const Case& c : cases) {
    if (root && std::strcmp(c.name, "locked.jpg") == 0) continue;  // root reads it anyway
    const size_t before = qpxtest::FakeEngineRegistry::Instance().CreatedFakes();
    CImgTaskResult result;
    result.path = dir.WFile(c.name);
    // Run on another thread so that a blocking open shows up as a timeout. The lambda writes to
    // result by reference, so get() below must finish before result leaves scope.
    auto analysis = std::async(std::launch::async, [&] { return CImgAnalyzeTask().Analyze(&result); });
    if (analysis.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // A reader stuck opening the FIFO returns once a writer opens it; without this the get()
      // below would wait forever.
      close(open(dir.File("x.jpg").c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked reader go
      ADD_FAILURE() << c.name << ": the analysis blocked";
    }
    EXPECT_EQ(analysis.get(), c.code) << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
    // The count is compared with its value before this case, so engines made elsewhere do not
    // matter.
    EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().CreatedFakes(), before) << c.name << ": the engine never ran";
  }
  close(sock);
}
