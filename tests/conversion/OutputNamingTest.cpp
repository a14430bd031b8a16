/*
 * Checks how an output path is built and then claimed on disk. The path is composed from the
 * settings and the source name; claiming it creates an empty file under that name, or under the
 * next numbered one if it is taken, so that a name handed out belongs to the caller. The tests
 * press on this rule with threads, a second process, a dangling link and failing system calls.
 * Failure is reported as an empty path, with errno and an error text giving the reason.
 */
#include "conversion/OutputNaming.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using qpxtest::FileExists;
using qpxtest::Narrow;
using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using SOUI::SStringW;

namespace {

// Sets only the fields that output naming is tested on; the rest keep their defaults. The default
// folder does not matter for modes that write beside the source.
ImgParam Param(int mode, bool subfolder, const wchar_t* format, const std::wstring& dir = L"/out") {
  ImgParam param;
  param.outputMode = mode;
  param.productSubfolder = subfolder;
  param.format = format;
  param.outputDir = dir;
  return param;
}

std::string N(const SStringW& text) { return Narrow(text.ToStdString()); }

}  // namespace

// A path without a slash is the odd case: for name.txt PathGetDir returns the whole text and
// PathGetBaseName is empty, while PathGetBaseNameW still finds "name". A leading dot counts as the
// start of the extension, so .hidden has no base name.
TEST(OutputNaming, PathPieces) {
  struct Case {
    const wchar_t* path;
    const wchar_t* dir;
    const wchar_t* base;
    const wchar_t* baseW;
    const wchar_t* ext;
  } cases[] = {
      {L"/a/photo.heic", L"/a/", L"photo", L"photo", L"heic"},
      {L"/a/archive.tar.gz", L"/a/", L"archive.tar", L"archive.tar", L"gz"},
      {L"/a.b/file", L"/a.b/", L"file", L"file", L""},  // the folder's dot is not an extension
      {L"/a/file.", L"/a/", L"file", L"file", L""},
      {L"/a/.hidden", L"/a/", L"", L"", L"hidden"},
      {L"name.txt", L"name.txt", L"", L"name", L"txt"},
      {L"/a/dir/", L"/a/dir/", L"", L"", L""},
      {L"", L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathGetDir(c.path), c.dir) << c.path;
    EXPECT_EQ(PathGetBaseName(c.path), c.base) << c.path;
    EXPECT_EQ(PathGetBaseNameW(c.path), c.baseW) << c.path;
    EXPECT_EQ(PathGetExtension(c.path), c.ext) << c.path;
  }
  // Whole paths are kept, however long.
  std::wstring longName(600, L'长');
  EXPECT_EQ(PathGetBaseName((L"/x/" + longName + L".jpg").c_str()), longName.c_str());
}

// The extension is the format name in lower case, except that PNG24 and PNG8 both become png. The
// source's own extension is dropped, and the product folder is inserted beside the source as well
// as in the chosen folder.
TEST(OutputNaming, ComposesFolderNameAndExtension) {
  struct Case {
    int mode;
    bool subfolder;
    const wchar_t* format;
    const wchar_t* dir;
    const wchar_t* expected;
  } cases[] = {
      {1, false, L"JPG", L"/out", L"/pics/IMG_1.jpg"},
      {1, true, L"JPG", L"/out", L"/pics/Qorvapix/IMG_1.jpg"},
      {0, false, L"JPEG", L"/out", L"/pics/IMG_1.jpeg"},  // any mode but 2 writes beside the source
      {2, true, L"JPG", L"/out", L"/out/Qorvapix/IMG_1.jpg"},
      {2, true, L"JPG", L"/out/", L"/out/Qorvapix/IMG_1.jpg"},
      {2, false, L"WEBP", L"/out", L"/out/IMG_1.webp"},
      {2, false, L"PNG24", L"/out", L"/out/IMG_1.png"},
      {2, false, L"PNG8", L"/out", L"/out/IMG_1.png"},
      {2, false, L"PNG", L"/out", L"/out/IMG_1.png"},
      {2, false, L"TIFF", L"/out", L"/out/IMG_1.tiff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComposeOutputPath(Param(c.mode, c.subfolder, c.format, c.dir), L"/pics/IMG_1.HEIC"), c.expected)
        << c.mode << c.subfolder << c.format;
}

// The two identical calls get different names because the first leaves a file behind: IMG_1.jpg is
// taken from the start, (1) is taken by the first call, and so the second gets (2).
TEST(OutputNaming, ReservesNextCounterWhenNameIsTaken) {
  TempDir dir;
  dir.Write("pics/IMG_1.HEIC", "source");
  dir.Write("pics/IMG_1.jpg", "earlier output");
  SStringW source = dir.WFile("pics/IMG_1.HEIC").c_str();
  ImgParam param = Param(1, false, L"JPG");

  EXPECT_EQ(N(ReserveOutputPath(param, source, true)), dir.File("pics/IMG_1(1).jpg"));
  EXPECT_EQ(N(ReserveOutputPath(param, source, true)), dir.File("pics/IMG_1(2).jpg"));
  EXPECT_EQ(ReadFileBytes(dir.File("pics/IMG_1.jpg")), "earlier output");
  EXPECT_TRUE(FileExists(dir.File("pics/IMG_1(1).jpg")));
  // A reservation is an empty file, waiting for the conversion to fill it.
  EXPECT_EQ(ReadFileBytes(dir.File("pics/IMG_1(2).jpg")), "");
}

TEST(OutputNaming, CreatesMissingProductFolderBeforeReserving) {
  TempDir dir;
  // Neither "out" nor the product folder below it exists yet, so both levels have to be created.
  ImgParam param = Param(2, true, L"JPG", dir.WFile("out"));
  SStringW path = ReserveOutputPath(param, L"/pics/IMG_1.HEIC", true);
  EXPECT_EQ(N(path), dir.File("out/Qorvapix/IMG_1.jpg"));
  EXPECT_TRUE(FileExists(N(path)));

  // Without folder creation nothing can be reserved in a missing folder: no name at all.
  ImgParam elsewhere = Param(2, false, L"JPG", dir.WFile("missing"));
  // The last argument switches folder creation off.
  EXPECT_TRUE(ReserveOutputPath(elsewhere, L"/pics/IMG_1.HEIC", false).IsEmpty());
  EXPECT_FALSE(FileExists(dir.File("missing")));
}

TEST(OutputNaming, TreatsDanglingLinkAsTakenAndNeverWritesThroughIt) {
  TempDir dir;
  // The link's target does not exist, so a test that follows links would call the name free, and
  // opening it for writing would create target.jpg somewhere the user did not choose.
  ASSERT_EQ(symlink(dir.File("target.jpg").c_str(), dir.File("IMG.jpg").c_str()), 0);
  // The word passed as second argument does not appear in the result; the number goes in brackets,
  // unlike the _format_1 style of CreateUniqueFile.
  SStringW path = MakeUniquePath(dir.WFile("IMG.jpg").c_str(), L"format");
  EXPECT_EQ(N(path), dir.File("IMG(1).jpg"));
  EXPECT_FALSE(FileExists(dir.File("target.jpg")));
}

TEST(OutputNaming, ManyThreadsReservingOneNameGetDistinctFiles) {
  TempDir dir;
  SStringW wanted = dir.WFile("IMG.jpg").c_str();
  std::mutex resultsLock;
  std::set<std::string> results;
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 8; ++i) {
        // Runs outside the lock on purpose, so that the threads really compete for names; the lock
        // protects only the result set.
        std::string path = N(MakeUniquePath(wanted, L"format"));
        std::lock_guard<std::mutex> lock(resultsLock);
        results.insert(path);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 16 threads times 8 names is 128. The set drops duplicates, so a name given out twice would
  // make it smaller.
  EXPECT_EQ(results.size(), 128u);
  for (const auto& path : results) EXPECT_TRUE(FileExists(path)) << path;
}

TEST(OutputNaming, NeverTouchesAFileAnotherProcessCreatesMeanwhile) {
  TempDir dir;
  const int kEach = 150;
  // Threads share one process and could be kept apart by a lock inside it. A forked child shares
  // only the folder, so the claim has to hold at the file system itself.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Races the parent for the same names, writing its own content into what it wins.
    for (int i = 0; i < kEach * 2; ++i) {
      char name[64];
      // Follows the numbering of MakeUniquePath, so both sides go for the same names: IMG.jpg,
      // IMG(1).jpg, up to IMG(299).jpg.
      if (i == 0) snprintf(name, sizeof name, "/IMG.jpg");
      else snprintf(name, sizeof name, "/IMG(%d).jpg", i);
      std::string path = dir.Path() + name;
      // O_EXCL makes checking and creating one step: the open fails if the parent already has the
      // name, and the child moves on to the next.
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        if (write(fd, "foreign", 7) != 7) _exit(2);
        close(fd);
      }
    }
    // Ends the child without running the destructors and test reporting inherited from the parent.
    _exit(0);
  }
  std::vector<std::string> mine;
  for (int i = 0; i < kEach; ++i) mine.push_back(N(MakeUniquePath(dir.WFile("IMG.jpg").c_str(), L"")));
  int status = 0;
  // Waiting comes before the contents are read, so that the child's files are complete.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::set<std::string> distinct(mine.begin(), mine.end());
  EXPECT_EQ(distinct.size(), mine.size());
  // Every file the parent reserved is its own empty one: the child never won it, and no
  // file the child won was emptied by a reservation.
  for (const auto& path : mine) EXPECT_EQ(ReadFileBytes(path), "") << path;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    std::string path = entry.path().string();
    if (distinct.count(path) == 0) {
      EXPECT_EQ(ReadFileBytes(path), "foreign") << path;
    }
  }
}

TEST(OutputNaming, NeverHandsOutANameItCouldNotReserve) {
  TempDir dir;
  dir.Write("plain", "a file, not a folder");
  // Three failures that a higher number would not cure, so the search has to stop instead of
  // counting on: a file in place of the folder, a name of 304 characters, and a missing folder.
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir.File("plain/IMG.jpg"), ENOTDIR},
      {dir.File(std::string(300, 'a') + ".jpg"), ENAMETOOLONG},
      {dir.File("missing/IMG.jpg"), ENOENT},
  };
  for (const Case& c : cases) {
    // Cleared so that a value left by an earlier call cannot satisfy the check; callers depend on
    // errno still holding the reason when the function returns.
    errno = 0;
    EXPECT_TRUE(MakeUniquePath(qpxtest::Widen(c.path).c_str(), L"format").IsEmpty()) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_TRUE(MakeUniquePathW(qpxtest::Widen(c.path)).empty()) << c.path;
  }
  // The one entry is the file "plain" written above.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing was created";

  // The task's error names the reason and the path it wanted.
  std::wstring failure = L"untouched";
  ImgParam param = Param(2, false, L"JPG", dir.WFile("plain"));
  EXPECT_TRUE(ReserveOutputPath(param, L"/pics/IMG_1.HEIC", true, &failure).IsEmpty());
  EXPECT_EQ(failure, L"Err:无法创建输出文件 (" + qpxtest::Widen(std::strerror(ENOTDIR)) + L")\r\n" +
                         dir.WFile("plain/IMG_1.jpg"));
  failure = L"untouched";
  EXPECT_FALSE(ReserveOutputPath(Param(2, false, L"JPG", dir.WPath()), L"/pics/IMG_1.HEIC", true, &failure).IsEmpty());
  EXPECT_EQ(failure, L"");
}

TEST(OutputNaming, OutOfFileHandlesGivesNoName) {
  TempDir dir;
  std::string wanted = dir.File("IMG.jpg");
  // The handle limit applies to the whole process, so it is lowered in a child that is thrown away
  // afterwards.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process that has used up its file handles.
    rlimit limit {64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
    // Copies standard input until no handle is left. The errno check after it tells this apart
    // from other reasons for dup to fail, such as a closed input.
    while (dup(0) >= 0) {}
    if (errno != EMFILE) _exit(11);
    errno = 0;
    bool empty = MakeUniquePath(qpxtest::Widen(wanted).c_str(), L"format").IsEmpty();
    // Saved at once, because the next call may overwrite it.
    int error = errno;
    bool emptyW = MakeUniquePathW(qpxtest::Widen(wanted)).empty();
    // Assertions in the child would not reach the parent's report, so the exit code names the
    // failed check: 1 a path was returned, 2 errno was wrong, 3 the W variant returned a path; 10
    // and 11 mean the setup failed.
    _exit(!empty ? 1 : error != EMFILE ? 2 : !emptyW ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(FileExists(wanted));
}

TEST(OutputNaming, MakeUniquePathWKeepsTheTakenFile) {
  TempDir dir;
  dir.Write("out/test", "keep me");
  std::wstring first = MakeUniquePathW(dir.WFile("out/test"));
  // With no extension the number goes at the very end; with one it goes before the dot, as in
  // a(1).txt below.
  EXPECT_EQ(Narrow(first), dir.File("out/test(1)"));
  EXPECT_EQ(ReadFileBytes(dir.File("out/test")), "keep me");
  EXPECT_TRUE(FileExists(dir.File("out/test(1)")));
  // The file left by the first call now takes (1), so the count moves on.
  EXPECT_EQ(Narrow(MakeUniquePathW(dir.WFile("out/test"))), dir.File("out/test(2)"));

  dir.Write("v1.2/test", "x");  // a dot in the folder is no extension
  EXPECT_EQ(Narrow(MakeUniquePathW(dir.WFile("v1.2/test"))), dir.File("v1.2/test(1)"));

  dir.Write("out/a.txt", "x");
  EXPECT_EQ(Narrow(MakeUniquePathW(dir.WFile("out/a.txt"))), dir.File("out/a(1).txt"));
  // A free name comes back unchanged, but it is created too.
  EXPECT_EQ(Narrow(MakeUniquePathW(dir.WFile("out/free.txt"))), dir.File("out/free.txt"));
  EXPECT_TRUE(FileExists(dir.File("out/free.txt")));
}

TEST(OutputNaming, CreateUniqueFileNumbersWithFormatWord) {
  TempDir dir;
  SStringW folder = dir.WPath().c_str();
  EXPECT_EQ(N(CreateUniqueFile(folder, L"photo", L"jpg")), dir.File("photo.jpg"));
  // The trailing slash is not doubled, so this is the same folder as before and photo.jpg is
  // already taken.
  EXPECT_EQ(N(CreateUniqueFile(folder + L"/", L"photo", L"jpg")), dir.File("photo_format_1.jpg"));
  EXPECT_EQ(N(CreateUniqueFile(folder, L"photo", L"jpg")), dir.File("photo_format_2.jpg"));
  // Nothing could be created: empty, never a path that is not ours.
  EXPECT_TRUE(CreateUniqueFile(dir.WFile("missing").c_str(), L"photo", L"jpg").IsEmpty());
}

TEST(OutputNaming, OpenFileWithModeOpensWidePaths) {
  TempDir dir;
  std::wstring path = dir.WFile("中文.txt");
  FILE* file = OpenFileWithMode(path, L"wb");
  ASSERT_NE(file, nullptr);
  fputs("x", file);
  // Closing writes out the buffered text, which the read below depends on.
  fclose(file);
  EXPECT_EQ(ReadFileBytes(Narrow(path)), "x");
  EXPECT_EQ(OpenFileWithMode(dir.WFile("missing/x"), L"rb"), nullptr);
}
