/*
 * Checks the text form of byte sizes and the creation of nested folders, including several threads
 * that build the same path at once. The folder tests judge by the return value and by asking the
 * file system itself.
 */
#include "foundation/FolderTree.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using qpxtest::TempDir;

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TEST(FormatByteSize, UnitsAndTruncatedDecimals) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0.00B"},
      {1023, L"1023.00B"},
      {1024, L"1.00KB"},
      {1536, L"1.50KB"},
      {1048575, L"1023.99KB"},
      {5u * 1024 * 1024 + 1023 * 1024, L"5.99MB"},  // decimals from the last remainder only
      {1ull << 40, L"1024.00GB"},
      {(1ull << 50) + (512ull << 20), L"1048576.50GB"},  // beyond the table: still GB
      {UINT64_MAX, L"17179869183.99GB"},
  };
  // Decimals are cut, not rounded: 1048575 is 1023 KB with 1023 bytes over, and 1023/1024 is
  // 0.999, shown as .99.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatByteSize(c.bytes), SOUI::SStringW(c.text));
  }
}

TEST(CreateFolderTree, CreatesMissingLevelsAndReportsExistence) {
  TempDir dir;
  std::string base = dir.File("a");
  // Only the first level exists beforehand, so the call has to add b and then c.
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  EXPECT_TRUE(CreateFolderTree(SOUI::SStringW((dir.WPath() + L"/a/b/c").c_str())));
  EXPECT_TRUE(IsFolder(base + "/b/c"));
  EXPECT_TRUE(CreateFolderTreeSz(dir.WPath() + L"/a/b/c/"));  // exists: nothing to make
  EXPECT_TRUE(CreateFolderTreeSz(dir.WPath() + L"/x\\y"));   // "\" is a name character
  EXPECT_TRUE(IsFolder(dir.File("x\\y")));
  EXPECT_FALSE(CreateFolderTree(SOUI::SStringW()));
  // A plain file in the middle of the path blocks the levels below it.
  dir.Write("file", "x");
  EXPECT_FALSE(CreateFolderTreeSz(dir.WPath() + L"/file/sub"));
}

TEST(CreateFolderTree, ThreadsCreatingOneTreeAllSucceed) {
  TempDir dir;
  std::wstring target = dir.WPath() + L"/out/2026/12/21/photos";
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Two threads can both find a level missing, and the slower one then meets a folder that
    // already exists. That must count as success for all eight to pass.
    threads.emplace_back([&] {
      if (CreateFolderTreeSz(target)) ++succeeded;
    });
  }
  // The threads use target and succeeded by reference, so they must end before the count is read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(succeeded.load(), 8);
  EXPECT_TRUE(IsFolder(dir.File("out/2026/12/21/photos")));
}
