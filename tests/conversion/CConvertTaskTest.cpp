/*
 * Checks that conversion and analysis tasks send their owner window exactly one result, whatever
 * the engine does, and that no output is left behind after a failure or a cancel. A scripted fake
 * engine stands in for the real one, a worker thread runs the task, and the test thread pumps
 * messages so that the result can arrive. The fixture copies each result into received and each
 * engine's calls into engineLog, and the tests read both after the run. Two further tests cover
 * the delivery of a result to a dying window and the clean-up of the engine's temporary files.
 */
#include "conversion/CConvertTask.h"
#include "conversion/CInitTask.h"
#include "conversion/CleanEngineTempFiles.h"

#include "conversion/CTaskPool.h"
#include "conversion/support/FakeImgConvert.h"
#include "support/MessageRecorder.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using qpxtest::FakeEngineScope;
using qpxtest::FakeImgConvert;
using qpxtest::FileExists;
using qpxtest::MessageRecorder;
using qpxtest::PumpUntil;
using qpxtest::TempDir;
using Slot = FakeImgConvert::Slot;

namespace {

// The engine is freed when the task ends; this one leaves its record with the test.
struct EngineLog {
  std::vector<FakeImgConvert::Call> calls;
  std::vector<int32_t> stages;
  // Reduces the calls to their order, for comparing whole sequences.
  std::vector<Slot> Slots() const {
    std::vector<Slot> slots;
    for (const auto& c : calls) slots.push_back(c.slot);
    return slots;
  }
  std::vector<FakeImgConvert::Call> Calls() const { return calls; }
  std::vector<int32_t> RegisteredStages() const { return stages; }
};

// Copies its record out in the destructor, the last moment it exists. The log must outlive the
// engine, and each engine that ends overwrites what the one before it left.
class LoggingFake : public FakeImgConvert {
 public:
  explicit LoggingFake(EngineLog* log) : m_log(log) {}
  ~LoggingFake() override {
    m_log->calls = Calls();
    m_log->stages = RegisteredStages();
  }

 private:
  EngineLog* m_log;
};

// The engine steps a conversion runs when it resizes and sets a density.
const Slot kEngineSteps[] = {FakeImgConvert::kLoad, FakeImgConvert::kSetOutputFormat, FakeImgConvert::kResize,
                             FakeImgConvert::kSetQuality, FakeImgConvert::kSetDensity, FakeImgConvert::kSave};

// What the owner window received: copies of the result records, which it deleted.
struct Received {
  CImgTaskResult result;
  LPARAM lParam;
};

// Holds the owner window, a temporary folder with one source file and the engine's log. Tests that
// loop over cases clear received themselves, because it grows with each result.
class ConvertTaskTest : public ::testing::Test {
 protected:
  ConvertTaskTest() {
    owner.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg != UM_ITEM_CONVERTED && msg != UM_ITEM_ANALYSED) return 0;
      // Takes the record over from the message; the copy in received stays readable after the
      // record is gone.
      const auto result = TakeTaskResult(wp);
      received.push_back({*result, lp});
      return 1;
    };
    // The content need not be an image, since the fake engine never decodes it.
    source = dir.Write("in/photo.heic", "not really a photo");
  }

  // A task as the queue makes it, writing into dir/out.
  std::shared_ptr<CConvertTask> MakeTask() {
    auto task = std::make_shared<CConvertTask>();
    task->owner = owner.Hwnd();
    task->sourcePath = qpxtest::Widen(source);
    task->progress = std::make_shared<std::atomic<int32_t>>(0);
    task->param.format = L"JPG";
    task->param.outputMode = kOutputToFolder;
    task->param.outputDir = qpxtest::Widen(dir.File("out")).c_str();
    // Keeps the output directly in dir/out, so the tests can name the full path.
    task->param.productSubfolder = false;
    return task;
  }

  // Runs the task on a worker thread while the UI thread serves its result message.
  void RunOnWorker(const std::shared_ptr<CConvertTask>& task) {
    std::atomic<bool> done { false };
    std::thread worker([&] {
      task->RunOnWorker();
      done.store(true);
    });
    // The result goes to a window of this thread, and the worker's send waits until this thread
    // serves it. Joining before pumping would leave both threads waiting for each other.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
  }

  std::unique_ptr<FakeImgConvert> Fake() { return std::make_unique<LoggingFake>(&engineLog); }

  // Declared first so that the Qt application exists before the recorder makes its window.
  bool m_app { qpxtest::EnsureQtCoreApp() != nullptr };
  MessageRecorder owner;
  std::vector<Received> received;
  TempDir dir;
  std::string source;
  EngineLog engineLog;
  // Points at the log, not at the fake, so it can be read after the engine was destroyed.
  EngineLog* lastFake { &engineLog };
};

}  // namespace

TEST_F(ConvertTaskTest, DrivesTheEngineInOrderAndWritesTheReservedName) {
  // Takes the plain name, so the task has to reserve photo(1).jpg and must leave these bytes
  // untouched.
  dir.Write("out/photo.jpg", "an older output");
  FakeEngineScope scope([&] { return Fake(); });
  auto task = MakeTask();
  task->param.resolution = 50;
  task->param.dpi = 300;
  RunOnWorker(task);

  ASSERT_EQ(received.size(), 1u);
  const CImgTaskResult& r = received[0].result;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.cancelled, 0);
  EXPECT_EQ(r.outputPath, qpxtest::Widen(dir.File("out/photo(1).jpg")));
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("out/photo.jpg")), "an older output");
  EXPECT_TRUE(FileExists(dir.File("out/photo(1).jpg")));
  EXPECT_EQ(task->progress->load(), 100);

  EXPECT_EQ(lastFake->RegisteredStages(), (std::vector<int32_t> {0, 2, 3, 4, 1}));
  // kPrepare runs between loading and setting the format; kEngineSteps leaves it out, so the tests
  // that loop over those steps do not stop or fail there.
  std::vector<Slot> expected {FakeImgConvert::kLoad, FakeImgConvert::kPrepare, FakeImgConvert::kSetOutputFormat,
                              FakeImgConvert::kResize, FakeImgConvert::kSetQuality, FakeImgConvert::kSetDensity,
                              FakeImgConvert::kSave};
  EXPECT_EQ(lastFake->Slots(), expected);
  // The indexes below follow the expected order: 2 is the format, 3 the resize, 5 the density and
  // 6 the save. The resize to 2016x1512 is half of the fake's 4032x3024 picture.
  auto calls = lastFake->Calls();
  EXPECT_EQ(calls[0].text, source);
  EXPECT_EQ(calls[2].text, "JPG");
  EXPECT_EQ(calls[3].width, 2016u);
  EXPECT_EQ(calls[3].height, 1512u);
  EXPECT_EQ(calls[5].value, 300.0);
  EXPECT_EQ(calls[5].number, 1);
  EXPECT_EQ(calls[6].text, dir.File("out/photo(1).jpg"));
}

TEST_F(ConvertTaskTest, SizeAndDensitySettingsDecideWhichStepsRun) {
  // The fields w and h are compared only when a resize call is seen, so the zeros in the other
  // rows are never used. With a 4032x3024 picture, 50 gives 2016x1512, while 250 is used as 200
  // and gives 8064x6048. A width of 800 with height -1 is ignored, and resolution 100 then needs
  // no resize.
  struct Case {
    int32_t resolution, width, height, dpi;
    bool resizes;
    uint32_t w, h;
    bool density;
  } cases[] = {
      {50, -1, -1, -1, true, 2016, 1512, false},
      {100, -1, -1, -1, false, 0, 0, false},
      {100, 800, -1, 72, false, 0, 0, true},  // a half-set target size follows the resolution
      {100, 800, 600, -1, true, 800, 600, false},
      {250, -1, -1, -1, true, 8064, 6048, false},  // out-of-range values are clamped when used
  };
  for (const Case& c : cases) {
    FakeEngineScope scope([&] { return Fake(); });
    auto task = MakeTask();
    task->param.resolution = c.resolution;
    task->param.width = c.width;
    task->param.height = c.height;
    task->param.dpi = c.dpi;
    RunOnWorker(task);
    bool resized = false, densitySet = false;
    // The size checks sit inside the loop, so a missing resize would pass them unnoticed; the flag
    // compared after the loop catches that.
    for (const auto& call : lastFake->Calls()) {
      if (call.slot == FakeImgConvert::kResize) {
        resized = true;
        EXPECT_EQ(call.width, c.w);
        EXPECT_EQ(call.height, c.h);
      }
      // Uses |= so that a later call of another kind does not clear the flag.
      densitySet |= call.slot == FakeImgConvert::kSetDensity;
    }
    EXPECT_EQ(resized, c.resizes) << c.resolution << " " << c.width << "x" << c.height;
    EXPECT_EQ(densitySet, c.density) << c.dpi;
  }
}

TEST_F(ConvertTaskTest, CancelAfterAnyStepRemovesTheOutputAndReportsCancelled) {
  for (Slot step : kEngineSteps) {
    received.clear();
    // Made before the engine scope because the cancel point captures it.
    auto task = MakeTask();
    task->param.resolution = 50;
    task->param.dpi = 96;
    FakeEngineScope scope([&] {
      auto fake = Fake();
      fake->Script(step).cancelHere = true;
      // Runs on the worker thread in the middle of the scripted step, so Stop arrives while the
      // engine is busy and the task must notice it when the step returns.
      fake->SetCancelPoint([task] { task->Stop(); });
      return fake;
    });
    RunOnWorker(task);
    ASSERT_EQ(received.size(), 1u) << step;
    EXPECT_EQ(received[0].result.cancelled, 1) << step;
    EXPECT_FALSE(FileExists(qpxtest::Narrow(received[0].result.outputPath))) << step;
    EXPECT_EQ(lastFake->Slots().back(), step) << "nothing runs after the cancelled step";
    // Progress ends at 100 for a cancelled task too, as it does after success and failure.
    EXPECT_EQ(task->progress->load(), 100);
  }
}

TEST_F(ConvertTaskTest, FailureAtAnyStepReportsTheEngineTextAndLeavesNoFile) {
  for (Slot step : kEngineSteps) {
    received.clear();
    FakeEngineScope scope([&] {
      auto fake = Fake();
      // The step number makes each text unique, so a result left from another step could not
      // match. The task must pass the text on unchanged, including its "Err:" prefix.
      fake->Script(step) = {false, "Err:写入失败 " + std::to_string(step), {}, false};
      return fake;
    });
    auto task = MakeTask();
    task->param.resolution = 50;
    task->param.dpi = 96;
    RunOnWorker(task);
    ASSERT_EQ(received.size(), 1u);
    const CImgTaskResult& r = received[0].result;
    EXPECT_EQ(r.status, 3) << step;
    EXPECT_EQ(r.cancelled, 0);
    EXPECT_EQ(r.errorText, qpxtest::Widen("Err:写入失败 " + std::to_string(step)));
    // The reserved path is still reported although its file was removed; it is empty only when no
    // name was reserved.
    EXPECT_FALSE(r.outputPath.empty());
    EXPECT_FALSE(FileExists(qpxtest::Narrow(r.outputPath))) << "the reserved empty file is gone too";
    EXPECT_EQ(task->progress->load(), 100);
  }
}

TEST_F(ConvertTaskTest, AnythingTheEngineThrowsEndsInOneFailureAndReleasesTheEngine) {
  // The cancel point serves as a hook to throw from inside the resize. The int is there because a
  // handler for std::exception alone would let it escape the worker thread and end the process.
  const std::function<void()> throwers[] = {
      [] { throw std::runtime_error("decoder blew up"); },
      [] { throw 42; },  // not a standard exception
  };
  for (const auto& thrower : throwers) {
    received.clear();
    FakeEngineScope scope([&] {
      auto fake = Fake();
      fake->Script(FakeImgConvert::kResize).cancelHere = true;
      fake->SetCancelPoint(thrower);
      return fake;
    });
    auto task = MakeTask();
    task->param.resolution = 50;
    RunOnWorker(task);
    ASSERT_EQ(received.size(), 1u);
    const CImgTaskResult& r = received[0].result;
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.errorText.empty());
    EXPECT_FALSE(FileExists(qpxtest::Narrow(r.outputPath)));
    EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().LiveFakes(), 0u) << "the engine was released";
    EXPECT_EQ(task->progress->load(), 100);
  }
}

TEST_F(ConvertTaskTest, ANameThatCannotBeReservedFailsTheTaskWithTheReason) {
  // A plain file named "out" makes it impossible to create out/photo.jpg, and the system answers
  // ENOTDIR. The error text must hold both that reason and the full path.
  dir.Write("out", "a file where the output folder should be");
  FakeEngineScope scope([&] { return Fake(); });
  // The registry is shared by the whole process, so the count is compared with its value before
  // the run, not with zero.
  size_t enginesBefore = qpxtest::FakeEngineRegistry::Instance().CreatedFakes();
  auto task = MakeTask();
  RunOnWorker(task);
  ASSERT_EQ(received.size(), 1u);
  const CImgTaskResult& r = received[0].result;
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.cancelled, 0);
  EXPECT_TRUE(r.outputPath.empty());
  EXPECT_NE(r.errorText.find(qpxtest::Widen(std::strerror(ENOTDIR))), std::wstring::npos) << qpxtest::Narrow(r.errorText);
  EXPECT_NE(r.errorText.find(qpxtest::Widen(dir.File("out/photo.jpg"))), std::wstring::npos);
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("out")), "a file where the output folder should be");
  EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().CreatedFakes(), enginesBefore) << "no engine was made";
  EXPECT_EQ(task->progress->load(), 100);
}

TEST_F(ConvertTaskTest, StoppingATaskThatNeverRanReportsOneCancelledResult) {
  FakeEngineScope scope([&] { return Fake(); });
  size_t enginesBefore = qpxtest::FakeEngineRegistry::Instance().CreatedFakes();
  auto task = MakeTask();
  task->Stop();
  // The second Stop must add nothing. Nothing is pumped here: sender and window share this thread,
  // so the result has already arrived when Stop returns.
  task->Stop();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].result.cancelled, 1);
  // A cancelled result carries status 3 like a failure; the cancelled flag is what tells the two
  // apart.
  EXPECT_EQ(received[0].result.status, 3);
  EXPECT_TRUE(received[0].result.outputPath.empty());
  EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().CreatedFakes(), enginesBefore) << "no engine was made";
}

TEST_F(ConvertTaskTest, ExactlyOneResultWhenStopRacesRun) {
  FakeEngineScope scope([&] { return std::make_unique<FakeImgConvert>(); });
  for (int i = 0; i < 200; ++i) {
    received.clear();
    auto task = MakeTask();
    std::atomic<int> finished { 0 };
    std::thread runner([&] {
      task->RunOnWorker();
      ++finished;
    });
    std::thread stopper([&] {
      // Delays Stop a little more in each round, from no spins at i = 0 to 9950 at i = 199, so
      // that it lands at different points of the run. The fence keeps the compiler from removing
      // the empty loop.
      for (int spin = 0; spin < i * 50; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
      task->Stop();
      ++finished;
    });
    ASSERT_TRUE(PumpUntil([&] { return finished.load() == 2; }));
    runner.join();
    stopper.join();
    // Serves whatever is still queued, so a second result would be counted below.
    WinPumpMessages();
    ASSERT_EQ(received.size(), 1u) << "iteration " << i;
    // Either side may win the race, so both outcomes are accepted; a cancelled one must leave no
    // file.
    if (received[0].result.cancelled) {
      EXPECT_FALSE(FileExists(qpxtest::Narrow(received[0].result.outputPath)));
    }
  }
}

TEST_F(ConvertTaskTest, ResultForAVanishedOwnerIsFreedBySender) {
  FakeEngineScope scope([&] { return Fake(); });
  auto task = MakeTask();
  {
    // Destroyed at the end of the block, so the task keeps the handle of a window that no longer
    // exists when it runs.
    MessageRecorder gone;
    task->owner = gone.Hwnd();
  }
  RunOnWorker(task);  // under AddressSanitizer a leaked record would be reported
  EXPECT_TRUE(received.empty());
}

TEST_F(ConvertTaskTest, ResultSentToAnOwnerThatDiesDuringTheWaitIsFreedOnceBySender) {
  // Counts deletions through the virtual destructor, so a record freed through a base pointer is
  // counted as well. A count of 0 would be a leak and 2 a double free.
  struct CountedResult : CImgTaskResult {
    explicit CountedResult(std::atomic<int>* n) : deletions(n) {}
    ~CountedResult() override { ++*deletions; }
    std::atomic<int>* deletions;
  };
  constexpr UINT kBusy = WM_USER + 77;
  std::atomic<int> deletions { 0 };
  std::atomic<bool> busy { false }, sending { false }, done { false };
  MessageRecorder dying;
  dying.onMessage = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    // Takes the record if it does arrive, so that the failure shows up in the message count below
    // and not as a leak.
    if (msg == UM_ITEM_CONVERTED) TakeTaskResult(wp);  // must not happen
    if (msg != kBusy) return 0;
    // Busy while the worker's send is queued; then the owner goes away without serving it.
    busy = true;
    while (!sending) Sleep(1);
    // The worker sets sending just before it calls DeliverTaskResult, so this pause gives it time
    // to get into the send before the window is destroyed.
    Sleep(50);
    DestroyWindow(dying.Hwnd());
    return 0;
  };
  // Posted, not sent, so the handler runs later inside PumpUntil, when the worker already exists
  // to set sending. A direct send would wait in the handler forever.
  PostMessageW(dying.Hwnd(), kBusy, 0, 0);
  std::thread worker([&] {
    while (!busy) Sleep(1);
    sending = true;
    DeliverTaskResult(dying.Hwnd(), UM_ITEM_CONVERTED, std::make_unique<CountedResult>(&deletions), 0);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(dying.Count(UM_ITEM_CONVERTED), 0);
  EXPECT_EQ(deletions.load(), 1) << "an undelivered record is freed by its sender, once";
}

TEST_F(ConvertTaskTest, AnalysisTaskSendsOneResultWithItsCodeWhateverTheProbeDoes) {
  enum class Probe { kReads, kFails, kThrowsStd, kThrowsOther, kStoppedFirst };
  // The expected code travels in lParam and the status in the record. A failed read and both kinds
  // of exception give 2 and 1, a stopped task gives 1 and 1, so the code alone separates stopping
  // from failing.
  struct Case {
    const char* name;
    Probe probe;
    LPARAM code;
    int32_t status;
  } cases[] = {
      {"readable", Probe::kReads, 0, 0},
      {"unreadable", Probe::kFails, 2, 1},
      {"standard exception", Probe::kThrowsStd, 2, 1},
      {"other exception", Probe::kThrowsOther, 2, 1},
      {"stopped before it ran", Probe::kStoppedFirst, 1, 1},
  };
  for (const Case& c : cases) {
    received.clear();
    FakeEngineScope scope([&] {
      auto fake = Fake();
      if (c.probe == Probe::kFails) fake->Script(FakeImgConvert::kProbe).result = false;
      if (c.probe == Probe::kThrowsStd || c.probe == Probe::kThrowsOther) {
        // As in the conversion test, the cancel point is the place from which the probe throws.
        fake->Script(FakeImgConvert::kProbe).cancelHere = true;
        if (c.probe == Probe::kThrowsStd)
          fake->SetCancelPoint([] { throw std::runtime_error("probe blew up"); });
        else
          fake->SetCancelPoint([] { throw 42; });
      }
      return fake;
    });
    auto task = std::make_shared<CInitTask>();
    task->owner = owner.Hwnd();
    task->path = qpxtest::Widen(source);
    // The task is still run afterwards. Stop and the run together must produce one result, not one
    // each.
    if (c.probe == Probe::kStoppedFirst) task->Stop();
    std::atomic<bool> done { false };
    std::thread worker([&] {
      task->RunOnWorker();
      done.store(true);
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); })) << c.name;
    worker.join();
    ASSERT_EQ(received.size(), 1u) << c.name;
    EXPECT_EQ(received[0].lParam, c.code) << c.name;
    EXPECT_EQ(received[0].result.status, c.status) << c.name;
    EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().LiveFakes(), 0u) << c.name << ": the engine was released";
  }
}

// The match is on the exact, case-sensitive prefix "magick-", which the bare name "magick-" also
// meets. Directories and links that carry the prefix stay, and so does a file with the prefix
// further inside its name.
TEST(CleanEngineTempFiles, DeletesOnlyPlainFilesNamedMagickDash) {
  TempDir dir;
  dir.Write("magick-a1", "x");
  dir.Write("magick-", "x");
  dir.Write("Magick-b", "x");
  dir.Write("x-magick-c", "x");
  dir.Write("magick-dir/inner", "x");
  dir.Write("keep", "x");
  // The link has a matching name but points to a file without one, so both following it and
  // removing it would be noticed.
  ASSERT_EQ(symlink(dir.File("keep").c_str(), dir.File("magick-link").c_str()), 0);
  CleanEngineTempFiles(qpxtest::Widen(dir.Path() + "/"));
  EXPECT_FALSE(FileExists(dir.File("magick-a1")));
  EXPECT_FALSE(FileExists(dir.File("magick-")));
  EXPECT_TRUE(FileExists(dir.File("Magick-b")));
  EXPECT_TRUE(FileExists(dir.File("x-magick-c")));
  EXPECT_TRUE(FileExists(dir.File("magick-dir/inner")));
  EXPECT_TRUE(FileExists(dir.File("magick-link"))) << "links are not followed or removed";
  EXPECT_TRUE(FileExists(dir.File("keep")));
}

// An MPC picture consists of two files, the named output and a .cache file with the pixels. A
// cancel must remove the second one too, but only if the task's own save produced it.
TEST_F(ConvertTaskTest, ACancelledMpcOutputTakesItsCacheCompanionAlong) {
  struct Case {
    bool saveSucceeds;
    bool companionRemains;
  } cases[] = {
      {true, false},  // our save wrote it: it goes with the cancelled output
      {false, true},  // the save failed: a companion already there belongs to someone else
  };
  for (const Case& c : cases) {
    received.clear();
    std::string companion = dir.File("out/photo.cache");
    dir.Write("out/photo.cache", "");
    // Writing and then removing the companion leaves the out folder in place with the name free
    // when the task starts.
    std::remove(companion.c_str());
    auto task = MakeTask();
    task->param.format = L"MPC";
    FakeEngineScope scope([&] {
      auto fake = Fake();
      fake->Script(FakeImgConvert::kSave) = {c.saveSucceeds, "Err:exists", {}, true};
      // Runs during the save: the companion appears first, then the task is stopped. In the second
      // case the save also reports failure, yet the result must still say cancelled.
      fake->SetCancelPoint([&, task] {
        dir.Write("out/photo.cache", "pixels");
        task->Stop();
      });
      return fake;
    });
    RunOnWorker(task);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].result.cancelled, 1);
    EXPECT_EQ(qpxtest::FileExists(companion), c.companionRemains) << c.saveSucceeds;
    std::remove(companion.c_str());
  }
}
