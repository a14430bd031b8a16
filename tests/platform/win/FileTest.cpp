/*
 * Runs the Win32 file, directory, search and path calls against real temporary folders. Tests
 * prepare a TempDir tree, act through the Win32 call, and mostly check its result together with
 * GetLastError and the state of the disk, read by other means. The last error is read directly
 * after the call in question, because a later call may replace it. The current folder and TMPDIR
 * belong to the whole process, so tests that change them put them back.
 */
#include "support/TempDir.h"
#include "support/Unprivileged.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// A share value of 0 asks for exclusive use. The caller has to close a valid handle.
HANDLE Open(const std::wstring& path, DWORD access, DWORD share, DWORD creation) {
  return CreateFileW(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Collects the bare names in the order they are delivered. No match and a missing folder both give
// an empty list, so tests that need the reason call FindFirstFileW themselves.
std::vector<std::wstring> List(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first match, so it is stored before the next one is
  // requested.
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  // Tells a normal end of the listing from a real error, and has to be read before FindClose can
  // change it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  return names;
}

// Puts the process back into its starting folder when the scope ends, also when an ASSERT leaves
// the test early. If that folder can't be determined, it uses the root.
class CwdGuard {
 public:
  CwdGuard() { saved_ = getcwd(buf_, sizeof(buf_)) ? buf_ : "/"; }
  ~CwdGuard() { (void)chdir(saved_.c_str()); }

 private:
  char buf_[4096];
  std::string saved_;
};

}  // namespace

TEST(CreateFile, CreationModesFollowWindowsRules) {
  TempDir dir;
  // The last error matters on success too: OPEN_ALWAYS and CREATE_ALWAYS report
  // ERROR_ALREADY_EXISTS for a file that was there and ERROR_SUCCESS for a new one, which is how a
  // caller tells the two apart.
  struct Case {
    const char* name;
    DWORD creation;
    bool succeeds;
    DWORD error;            // last error after the call
    const char* contents;   // file afterwards (nullptr: must not exist)
  } cases[] = {
      {"old.bin", CREATE_NEW, false, ERROR_FILE_EXISTS, "12345"},
      {"new1.bin", CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"old.bin", OPEN_EXISTING, true, ERROR_SUCCESS, "12345"},
      {"missing.bin", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"nofolder/x.bin", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"old.bin", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "12345"},
      {"new2.bin", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"old.bin", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.creation));
    // Written afresh for each case that uses it, so the outcome doesn't depend on the order of the
    // table.
    if (std::string(c.name) == "old.bin") dir.Write("old.bin", "12345");
    HANDLE h = Open(dir.WFile(c.name), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, c.creation);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds);
    // Has to come before CloseHandle, which may change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.contents) {
      EXPECT_EQ(ReadFileBytes(dir.File(c.name)), c.contents);
    } else {
      EXPECT_FALSE(qpxtest::FileExists(dir.File(c.name)));
    }
  }
}

TEST(CreateFile, TruncateExistingNeedsWriteAccessAndAnExistingFile) {
  TempDir dir;
  dir.Write("f", "abc");
  // Truncating needs GENERIC_WRITE. The call must fail before it touches the file, so the contents
  // are still "abc" below.
  EXPECT_EQ(Open(dir.WFile("f"), GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "abc");
  HANDLE h = Open(dir.WFile("f"), GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "");
  EXPECT_EQ(Open(dir.WFile("none"), GENERIC_WRITE, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CreateFile, RefusesFoldersWithAccessDenied) {
  TempDir dir;
  // On Windows a folder can only be opened with FILE_FLAG_BACKUP_SEMANTICS, which Open doesn't
  // pass.
  EXPECT_EQ(Open(dir.WPath(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(CreateFile, WritesReadsAndReportsSizeThroughTheHandle) {
  TempDir dir;
  HANDLE h = Open(dir.WFile("data"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The length is above 65535, so a count cut to 16 bits would be noticed, and the different last
  // byte shows that the tail arrived.
  std::string bytes(70000, 'x');
  bytes[69999] = 'y';
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(written, bytes.size());
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 70000);
  // Starts at 1 to prove that the call writes it. The size fits in the low half, so the high half
  // becomes 0.
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(h, &high), 70000u);
  EXPECT_EQ(high, 0u);

  LARGE_INTEGER zero{};
  // Writing left the file position at 70000, and without this rewind the read below would return
  // no bytes.
  ASSERT_TRUE(SetFilePointerEx(h, zero, nullptr, FILE_BEGIN));
  std::string back(80000, '\0');
  DWORD read = 0;
  // Asking for more than the file holds is no error: 80000 are requested and 70000 arrive.
  ASSERT_TRUE(ReadFile(h, back.data(), 80000, &read, nullptr));
  EXPECT_EQ(read, 70000u);
  EXPECT_EQ(back.substr(0, read), bytes);
  ASSERT_TRUE(ReadFile(h, back.data(), 10, &read, nullptr));  // at the end: success, 0 bytes
  EXPECT_EQ(read, 0u);

  // Passing an OVERLAPPED is refused on this handle, even when the structure is all zero.
  OVERLAPPED ov{};
  EXPECT_FALSE(ReadFile(h, back.data(), 10, &read, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_TRUE(CloseHandle(h));
  // A closed handle must be recognised as invalid, both when it is closed again and when it is
  // read from.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(h, back.data(), 10, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(CreateFile, ExclusiveOpenFailsWhileAnotherExclusiveHolderExists) {
  TempDir dir;
  dir.Write("img.heic", "keep me");
  // The first holder only reads. Its share value of 0, not its access, is what keeps the second
  // exclusive open out.
  HANDLE first = Open(dir.WFile("img.heic"), GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS must not truncate a file it then fails to lock.
  EXPECT_EQ(Open(dir.WFile("img.heic"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadFileBytes(dir.File("img.heic")), "keep me");
  // Sharing opens are not refused: Linux cannot refuse other programs either.
  HANDLE shared = Open(dir.WFile("img.heic"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(shared, INVALID_HANDLE_VALUE);
  CloseHandle(shared);
  CloseHandle(first);
  // Another exclusive open shows that closing the first handle gave up its hold on the file.
  HANDLE again = Open(dir.WFile("img.heic"), GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST(CreateFile, ExclusiveOpenFailsWhileAnotherProgramHoldsAnAdvisoryLock) {
  TempDir dir;
  std::string path = dir.Write("locked", "x");
  // A flock lock belongs to the open file description, so a lock taken through this separate
  // descriptor conflicts even within the same process.
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A shared lock is already enough to refuse an exclusive open.
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  EXPECT_EQ(Open(dir.WFile("locked"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  close(fd);
}

TEST(CreateFile, DeleteOnCloseRemovesTheFile) {
  TempDir dir;
  // Calls CreateFileW directly because Open has no parameter for flags. The file stays visible
  // until the handle is closed.
  HANDLE h = CreateFileW(dir.WFile("tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(qpxtest::FileExists(dir.File("tmp")));
  CloseHandle(h);
  EXPECT_FALSE(qpxtest::FileExists(dir.File("tmp")));
}

TEST(FileAttributes, DescribeFoldersFilesLinksAndDevices) {
  TempDir dir;
  dir.Write("plain.txt", "x");
  dir.Write(".hidden", "x");
  mkdir(dir.File("sub").c_str(), 0755);
  ASSERT_EQ(symlink(dir.File("sub").c_str(), dir.File("link").c_str()), 0);
  // FILE_ATTRIBUTE_NORMAL stands only when nothing else applies. A leading dot means hidden, and a
  // link to a folder carries the folder flag as well as the reparse point flag.
  struct Case {
    std::string path;
    DWORD attrs;
  } cases[] = {
      {dir.File("plain.txt"), FILE_ATTRIBUTE_NORMAL},
      {dir.File(".hidden"), FILE_ATTRIBUTE_HIDDEN},
      {dir.File("sub"), FILE_ATTRIBUTE_DIRECTORY},
      {dir.File("sub/"), FILE_ATTRIBUTE_DIRECTORY},
      {dir.File("link"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"/dev/null", FILE_ATTRIBUTE_SYSTEM},
      {dir.File("missing"), INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileAttributesW(Widen(c.path).c_str()), c.attrs);
  }
  // When the parent is missing too, the error is "path not found" rather than "file not found".
  EXPECT_EQ(GetFileAttributesW(dir.WFile("missing/deeper").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FileAttributes, ReadOnlyWhenThisProcessMayNotWrite) {
  qpxtest::RunUnprivileged([] {  // root may write any file
    TempDir dir;
    std::string path = dir.Write("ro", "x");
    // Mode 0444 takes away write permission, so the file reports the read-only flag and no longer
    // the normal one.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(Widen(path).c_str()), FILE_ATTRIBUTE_READONLY);
  });
}

TEST(DeleteFile, RemovesFilesAndLinksButNotFolders) {
  TempDir dir;
  dir.Write("target/inside", "x");
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("link").c_str()), 0);
  // A folder is refused with "access denied", whereas the link to it counts as a file and can be
  // deleted.
  EXPECT_FALSE(DeleteFileW(dir.WFile("target").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileW(dir.WFile("link").c_str()));
  // Only the link was removed. The folder it pointed to still has its contents.
  EXPECT_TRUE(qpxtest::FileExists(dir.File("target/inside")));
  EXPECT_FALSE(DeleteFileW(dir.WFile("link").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CopyFile, CopiesBytesAndModeAndNeverHarmsTheTargetOnFailure) {
  TempDir dir;
  std::string src = dir.Write("src.sh", "#!/bin/sh\n");
  chmod(src.c_str(), 0755);
  dir.Write("dst", "old target");
  // TRUE means fail if the target exists, and the target has to stay as it was.
  EXPECT_FALSE(CopyFileW(dir.WFile("src.sh").c_str(), dir.WFile("dst").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "old target");

  // Overwriting is allowed here, so the old target survives only if the missing source is noticed
  // before the target is touched.
  EXPECT_FALSE(CopyFileW(dir.WFile("missing").c_str(), dir.WFile("dst").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "old target");

  ASSERT_TRUE(CopyFileW(dir.WFile("src.sh").c_str(), dir.WFile("dst").c_str(), FALSE));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "#!/bin/sh\n");
  struct stat st;
  stat(dir.File("dst").c_str(), &st);
  // The mask keeps only the permission bits. The target has taken on the 0755 of the source, so a
  // copied script stays executable.
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // The fail-if-exists flag does no harm when the target is new.
  ASSERT_TRUE(CopyFileW(dir.WFile("src.sh").c_str(), dir.WFile("fresh").c_str(), TRUE));
  // No temporary copies stay behind.
  EXPECT_EQ(List(dir.WFile("*qpx*")).size(), 0u);
  // A file copied onto itself stays whole.
  EXPECT_FALSE(CopyFileW(dir.WFile("dst").c_str(), dir.WFile("dst").c_str(), FALSE));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "#!/bin/sh\n");
}

TEST(Directories, CreateAndRemoveOneLevel) {
  TempDir dir;
  EXPECT_TRUE(CreateDirectoryW(dir.WFile("a").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(dir.WFile("a").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Missing parents are not created: x doesn't exist, so x/y fails with "path not found".
  EXPECT_FALSE(CreateDirectoryW(dir.WFile("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  dir.Write("a/f", "x");
  EXPECT_FALSE(RemoveDirectoryW(dir.WFile("a").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  ASSERT_EQ(symlink(dir.File("a").c_str(), dir.File("l").c_str()), 0);
  // A link to a folder is refused here, while DeleteFileW accepts one.
  EXPECT_FALSE(RemoveDirectoryW(dir.WFile("l").c_str()));
  // Emptying the folder removes the reason for the earlier refusal, so the last call succeeds.
  unlink(dir.File("a/f").c_str());
  EXPECT_TRUE(RemoveDirectoryW(dir.WFile("a").c_str()));
}

TEST(FindFile, MatchesWildcardsLikeWindows) {
  TempDir dir;
  for (const char* name : {"a.txt", "B.TXT", "abc", "abd.jpg", "noext", "x.tar.gz"}) dir.Write(name, "1");
  // As on Windows, *.* also matches names without a dot, and "*." matches only names without an
  // extension, plus the two dot entries. Case is ignored, so *.txt finds B.TXT, and ? stands for
  // one character.
  struct Case {
    const char* pattern;
    std::set<std::wstring> names;
  } cases[] = {
      {"*.*", {L".", L"..", L"a.txt", L"B.TXT", L"abc", L"abd.jpg", L"noext", L"x.tar.gz"}},
      {"*.txt", {L"a.txt", L"B.TXT"}},
      {"a?c", {L"abc"}},
      {"ab*", {L"abc", L"abd.jpg"}},
      {"*.", {L".", L"..", L"abc", L"noext"}},
      {"*.gz", {L"x.tar.gz"}},
      {"noext", {L"noext"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto names = List(dir.WFile(c.pattern));
    // Compared as sets because the order within a listing is not fixed. The checks after the loop
    // require only that "." and ".." come first.
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()), c.names);
  }
  auto all = List(dir.WFile("*"));
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], L".");
  EXPECT_EQ(all[1], L"..");
}

TEST(FindFile, ReportsSizesAttributesAndTheKindOfFailure) {
  TempDir dir;
  dir.Write("five", "12345");
  mkdir(dir.File("sub").c_str(), 0755);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.WFile("five").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // FILETIME counts 100-nanosecond steps from the year 1601, so a present-day time always reaches
  // into the high half.
  EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0u);
  FindClose(find);
  find = FindFirstFileW(dir.WFile("s*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(find);

  // A folder without a match and a folder that doesn't exist both give an invalid handle, and only
  // the last error tells them apart.
  EXPECT_EQ(FindFirstFileW(dir.WFile("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(dir.WFile("nofolder/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FindFile, DeletingWhileWalkingVisitsEveryEntryOnce) {
  // Removing entries during the walk must not disturb it. A skipped file would leave the count
  // below 50, and a repeated one would fail to delete and raise the count.
  TempDir dir;
  for (int i = 0; i < 50; ++i) dir.Write("f" + std::to_string(i), "x");
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.WFile("f*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int seen = 0;
  do {
    ++seen;
    // The find data holds only the bare name, so the folder has to be put in front.
    EXPECT_TRUE(DeleteFileW((dir.WPath() + L"/" + data.cFileName).c_str()));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  EXPECT_EQ(seen, 50);
}

TEST(FullPathName, ResolvesLexicallyAgainstTheCurrentFolder) {
  CwdGuard guard;
  // Fixes the folder that relative paths start from, so lib must become /usr/lib.
  ASSERT_EQ(chdir("/usr"), 0);
  // Paths are resolved as text, without looking at the disk, so /not-there is fine. Going above
  // the root stays at the root, and repeated slashes collapse except for a leading pair. A
  // backslash is an ordinary character, and a trailing slash is kept.
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"lib", L"/usr/lib"},
      {L"./a/../b", L"/usr/b"},
      {L"/x/y/../../..", L"/"},
      {L"/a//b/", L"/a/b/"},
      {L"//srv/share", L"//srv/share"},
      {L"/a\\b", L"/a\\b"},
      {L"../not-there/f.txt", L"/not-there/f.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.in));
    wchar_t buf[MAX_PATH];
    LPWSTR part = nullptr;
    DWORD n = GetFullPathNameW(c.in, MAX_PATH, buf, &part);
    EXPECT_EQ(std::wstring(buf), c.out);
    // When the result fits, the returned length leaves out the terminator.
    EXPECT_EQ(n, std::wcslen(c.out));
  }
  wchar_t buf[MAX_PATH];
  LPWSTR part = nullptr;
  // part points into buf at the last component, and becomes null when the path ends in a slash and
  // so has no file name.
  GetFullPathNameW(L"/a/b.txt", MAX_PATH, buf, &part);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::wstring(part), L"b.txt");
  GetFullPathNameW(L"/a/", MAX_PATH, buf, &part);
  EXPECT_EQ(part, nullptr);
  wchar_t small[4];
  EXPECT_EQ(GetFullPathNameW(L"/abcdef", 4, small, nullptr), 8u);  // needed size with terminator
}

TEST(CurrentDirectory, SetAndGetRoundTrip) {
  CwdGuard guard;
  TempDir dir;
  ASSERT_TRUE(SetCurrentDirectoryW(dir.WPath().c_str()));
  wchar_t buf[2048];
  DWORD n = GetCurrentDirectoryW(2048, buf);
  // The current folder is reported with links resolved, so the expected path has to be resolved
  // too in case the temporary folder lies behind a link.
  char real[4096];
  ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
  EXPECT_EQ(std::wstring(buf), Widen(real));
  EXPECT_EQ(n, std::wcslen(buf));
  // A buffer that is too small gives the size needed including the terminator, one more than the
  // length returned on success.
  EXPECT_EQ(GetCurrentDirectoryW(2, buf), n + 1);
  EXPECT_FALSE(SetCurrentDirectoryW(dir.WFile("missing").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(TempFiles, TempPathEndsWithSlashAndTempFileNamesAreUnique) {
  TempDir dir;
  std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  wchar_t buf[MAX_PATH];
  GetTempPathW(MAX_PATH, buf);
  EXPECT_EQ(std::wstring(buf), dir.WPath() + L"/");
  // A relative TMPDIR is ignored in favour of /tmp/.
  setenv("TMPDIR", "relative", 1);
  GetTempPathW(MAX_PATH, buf);
  EXPECT_EQ(std::wstring(buf), L"/tmp/");
  if (saved.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", saved.c_str(), 1);
  }

  wchar_t a[MAX_PATH], b[MAX_PATH];
  // Only the first three characters of the prefix are used, so "qpxlong" gives a name starting
  // with qpx. With 0 as the number, the call picks a free one itself and creates the file.
  UINT na = GetTempFileNameW(dir.WPath().c_str(), L"qpxlong", 0, a);
  UINT nb = GetTempFileNameW(dir.WPath().c_str(), L"qpx", 0, b);
  ASSERT_NE(na, 0u);
  ASSERT_NE(nb, 0u);
  EXPECT_NE(std::wstring(a), std::wstring(b));
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(std::wstring(a).rfind(dir.WPath() + L"/qpx", 0), 0u);
  EXPECT_EQ(std::wstring(a).substr(std::wcslen(a) - 4), L".tmp");
  EXPECT_TRUE(qpxtest::FileExists(qpxtest::Narrow(a)));
  // A number other than 0 is returned unchanged and appears in the name in hexadecimal.
  EXPECT_EQ(GetTempFileNameW(dir.WPath().c_str(), L"q", 0x1A2B, a), 0x1A2Bu);
  EXPECT_EQ(std::wstring(a), dir.WPath() + L"/q1A2B.tmp");
  EXPECT_EQ(GetTempFileNameW(dir.WFile("missing").c_str(), L"q", 0, a), 0u);
}

TEST(RuntimeFiles, WideOpenWritesTheByteOrderMarkAndRemoveSparesFolders) {
  TempDir dir;
  FILE* f = nullptr;
  ASSERT_EQ(_wfopen_s(&f, dir.WFile("u16.ini").c_str(), L"w, ccs=UTF-16LE"), 0);
  // Nothing is written in between, so the two bytes found below come from the ccs mode alone.
  fclose(f);
  EXPECT_EQ(ReadFileBytes(dir.File("u16.ini")), std::string("\xFF\xFE", 2));
  f = _wfopen(dir.WFile("plain").c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fputs("abc", f);
  fclose(f);
  EXPECT_EQ(_wfopen(dir.WFile("missing").c_str(), L"rb"), nullptr);
  // The file exists, so it is the unknown mode letter that makes this open fail.
  EXPECT_EQ(_wfopen(dir.WFile("plain").c_str(), L"rq"), nullptr);

  struct _stat64 st;
  ASSERT_EQ(_wstat64(dir.WFile("plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
  ASSERT_EQ(_wstat64(dir.WPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);

  EXPECT_EQ(_wmkdir(dir.WFile("d").c_str()), 0);
  // Mode 0 asks only whether the path exists.
  EXPECT_EQ(_waccess(dir.WFile("d").c_str(), 0), 0);
  // POSIX remove() would delete an empty folder, so this checks that the wide version refuses one.
  EXPECT_NE(_wremove(dir.WFile("d").c_str()), 0);
  EXPECT_EQ(_wremove(dir.WFile("plain").c_str()), 0);
  EXPECT_NE(_waccess(dir.WFile("plain").c_str(), 0), 0);
}
