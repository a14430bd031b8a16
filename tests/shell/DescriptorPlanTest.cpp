// Adding more files than the hard open-file limit allows descriptors: a child of this test
// program lowers its limit and runs the controller's add-and-analyse path on them.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "ConvertWindowFixture.h"
#include "ShellTestEnv.h"
#include "conversion/CIBLLAnalyBridge.h"
#include "conversion/ImgFormat.h"
#include "conversion/SourceFile.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/SDlgErrorFile.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "tkm/ImgConvertApi.h"

namespace {

namespace fs = std::filesystem;

// Marks a process as the child of one of the tests below; its value names the scenario to run.
constexpr const char* kChildVariable = "QPX_DESCRIPTOR_PLAN_CHILD";

// The progress dialog's part: start the real analysis and wait for its end.
class WaitingAnalysis : public ImageListController::Analysis {
 public:
  // Blocks until the analysis reports its end, so once the object exists Collect() can read
  // complete results.
  explicit WaitingAnalysis(const std::vector<SOUI::SStringW>& paths) : m_bridge(paths) {
    m_bridge.Start([this] {
      std::lock_guard<std::mutex> guard(m_lock);
      m_done = true;
      // Notifying under the lock means the constructor cannot go on, and the object cannot be
      // destroyed, before this call is over.
      m_cv.notify_all();
    });
    std::unique_lock<std::mutex> wait(m_lock);
    // The flag covers a callback that arrives before the wait starts, as well as wakeups without a
    // cause.
    m_cv.wait(wait, [this] { return m_done; });
  }
  IAnalyInterface& Interface() override { return m_bridge; }
  void Collect(std::vector<std::shared_ptr<CIImage>>& items,
               std::vector<std::pair<int32_t, SOUI::SStringW>>& errors) override {
    items = m_bridge.GetItems();
    errors = m_bridge.GetErrors();
  }

 private:
  CIBLLAnalyBridge m_bridge;
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_done = false;
};

// How many more descriptors this process can open now.
int FreeDescriptors() {
  // The copies are held together until dup() fails and closed only afterwards; closing each one at
  // once would hand out the same number again without end. Descriptor 0 must be open, otherwise
  // the count is 0.
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  for (int fd : taken) ::close(fd);
  return static_cast<int>(taken.size());
}

// Lowers the hard limit, makes `files` names of one small PNG in folders of 2,500 and adds
// them to the controller's list through the folder scan and the real analysis.
void ListManyFiles(shelltest::ScopedController& controller, rlim_t hardLimit, int files,
                   const qpxtest::TempDir& work, const qpxtest::TempDir& dir, int& errorDialogs) {
  // Soft and hard limit are both lowered. A process without privileges cannot raise its hard limit
  // again, which is why this runs in a child and not in the main test process.
  const rlimit limit {hardLimit, hardLimit};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  _setmaxstdio(8192);  // as the program's start-up does: it reaches the hard limit only
  ASSERT_TRUE(OnInitMagick(qpxtest::ProgramDir().c_str(), work.Path().c_str(), work.File("Errorlog.txt").c_str()));
  std::string ppm = "P6\n8 6\n255\n";
  // A binary PPM has three bytes per pixel, so the 8 by 6 picture needs 48 triples after its
  // header.
  for (int i = 0; i < 8 * 6; ++i) ppm += {char(i * 5), char(200 - i), char(i * 3)};
  const std::string seed = dir.Write("seed.ppm", ppm);
  const std::string picture = dir.File("seed.png");
  IImgConvert* engine = CrceateImgConvert();
  ASSERT_TRUE(engine->LoadImage(seed.c_str()));
  ASSERT_TRUE(engine->SetOutputFormat("PNG"));
  ASSERT_TRUE(engine->SaveImage(picture.c_str())) << engine->GetLastErrorText();
  ReleaseImgConvert(engine);
  for (int i = 0; i < files; ++i) {
    // Integer division picks the folder: files 0 to 2499 go to f0, file 2500 opens f1, and 25,000
    // files fill f0 to f9.
    const fs::path folder = fs::path(dir.File("photos")) / ("f" + std::to_string(i / 2500));
    if (i % 2500 == 0) fs::create_directories(folder);
    // Hard links give each entry a path of its own while the picture is stored once. Distinct
    // paths matter, because a path already listed is refused as a duplicate.
    fs::create_hard_link(picture, folder / ("IMG_" + std::to_string(i) + ".png"));
  }

  ImageListController& list = controller->List();
  controller.system.analysis = [](const std::vector<SOUI::SStringW>& paths)
      -> std::unique_ptr<ImageListController::Analysis> { return std::make_unique<WaitingAnalysis>(paths); };
  // WaitingAnalysis has finished by the time its constructor returns, so the dialog has nothing to
  // wait for and can return at once.
  controller.system.analysisDialog = [](SDlgAnalyProgress&) {};
  controller.system.errorDialog = [&errorDialogs](SDlgErrorFile&) { ++errorDialogs; };
  ScanCounts counts;
  list.AddDroppedPaths({qpxtest::Widen(dir.File("photos"))}, &counts);
  ASSERT_EQ(counts.accepted, files);
  list.Analyse();
  EXPECT_EQ(list.ItemCount(), files);
  // Row 0 of the error list is a heading, so the first file's text is in row 1; the size check
  // keeps the message from reading past a short list.
  EXPECT_EQ(errorDialogs, 0) << "the first error: "
                             << (list.GetErrorList()->Rows().size() > 1
                                     ? qpxtest::Narrow(list.GetErrorList()->Rows()[1].text.ToStdString())
                                     : std::string());
  // The sources held open must leave the reserve untouched, however many files are listed.
  EXPECT_LE(HeldSourceCount(), static_cast<long>(hardLimit) - kDescriptorReserve);
  // What a dialog, the engine and the pools open next still has room.
  EXPECT_GE(FreeDescriptors(), kDescriptorReserve / 2);
}

// Without the variable, or with the other scenario's name, this is false and the child tests skip
// themselves in an ordinary run.
bool IsChild(const char* scenario) {
  const char* value = std::getenv(kChildVariable);
  return value && std::string(value) == scenario;
}

// Runs the scenario's test of this program as a child; true when it passed.
void RunInChild(const char* scenario, const char* test) {
  const std::string self = fs::canonical("/proc/self/exe").string();
  // The child inherits the variable from this process. It is removed right after the run, since a
  // child test executed later in this process would otherwise start and lower the limit for
  // everything after it.
  setenv(kChildVariable, scenario, 1);
  // The filter takes the full suite and test name, so renaming a child test means changing the
  // string passed in here as well.
  const qpxtest::ChildEnd end = qpxtest::RunChild({self, std::string("--gtest_filter=") + test}, 280);
  unsetenv(kChildVariable);
  EXPECT_FALSE(end.timedOut);
  EXPECT_TRUE(end.exited && end.exitCode == 0) << test << " failed in the child (exit " << end.exitCode
                                               << ", signal " << end.signal << ")";
}

class DescriptorPlanTest : public shelltest::ShellAppFixture {};
// Converting needs the main window and its pages, while listing gets by with a controller alone,
// hence the two suites.
class DescriptorPlanConvertTest : public shelltest::ConvertWindowFixture {};

// The children: they run only when the tests below start them.
TEST_F(DescriptorPlanTest, ChildListsEveryFileAndKeepsTheReserveFree) {
  if (!IsChild("list")) GTEST_SKIP() << "runs as a child of DescriptorPlan.TwentyFiveThousandFilesAreListed";
  qpxtest::TempDir work, dir;
  shelltest::ScopedController controller;
  int errorDialogs = 0;
  ListManyFiles(controller, 4096, 25000, work, dir, errorDialogs);
}

TEST_F(DescriptorPlanConvertTest, ChildConvertsEveryFilePastThePlan) {
  if (!IsChild("convert")) GTEST_SKIP() << "runs as a child of DescriptorPlan.FilesPastThePlanConvert";
  qpxtest::TempDir work, dir;
  // More files than the limit of 512 allows descriptors, so sources cannot all stay open from
  // listing to conversion.
  constexpr int kFiles = 700;
  int errorDialogs = 0;
  ListManyFiles(*m_controller, 512, kFiles, work, dir, errorDialogs);
  ImgParam& p = *Bll()->GetParam();
  p.outputMode = 2;
  p.outputDir = qpxtest::Widen(dir.File("out")).c_str();
  // The results must land directly in "out", because the count below does not look into
  // subfolders.
  p.productSubfolder = false;
  p.threadCount = 4;
  p.format = L"JPG";
  // The format's name and its id are two separate settings and have to be changed together.
  p.formatId = GetOutputFormatList()[IndexOfOutputFormat(L"JPG")].id;
  fs::create_directories(dir.File("out"));
  m_controller->system.successDialog = [] { return 0; };
  Bll()->SelectPart(1);
  Bll()->ToggleConversion();
  ASSERT_TRUE(shelltest::PumpUntil(
      [this] {
        // Both run flags and the worker pools are awaited, so that no file is still being written
        // when the folder is counted.
        return !Bll()->HasAll(CBLLMain::kBatchRun) && !Bll()->HasAll(CBLLMain::kSingleRun) &&
               !Bll()->List().HasWorkers(ImageListController::Pool::Either);
      },
      std::chrono::seconds(240)));
  int written = 0;
  // An empty file does not count as converted. The names IMG_0 to IMG_699 are distinct, so no
  // result replaces another in the shared output folder.
  for (const auto& entry : fs::directory_iterator(dir.File("out")))
    written += entry.path().extension() == ".jpg" && fs::file_size(entry.path()) > 0 ? 1 : 0;
  EXPECT_EQ(written, kFiles);
  EXPECT_EQ(Bll()->RunDone(), kFiles);
}

TEST(DescriptorPlan, TwentyFiveThousandFilesAreListedAtAHardLimitOf4096) {
  RunInChild("list", "DescriptorPlanTest.ChildListsEveryFileAndKeepsTheReserveFree");
}

TEST(DescriptorPlan, FilesPastThePlanConvertAtAHardLimitOf512) {
  RunInChild("convert", "DescriptorPlanConvertTest.ChildConvertsEveryFilePastThePlan");
}

}  // namespace
