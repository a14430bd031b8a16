/*
 * Checks that an output is written under a temporary name in its destination folder and gets its
 * final name only once it is whole. BeginOutput works out the wanted name and sets up the
 * temporary file; then PlaceOutput moves it to the first free name, or DropOutput discards it.
 * Temporary files are also listed in a journal folder, from which RemoveLeftoverOutputs deletes
 * those of a dead process. To get such leftovers, the last test kills a forked child that runs
 * conversion tasks on a fake engine.
 */
#include "conversion/PendingOutput.h"

#include "conversion/CConvertTask.h"
#include "conversion/support/FakeImgConvert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using qpxtest::FileExists;
using qpxtest::TempDir;

namespace {

namespace fs = std::filesystem;

ImgParam OutputTo(const TempDir& dir) {
  ImgParam param;
  param.format = L"JPG";
  param.outputMode = 2;
  param.outputDir = dir.WFile("out").c_str();
  param.productSubfolder = false;
  return param;
}

// Sorted because a directory iterator promises no order; hidden files and dangling links are
// listed too.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(PendingOutput, TheOutputTakesTheFirstFreeNameOnlyWhenPlacedAndNeverReplacesOne) {
  TempDir dir;
  const ImgParam param = OutputTo(dir);
  PendingOutput first, second, third;
  // The three sources differ in folder and extension but share the stem "photo", so all of them
  // want out/photo.jpg.
  ASSERT_TRUE(BeginOutput(param, dir.WFile("a/photo.heic").c_str(), true, first));
  ASSERT_TRUE(BeginOutput(param, dir.WFile("b/photo.png").c_str(), true, second));
  ASSERT_TRUE(BeginOutput(param, dir.WFile("c/photo.bmp").c_str(), true, third));
  EXPECT_EQ(first.wanted, dir.WFile("out/photo.jpg"));
  EXPECT_NE(first.temp, second.temp);
  EXPECT_FALSE(FileExists(dir.File("out/photo.jpg"))) << "no name is taken before the output is whole";
  for (const PendingOutput* output : {&first, &second, &third}) {
    const std::string temp = qpxtest::Narrow(output->temp);
    EXPECT_EQ(temp.rfind(dir.File("out/.qpx-out-"), 0), 0u) << temp;
    // Each temporary file holds its own path as content, which later shows which output landed
    // under which name. The substr cuts off the folder and its slash, leaving a relative path.
    dir.Write(temp.substr(dir.Path().size() + 1), temp);
  }
  // Another program takes the plain name, and a dangling link the next, meanwhile.
  dir.Write("out/photo.jpg", "theirs");
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dir.File("out/photo(1).jpg").c_str()), 0);
  // Numbers follow the order of placing, not of beginning: the plain name and (1) are taken, so
  // `second` gets (2) and `first` then gets (3).
  EXPECT_EQ(PlaceOutput(second), dir.WFile("out/photo(2).jpg"));
  EXPECT_EQ(PlaceOutput(first), dir.WFile("out/photo(3).jpg"));
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("out/photo.jpg")), "theirs");
  EXPECT_FALSE(FileExists(dir.File("nowhere"))) << "nothing is written through the link";
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("out/photo(2).jpg")), qpxtest::Narrow(second.temp));
  DropOutput(third);
  EXPECT_EQ(Names(dir.File("out")), (std::vector<std::string>{"photo(1).jpg", "photo(2).jpg", "photo(3).jpg", "photo.jpg"}));
}

TEST(PendingOutput, AFolderThatCannotHoldTheTemporaryFileFailsWithTheReason) {
  TempDir dir;
  dir.Write("out", "a file where the folder should be");
  PendingOutput output;
  std::wstring failure;
  EXPECT_FALSE(BeginOutput(OutputTo(dir), dir.WFile("photo.heic").c_str(), true, output, &failure));
  EXPECT_TRUE(output.temp.empty());
  EXPECT_NE(failure.find(qpxtest::Widen(std::strerror(ENOTDIR))), std::wstring::npos) << qpxtest::Narrow(failure);
  EXPECT_NE(failure.find(dir.WFile("out/photo.jpg")), std::wstring::npos);
}

// A batch killed while four workers write: what it leaves is hidden and listed, and the next
// start removes exactly that, so the next conversion gets the plain name.
TEST(PendingOutput, AKillMidBatchLeavesOnlyTemporaryFilesThatTheNextStartRemoves) {
  TempDir dir, data;
  dir.Write("out/keep.jpg", "");  // an empty file of the user's: not ours to remove
  // It has the temporary prefix but is in no journal, so it must survive: removal goes by the
  // list, not by the name.
  dir.Write("out/.qpx-out-user.jpg", "unlisted");
  std::vector<std::wstring> sources;
  for (const char* name : {"a.heic", "b.heic", "c.heic", "d.heic", "e.heic", "f.heic"})
    sources.push_back(qpxtest::Widen(dir.Write(std::string("photos/") + name, "x")));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // Set in the child only, so the journal belongs to a process that is dead when the cleanup
    // runs.
    SetOutputJournalFolder(data.WPath());
    // Each save writes half a picture, says so, and never ends.
    qpxtest::FakeEngineScope scope([&] {
      auto fake = std::make_unique<qpxtest::FakeImgConvert>();
      qpxtest::FakeImgConvert* engine = fake.get();
      fake->Script(qpxtest::FakeImgConvert::kSave).cancelHere = true;
      // The engine records a call before it runs the cancel point, so the last call is this save
      // and its text is the path to write.
      fake->SetCancelPoint([engine, &ready] {
        if (FILE* f = std::fopen(engine->Calls().back().text.c_str(), "wb")) {
          std::fputs("half a pic", f);
          std::fclose(f);
        }
        // Sent only after the file is closed, so the parent does not kill the child before the
        // half pictures are on disk.
        ssize_t ignored = write(ready[1], "s", 1);
        (void)ignored;
        for (;;) pause();
      });
      return fake;
    });
    std::vector<std::thread> workers;
    for (size_t i = 0; i < 4; ++i)
      workers.emplace_back([&, i] {
        CConvertTask task;
        task.sourcePath = sources[i];
        task.progress = std::make_shared<std::atomic<int32_t>>(0);
        task.param = OutputTo(dir);
        task.Run();
      });
    for (std::thread& worker : workers) worker.join();
    _exit(0);
  }
  // Without this the parent's own write end would keep the pipe open, and the read loop would hang
  // if the child died early instead of ending with fewer than 4 bytes.
  close(ready[1]);
  char signal[4];
  size_t got = 0;
  for (ssize_t n; got < 4 && (n = read(ready[0], signal + got, 4 - got)) > 0;) got += static_cast<size_t>(n);
  close(ready[0]);
  // SIGKILL cannot be caught, so no destructor or exit handler in the child gets to tidy up.
  kill(child, SIGKILL);
  int status = 0;
  // Until it is reaped, the killed child still holds its process id.
  waitpid(child, &status, 0);
  // Checked only after the kill and the wait, so a failure here leaves no child running.
  ASSERT_EQ(got, 4u) << "every worker reached its save";

  int hidden = 0;
  for (const std::string& name : Names(dir.File("out"))) {
    if (name.rfind(".qpx-out-", 0) == 0) ++hidden;
    else EXPECT_EQ(name, "keep.jpg") << "left under a final name";
  }
  // Four from the workers, plus the user's own .qpx-out-user.jpg.
  EXPECT_EQ(hidden, 5);

  RemoveLeftoverOutputs(data.WPath());  // the next start
  EXPECT_EQ(Names(dir.File("out")), (std::vector<std::string>{".qpx-out-user.jpg", "keep.jpg"}));
  EXPECT_TRUE(Names(data.Path()).empty()) << "the dead process's journal went too";

  // A live process's journal is left alone.
  SetOutputJournalFolder(data.WPath());
  PendingOutput mine;
  ASSERT_TRUE(BeginOutput(OutputTo(dir), sources[0].c_str(), false, mine));
  RemoveLeftoverOutputs(data.WPath());
  EXPECT_TRUE(FileExists(qpxtest::Narrow(mine.temp)));
  EXPECT_EQ(PlaceOutput(mine), dir.WFile("out/a.jpg")) << "the plain name is free again";
  SetOutputJournalFolder(L"");
}
