/*
 * Checks CIImage, the list entry for one source file, which keeps that file open while it exists.
 * The tests watch the process's open descriptors and HasSource to see when a handle is taken,
 * closed or refused, and follow the progress cell that an item shares with whoever holds a copy of
 * its pointer. Copying and assignment are checked field by field, because some fields are
 * deliberately not carried over.
 */
#include "conversion/CIImage.h"

#include "support/TempDir.h"

#include "conversion/SourceFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

using qpxtest::TempDir;
using SOUI::SStringW;

namespace {

// The directory iterator's own descriptor is counted too, in every call alike, so only the
// difference between two calls means anything.
int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace

TEST(CIImage, NameIsFileNameWithExtension) {
  // The name is what follows the last slash, whole: the dot in the folder a.b plays no part, and
  // .hidden is a full name, not an extension.
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
  } cases[] = {
      {L"/a/photo.heic", L"photo.heic"},
      {L"/a/archive.tar.gz", L"archive.tar.gz"},
      {L"/a.b/README", L"README"},
      {L"/a/.hidden", L".hidden"},
  };
  for (const auto& c : cases) {
    CIImage item(c.path);
    EXPECT_EQ(item.name, c.name) << c.path;
    EXPECT_EQ(item.path, c.path);
    EXPECT_EQ(item.progress->load(), 0);
    EXPECT_EQ(item.state.load(), CIImage::kIdle);
    EXPECT_EQ(item.width, 0);
    EXPECT_TRUE(item.sizeText.IsEmpty() && item.dimensionText.IsEmpty() && item.errorText.IsEmpty());
  }
}

TEST(CIImage, KeepsSourceOpenWhileListed) {
  TempDir dir;
  std::string file = dir.Write("photo.heic", "data");
  int before = OpenDescriptors();
  {
    CIImage item(qpxtest::Widen(file).c_str());
    EXPECT_TRUE(item.HasSource());
    EXPECT_EQ(OpenDescriptors(), before + 1);
    item.CloseSource();
    EXPECT_FALSE(item.HasSource());
    EXPECT_EQ(OpenDescriptors(), before);
  }
  {
    CIImage item(qpxtest::Widen(file).c_str());
  }
  EXPECT_EQ(OpenDescriptors(), before);  // destruction closes it

  // A file that cannot be opened does not make construction fail; the item simply has no source
  // and still gets its name from the path.
  CIImage missing(dir.WFile("gone.heic").c_str());
  EXPECT_FALSE(missing.HasSource());
  EXPECT_EQ(missing.name, L"gone.heic");
}

TEST(CIImage, CopyTakesValuesButNotErrorTextCellOrDescriptor) {
  TempDir dir;
  std::string file = dir.Write("photo.heic", "data");
  CIImage failed(qpxtest::Widen(file).c_str());
  failed.sizeText = L"1.50KB";
  failed.width = 4032;
  failed.height = 3024;
  failed.dimensionText = L"4032*3024";
  failed.errorText = L"Err: 读取失败";
  failed.progress->store(100);
  failed.state = CIImage::kFailed;

  CIImage copy(failed);
  EXPECT_EQ(copy.state.load(), CIImage::kFailed);
  EXPECT_TRUE(copy.errorText.IsEmpty());
  EXPECT_EQ(copy.width, 4032);
  EXPECT_EQ(copy.dimensionText, L"4032*3024");
  EXPECT_EQ(copy.progress->load(), 100);
  // The copy starts with the same value in a cell of its own; with a shared cell, storing 5 in the
  // copy would also change the original.
  EXPECT_NE(copy.progress, failed.progress);
  copy.progress->store(5);
  EXPECT_EQ(failed.progress->load(), 100);
  failed.CloseSource();
  // The copy has a descriptor of its own, so closing the original's leaves it open.
  EXPECT_TRUE(copy.HasSource());

  CIImage assigned;
  assigned.errorText = L"own";
  auto cell = assigned.progress;
  // The source side was closed above, yet the target ends up with an open source, so assignment
  // opens the file itself instead of relying on the other item's handle.
  assigned = failed;
  EXPECT_EQ(assigned.path, failed.path);
  EXPECT_EQ(assigned.errorText, L"own");
  EXPECT_EQ(assigned.progress, cell);  // the target keeps its own cell
  EXPECT_EQ(cell->load(), 100);
  EXPECT_TRUE(assigned.HasSource());
}

TEST(CIImage, DestructionMarksTheSharedProgressCell) {
  std::shared_ptr<std::atomic<int32_t>> heldByTask;
  {
    CIImage item(L"/nowhere/photo.heic");
    heldByTask = item.progress;
    heldByTask->store(40);
  }
  // The cell outlives the item through the shared pointer, and -1 in place of 40 tells its holder
  // that the item is gone.
  EXPECT_EQ(heldByTask->load(), -1);
}

TEST(CIImage, KeepsHandlesOnlyForRegularFilesAndOnlyWithinThePlan) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("x.jpg").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the constructor runs on
  // another thread and the wait is timed.
  auto fifo = std::async(std::launch::async, [&] { return CIImage(dir.WFile("x.jpg").c_str()).HasSource(); });
  ASSERT_EQ(fifo.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "opening a FIFO blocked";
  EXPECT_FALSE(fifo.get());

  // A soft limit that leaves room for three held sources past the reserve.
  rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // Sources that are already held are added in, so that exactly three more fit whatever the
  // process holds at this point.
  lowered.rlim_cur = static_cast<rlim_t>(kDescriptorReserve + HeldSourceCount() + 3);
  ASSERT_LE(lowered.rlim_cur, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const std::string file = dir.Write("photo.heic", "data");
  std::vector<std::unique_ptr<CIImage>> items;
  for (int i = 0; i < 5; ++i) items.push_back(std::make_unique<CIImage>(qpxtest::Widen(file).c_str()));
  std::vector<bool> held;
  for (const auto& item : items) held.push_back(item->HasSource());
  // Items past the limit are still built, only without a handle.
  EXPECT_EQ(held, (std::vector<bool>{true, true, true, false, false}));
  items[0].reset();  // its slot is free again
  CIImage later(qpxtest::Widen(file).c_str());
  EXPECT_TRUE(later.HasSource());
  // The later item took the one slot that was freed, so its copy finds none left.
  CIImage copy(later);
  EXPECT_FALSE(copy.HasSource()) << "the copy is past the plan";
  items.clear();
  // The limit applies to the whole process, so tests that run afterwards would inherit the lowered
  // one.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}
