/*
 * Drives CImgTaskQueue the way its owner window does: items are added, workers convert them, and
 * each result comes back as a UM_ITEM_CONVERTED message that the fixture stores by source path.
 * Tests must therefore pump messages to see results, and they end a batch by waiting for
 * UM_POOL_IDLE. Two tests hold fake engines inside their load to look at the queue while it is
 * busy; another converts real pictures with the real engine, and the last one checks how output
 * names are picked.
 */
#include "conversion/CImgTaskQueue.h"

#include "conversion/CConvertTask.h"
#include "conversion/CleanEngineTempFiles.h"
#include "conversion/support/FakeImgConvert.h"
#include "support/MessageRecorder.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using qpxtest::FakeEngineRegistry;
using qpxtest::FakeEngineScope;
using qpxtest::FakeImgConvert;
using qpxtest::MessageRecorder;
using qpxtest::PumpUntil;
using qpxtest::TempDir;

namespace {

// Fake engines whose load waits until `release` is set, so tasks stay running meanwhile;
// `held` counts the loads that reached the wait.
FakeEngineRegistry::Maker EnginesHeldInLoadUntil(std::atomic<bool>& release, std::atomic<int>* held = nullptr) {
  // The maker keeps a reference to release and the pointer held, so both must outlive every engine
  // it makes.
  return [&release, held] {
    auto fake = std::make_unique<FakeImgConvert>();
    fake->Script(FakeImgConvert::kLoad).cancelHere = true;
    // The counted flag belongs to one engine's cancel point, so an engine that reaches the point
    // several times adds only one to held.
    fake->SetCancelPoint([&release, held, counted = false]() mutable {
      if (held && !counted) {
        counted = true;
        held->fetch_add(1);
      }
      while (!release.load()) Sleep(1);
    });
    return fake;
  };
}

class TaskQueue : public ::testing::Test {
 protected:
  TaskQueue() {
    // The conversion page's part: take each result, keep a copy, free it.
    owner.onMessage = [this](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
      if (msg == UM_ITEM_CONVERTED) {
        // The message carries ownership of the result, so each one must be taken exactly once; the
        // map keeps a copy after this one is freed.
        const auto result = TakeTaskResult(wp);
        results[qpxtest::Narrow(result->path)] = *result;
      }
      return 1;
    };
    param.format = L"JPG";
    param.quality = 90;
    param.outputMode = kOutputToFolder;
    param.productSubfolder = false;
    param.outputDir = qpxtest::Widen(dir.File("out")).c_str();
    queue.SetOwnerWindow(owner.Hwnd());
    queue.SetParam(&param);
  }
  // Results arrive only while messages are pumped. The idle count is never reset here, so this
  // suits one batch per test; a second batch would see the first one's message.
  bool WaitForIdle() {
    return PumpUntil([&] { return owner.Count(UM_POOL_IDLE) > 0 && !queue.IsBusy(); }, std::chrono::seconds(120));
  }
  std::shared_ptr<CIImage> Item(const std::string& path) {
    return std::make_shared<CIImage>(SOUI::SStringW(qpxtest::Widen(path).c_str()));
  }

  // Members are built in the order they are declared, and the application has to exist before the
  // recorder makes its window.
  bool m_app { qpxtest::EnsureQtCoreApp() != nullptr };
  MessageRecorder owner;
  TempDir dir;
  ImgParam param;
  std::map<std::string, CImgTaskResult> results;
  CImgTaskQueue queue;  // last: destroyed first, while the owner window still exists
};

}  // namespace

TEST_F(TaskQueue, AnItemIsQueuedOnceAndItsProgressStartsAtZero) {
  std::atomic<bool> release { false };
  // Holding the task in its load keeps the item in the queue while the second add is tried.
  FakeEngineScope scope(EnginesHeldInLoadUntil(release));
  auto item = Item(dir.Write("a.png", "x"));
  // A leftover value, to show that a successful add resets it; the 33 below shows that a refused
  // one does not.
  item->progress->store(77);
  ASSERT_TRUE(queue.AddConvertTask(item));
  EXPECT_EQ(item->progress->load(), 0);
  EXPECT_TRUE(queue.IsConvertBusy()) << "busy as soon as the task is added";
  item->progress->store(33);
  EXPECT_FALSE(queue.AddConvertTask(item));
  EXPECT_EQ(item->progress->load(), 33) << "a refused add leaves the progress alone";
  EXPECT_FALSE(queue.RemoveConvertTask(L"/not/queued.png"));
  release.store(true);
  ASSERT_TRUE(WaitForIdle());
  // The refused add must not produce a result of its own.
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(TaskQueue, StopAllReturnsAtOnceAndTheIdleMessageEndsTheBatch) {
  std::atomic<bool> release { false };
  std::atomic<int> held { 0 };
  FakeEngineScope scope(EnginesHeldInLoadUntil(release, &held));
  queue.SetThreadCount(0);  // gives one worker
  EXPECT_EQ(queue.ConvertPool().Counters().GetMax(), 1);
  std::vector<std::shared_ptr<CIImage>> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back(Item(dir.Write("p" + std::to_string(i) + ".png", "x")));
    ASSERT_TRUE(queue.AddConvertTask(items.back()));
  }
  // The stop must meet a task that is running, not one the worker has yet to take.
  ASSERT_TRUE(PumpUntil([&] { return held.load() > 0; }, std::chrono::seconds(60)));
  EXPECT_TRUE(queue.StopAll());
  EXPECT_TRUE(queue.IsConvertBusy()) << "the running task finishes by itself";
  release.store(true);
  ASSERT_TRUE(WaitForIdle());
  // Tasks that never started report as well: one was running and three were waiting, and all four
  // come back as cancelled. The owner can thus match results to added items.
  ASSERT_EQ(results.size(), 4u);
  for (auto& [path, r] : results) EXPECT_EQ(r.cancelled, 1) << path;
}

// Real photos through the real engine, as the shell drives the queue.
TEST_F(TaskQueue, ConvertsAFolderWithoutOverwritingAndReportsTheBrokenFile) {
  TempDir work;
  std::string bin = qpxtest::ProgramDir();
  ASSERT_TRUE(OnInitMagick(bin.c_str(), work.Path().c_str(), work.File("Errorlog.txt").c_str()));

  // A small picture in PPM, turned into the sources by the engine itself.
  std::string ppm = "P6\n64 48\n255\n";
  // Three raw bytes per pixel follow the header. The largest values, 63 * 4 = 252 and 47 * 5 =
  // 235, still fit in one byte.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ppm += {char(x * 4), char(y * 5), char(x < 32 ? 200 : 20)};
  std::string seed = dir.Write("seed.ppm", ppm);
  auto make = [&](const std::string& name, const char* format) {
    IImgConvert* engine = CrceateImgConvert();
    std::string path = dir.File("photos/" + name);
    ASSERT_TRUE(engine->LoadImage(seed.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat(format)) << engine->GetLastErrorText();
    dir.Write("photos/" + name, "");
    ASSERT_TRUE(engine->SaveImage(path.c_str())) << name << ": " << engine->GetLastErrorText();
    ReleaseImgConvert(engine);
  };
  make("b.jpg", "JPG");
  // Has to be made before the heif-enc call, which reads it as input.
  make("c.png", "PNG");
  // The engine writes no HEIC; libheif's own encoder makes that source.
  std::string heifEnc = "heif-enc -q 80 -o '" + dir.File("photos/a.heic") + "' '" + dir.File("photos/c.png") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(heifEnc.c_str()), 0) << "heif-enc (libheif-examples) is installed by the install script";
  // ImageMagick can read %d as a frame number pattern and [1] as a frame selector; here both are
  // part of the file name and must be taken literally.
  make("d%d[1].png", "PNG");
  dir.Write("photos/broken.heic", "this is no picture at all");
  // Same-named outputs already there.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d%d[1].jpg"}) dir.Write(std::string("out/") + name, "older");

  queue.SetThreadCount(4);
  for (const char* name : {"a.heic", "b.jpg", "c.png", "d%d[1].png", "broken.heic"})
    ASSERT_TRUE(queue.AddConvertTask(Item(dir.File(std::string("photos/") + name))));
  ASSERT_TRUE(WaitForIdle());
  ASSERT_EQ(results.size(), 5u);

  for (const char* name : {"a", "b", "c", "d%d[1]"}) {
    std::string source;
    // Results are keyed by full source path and the extensions differ, so the match is on the
    // folder and the name up to its dot.
    for (auto& [path, r] : results)
      if (path.find(std::string("/photos/") + name + ".") != std::string::npos) source = path;
    ASSERT_FALSE(source.empty()) << name;
    const CImgTaskResult& r = results[source];
    EXPECT_EQ(r.status, 2) << name << ": " << qpxtest::Narrow(r.errorText);
    // With out/a.jpg already present, a.heic goes to out/a(1).jpg, and the older file must keep
    // its content.
    EXPECT_EQ(qpxtest::Narrow(r.outputPath), dir.File(std::string("out/") + name + "(1).jpg"));
    EXPECT_EQ(qpxtest::ReadFileBytes(dir.File(std::string("out/") + name + ".jpg")), "older");

    IImgConvert* engine = CrceateImgConvert();
    ImgInfo info {};
    // Reading the output back shows that it is a real picture of the seed's size, not just a file
    // of that name.
    engine->ProbeImage(&info, qpxtest::Narrow(r.outputPath).c_str(), 0, 0);
    EXPECT_FALSE(info.failed) << name;
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    ReleaseImgConvert(engine);
  }
  const CImgTaskResult& broken = results[dir.File("photos/broken.heic")];
  EXPECT_EQ(broken.status, 3);
  EXPECT_FALSE(broken.errorText.empty());
  // A failed conversion must leave no file behind under its output name.
  EXPECT_FALSE(qpxtest::FileExists(qpxtest::Narrow(broken.outputPath)));
  CleanEngineTempFiles(qpxtest::Widen(work.Path() + "/"));
}

TEST_F(TaskQueue, OutputPathQueryReservesTheNameButCreatesNoFolder) {
  dir.Write("out/a.jpg", "older");
  // Asking for a name also creates the file, so that the name counts as taken from then on.
  EXPECT_EQ(qpxtest::Narrow(queue.GetOutputPath(qpxtest::Widen(dir.File("photos/a.heic")))), dir.File("out/a(1).jpg"));
  EXPECT_TRUE(qpxtest::FileExists(dir.File("out/a(1).jpg"))) << "reserved";
  // With no output folder there is nowhere to reserve a name, and the query must not create the
  // folder to do so.
  param.outputDir = qpxtest::Widen(dir.File("missing")).c_str();
  queue.GetOutputPath(qpxtest::Widen(dir.File("photos/a.heic")));
  EXPECT_FALSE(qpxtest::FileExists(dir.File("missing")));
}
