/*
 * Checks the list entry for one source picture: its name, its open source file, its copying and
 * its progress cell. The tests create entries on real or missing paths and watch them from
 * outside, through the descriptor count of the process and through shared pointers to the progress
 * value. An entry owns its descriptor and its cell, so a copy must get its own of both.
 */
#include "conversion/CIImage.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using qpxtest::TempDir;
using SOUI::SStringW;

namespace {

// The iterator itself holds a descriptor while it walks the folder, so the count is one too high.
// Every call has the same excess, so differences between two calls are exact.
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

  // A missing file is no error for the constructor: the entry still has its name, just no open
  // source.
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
  EXPECT_NE(copy.progress, failed.progress);
  copy.progress->store(5);
  EXPECT_EQ(failed.progress->load(), 100);
  // Closing the original must not affect the copy, so the two cannot share one descriptor.
  failed.CloseSource();
  EXPECT_TRUE(copy.HasSource());

  CIImage assigned;
  assigned.errorText = L"own";
  auto cell = assigned.progress;
  // The source of this assignment has just been closed, so it has no descriptor to hand over. The
  // target must still end up with an open source of its own.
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
    // This second owner keeps the cell alive after the entry is gone, as a running task would. The
    // destructor must replace the 40 with -1, so the holder can tell that the entry no longer
    // exists.
    heldByTask = item.progress;
    heldByTask->store(40);
  }
  EXPECT_EQ(heldByTask->load(), -1);
}
