/*
 * Runs the file helpers on real files in temporary folders and checks both the return value and
 * what is left on disk. It covers path queries, exclusive opens, whole-file reading and writing,
 * text decoding, folder creation, and the copy, move and delete calls. Tests of deletion follow
 * one pattern: a second temporary folder holds a file reached through a symbolic link, and that
 * file must survive. Where the home folder itself is passed for deletion, FakeHome first points
 * HOME at a throwaway folder, so it has to be constructed before the calls under test.
 */
#include "foundation/FileUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qpxtest::FileExists;
using qpxtest::Narrow;
using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// HOME pointed at a temporary folder with a canary, so a broken refusal cannot reach the
// real home folder.
class FakeHome {
 public:
  // HOME belongs to the whole process, so the old value is kept until the destructor. An unset
  // HOME is stored as an empty string, which the destructor turns back into unset.
  FakeHome() {
    const char* home = std::getenv("HOME");
    saved_ = home ? home : "";
    dir_.Write("canary", "alive");
    setenv("HOME", dir_.Path().c_str(), 1);
  }
  // The body runs before dir_ is destroyed, so HOME is already restored when the temporary folder
  // goes away.
  ~FakeHome() {
    if (saved_.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", saved_.c_str(), 1);
    }
  }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string saved_;
};

// Writes the low byte of each unit first and adds no byte order mark. The unit 0xD83D becomes the
// bytes 3D D8.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace

TEST(FileTests, AttributesOfFilesFoldersAndDevices) {
  TempDir dir;
  dir.Write("f.txt", "12345");
  struct Case {
    std::wstring path;
    bool exists, directory, plain;
  } cases[] = {
      {dir.WFile("f.txt"), true, false, true},
      {dir.WPath(), true, true, false},
      {L"/dev/null", true, false, false},
      {dir.WFile("missing"), false, false, false},
  };
  // /dev/null is the case that separates the three questions: it exists, yet it is neither a
  // folder nor a plain file.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(PathExists(c.path), c.exists);
    EXPECT_EQ(IsDirectory(c.path), c.directory);
    EXPECT_EQ(IsPlainFile(c.path), c.plain);
  }
  EXPECT_EQ(GetFileSize64(dir.WFile("f.txt").c_str()), 5);
  // -1 marks a failure, because 0 is a valid size for an empty file.
  EXPECT_EQ(GetFileSize64(dir.WFile("missing").c_str()), -1);
  EXPECT_EQ(GetFileSize64(nullptr), -1);
}

TEST(FileTests, ExclusiveOpensFailForMissingFilesAndForeignLocks) {
  TempDir dir;
  std::string path = dir.Write("img.heic", "x");
  EXPECT_TRUE(CanOpenExclusiveRead(dir.WFile("img.heic")));
  EXPECT_TRUE(CanOpenExclusiveReadWrite(dir.WFile("img.heic")));
  EXPECT_FALSE(CanOpenExclusiveRead(dir.WFile("missing")));
  EXPECT_FALSE(CanOpenExclusiveRead(dir.WPath()));
  // flock ties a lock to the open file description, not to the process. This descriptor therefore
  // counts as a foreign holder although the test itself opened it, and closing it drops the lock.
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(CanOpenExclusiveRead(dir.WFile("img.heic")));
  EXPECT_FALSE(CanOpenExclusiveReadWrite(dir.WFile("img.heic")));
  close(fd);
  EXPECT_TRUE(CanOpenExclusiveRead(dir.WFile("img.heic")));
}

TEST(WholeFile, ReadAllHoldsOneBufferWithATrailingZero) {
  TempDir dir;
  dir.Write("empty", "");
  dir.Write("data", std::string("ab\0cd", 5));
  {
    CFileReadWriteBytes reader;
    // An empty file still gives a buffer, holding just the trailing zero. A null result is thus
    // left to mean failure, as for the missing file and the folder at the end.
    const uint8_t* p = reader.ReadAll(dir.WFile("empty"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(reader.GetSize(), 0u);
  }
  CFileReadWriteBytes reader;
  const uint8_t* p = reader.ReadAll(dir.WFile("data"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reader.GetSize(), 5u);
  // Six bytes are compared: the five of the file, with a zero in the middle, and the added
  // terminator. Text length would stop at two, so callers need GetSize.
  EXPECT_EQ(std::memcmp(p, "ab\0cd\0", 6), 0);
  // One object reads one file.
  EXPECT_EQ(reader.ReadAll(dir.WFile("empty")), p);
  // Init resets the size but keeps the buffer. Later reads still return the old pointer, even for
  // a path that does not exist, so another file needs another object.
  EXPECT_EQ(reader.Init(), 0);
  EXPECT_EQ(reader.GetSize(), 0u);
  EXPECT_EQ(reader.ReadAll(dir.WFile("other")), p);

  CFileReadWriteBytes missing, folder;
  EXPECT_EQ(missing.ReadAll(dir.WFile("none")), nullptr);
  EXPECT_EQ(folder.ReadAll(dir.WPath()), nullptr);
}

TEST(WholeFile, WriteAllCountsBytesAppendsAndReportsAFullDisk) {
  TempDir dir;
  std::string bytes(10000, '\0');
  // 7 and 256 share no factor, so the pattern runs through all 256 byte values, zeros and line
  // ends included. A text-mode conversion or a stop at zero would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  CFileReadWriteBytes writer;
  ASSERT_TRUE(writer.WriteAll(dir.WFile("out"), bytes.data(), bytes.size(), false));
  EXPECT_EQ(writer.GetWrittenTotal(), 10000u);
  EXPECT_EQ(writer.GetLastPath(), dir.WFile("out"));
  EXPECT_EQ(ReadFileBytes(dir.File("out")), bytes);
  ASSERT_TRUE(writer.WriteText(dir.WFile("out"), "tail", true));
  // The total adds up over the calls of one object: 10000 from the first write and 4 from the
  // appended text. The truncating call below adds nothing to it.
  EXPECT_EQ(writer.GetWrittenTotal(), 10004u);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), bytes + "tail");
  ASSERT_TRUE(writer.WriteAll(dir.WFile("out"), nullptr, 0, false));  // truncates only
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "");
  EXPECT_EQ(writer.GetWrittenTotal(), 10004u);
  // The parent folder is missing, and writing does not create it.
  EXPECT_FALSE(writer.WriteAll(dir.WFile("nofolder/out"), "x", 1, false));
  // Buffered bytes that never reach the disk are a failure, not a success.
  struct stat st;
  // Every write to this device reports a full disk. Three bytes fit into a stream buffer, so the
  // error can appear as late as the flush or close. Systems without the device skip the check.
  if (stat("/dev/full", &st) == 0) {
    EXPECT_FALSE(writer.WriteAll(L"/dev/full", "abc", 3, false));
  }

  EXPECT_TRUE(WriteBytesToFile(dir.WFile("block"), "12345", 5));
  EXPECT_EQ(ReadFileBytes(dir.File("block")), "12345");
  EXPECT_FALSE(WriteBytesToFile(L"", "1", 1));
  // Unlike WriteAll, which takes a null pointer with size 0 to truncate, this call refuses an
  // empty block. It does so before opening, as z must not come into being.
  EXPECT_FALSE(WriteBytesToFile(dir.WFile("z"), "1", 0));
  EXPECT_FALSE(WriteBytesToFile(dir.WFile("z"), nullptr, 1));
  EXPECT_FALSE(FileExists(dir.File("z")));
}

TEST(WholeFile, ReadUtf16FileDecodesAcrossChunksWithoutStaleCharacters) {
  TempDir dir;
  // 259 units per chunk: a surrogate pair across the first boundary, and a short last chunk
  // after a full one, which must not pick up the full chunk's leftovers.
  std::u16string text(258, u'a');
  text += u"\xD83D\xDE00";  // U+1F600 at units 258 and 259
  text += std::u16string(300, u'b');
  text += u"末";
  dir.Write("u16.txt", Utf16Le(text));
  // The output starts with old text, which must be replaced on success and emptied on failure.
  std::wstring out = L"stale";
  ASSERT_TRUE(ReadUtf16File(dir.WFile("u16.txt"), out));
  // The pair becomes one wide character, so the 561 units read give 560 characters. In chunks of
  // 259 that is 259, 259 and 43 units.
  std::wstring expected = std::wstring(258, L'a') + L"\U0001F600" + std::wstring(300, L'b') + L"末";
  EXPECT_EQ(out, expected);
  out = L"stale";
  EXPECT_FALSE(ReadUtf16File(dir.WFile("missing"), out));
  EXPECT_EQ(out, L"");
}

TEST(WholeFile, ChineseTextFilesReadAsUtf8) {
  TempDir dir;
  dir.Write("bom.txt", "\xEF\xBB\xBF中文 text\n");
  std::wstring text;
  ASSERT_TRUE(ReadTextFileChs(dir.WFile("bom.txt"), text));
  // The three bytes of the byte order mark are dropped and do not appear as a character.
  EXPECT_EQ(text, L"中文 text\n");
  EXPECT_FALSE(ReadTextFileChs(L"", text));
  EXPECT_FALSE(ReadTextFileChs(dir.WFile("missing"), text));

  wchar_t buffer[32];
  std::wmemset(buffer, L'#', 32);
  // The size is given in bytes, not in characters.
  ASSERT_TRUE(ReadTextFileChsToBuffer(dir.WFile("bom.txt"), buffer, sizeof(buffer)));
  // 15 bytes of file, mark included, decode to 8 characters. The length is passed explicitly
  // because the call writes no terminator; a reader that expects one would run on into the old
  // filling.
  EXPECT_EQ(std::wstring(buffer, 8), L"中文 text\n");
  EXPECT_EQ(buffer[8], L'#');  // no terminator added
  // The file must be smaller than the buffer, and its text must fit.
  EXPECT_FALSE(ReadTextFileChsToBuffer(dir.WFile("bom.txt"), buffer, 14));
  dir.Write("ascii.txt", "abcdefgh");
  EXPECT_FALSE(ReadTextFileChsToBuffer(dir.WFile("ascii.txt"), buffer, 20));  // 8 bytes, 32 decoded
  // 33 bytes hold the 32 decoded ones, and the file's 8 bytes are below the limit too.
  EXPECT_TRUE(ReadTextFileChsToBuffer(dir.WFile("ascii.txt"), buffer, 32 + 1));
}

TEST(WholeFile, RemoveFileReportsTheOutcome) {
  TempDir dir;
  dir.Write("f", "x");
  EXPECT_TRUE(RemoveFile(dir.WFile("f")));
  // The file is already gone, which counts as a failure and not as done. The folder on the next
  // line is refused as well.
  EXPECT_FALSE(RemoveFile(dir.WFile("f")));
  EXPECT_FALSE(RemoveFile(dir.WPath()));
}

TEST(ShellOperations, MoveCopyAndDeleteFollowTheCollisionAndLinkRules) {
  // Constructed before the deletions, so that the home paths refused below belong to a throwaway
  // folder.
  FakeHome home;
  TempDir dir, outside;
  outside.Write("keep", "precious");
  dir.Write("a.jpg", "new");
  dir.Write("out/a.jpg", "old");
  // With 1 as the last argument a name already taken gives the newcomer a numbered name, here "a
  // (2).jpg". With 0, as in the move below, the existing file is replaced.
  EXPECT_TRUE(CopyPath(dir.WFile("a.jpg"), dir.WFile("out"), 1));
  EXPECT_EQ(ReadFileBytes(dir.File("out/a.jpg")), "old");
  EXPECT_EQ(ReadFileBytes(dir.File("out/a (2).jpg")), "new");
  EXPECT_TRUE(MovePath(dir.WFile("a.jpg"), dir.WFile("out"), 0));
  EXPECT_EQ(ReadFileBytes(dir.File("out/a.jpg")), "new");
  EXPECT_FALSE(FileExists(dir.File("a.jpg")));
  EXPECT_FALSE(MovePath(dir.WFile("missing"), dir.WFile("out"), 0));

  // The link lies inside the folder to be deleted. Deletion must remove the link itself and not
  // walk through it into the other folder.
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("out/link").c_str()), 0);
  EXPECT_TRUE(DeletePath(dir.WFile("out")));
  EXPECT_FALSE(FileExists(dir.File("out")));
  EXPECT_EQ(ReadFileBytes(outside.File("keep")), "precious");
  // Home is tried with and without the trailing slash, since a plain string comparison would let
  // one of the two spellings through.
  for (const std::wstring& refused : {std::wstring(L""), std::wstring(L"/"), home.Dir().WPath(),
                                      home.Dir().WPath() + L"/"}) {
    SCOPED_TRACE(Narrow(refused));
    EXPECT_FALSE(DeletePath(refused));
  }
  EXPECT_TRUE(FileExists(home.Dir().File("canary")));
}

TEST(FolderChains, CreateDirChainMakesEveryLevelOfAnAbsolutePath) {
  TempDir dir;
  dir.Write("file", "x");
  // The trailing slash must not count as one more, nameless level.
  EXPECT_EQ(CreateDirChain(dir.WFile("x/y/").c_str()), 0);
  struct stat st;
  EXPECT_EQ(stat(dir.File("x/y").c_str(), &st), 0);
  EXPECT_EQ(CreateDirChain(dir.WFile("x/y").c_str()), 0);  // exists: nothing to do
  // A null path gives 22, which callers can tell from the -1 of a failed creation below.
  EXPECT_EQ(CreateDirChain(nullptr), 22);
  // A plain file stands where a folder is needed, so no further level can be made under it.
  EXPECT_EQ(CreateDirChain(dir.WFile("file/sub").c_str()), -1);
  // The narrow version takes its names as UTF-8 bytes, as the check on the next line confirms.
  EXPECT_EQ(CreateDirChainA((dir.Path() + "/目录/子").c_str()), 0);
  EXPECT_EQ(stat(dir.File("目录/子").c_str(), &st), 0);
  EXPECT_EQ(CreateDirChainA(nullptr), 22);
}

TEST(FolderChains, ShellCreationParentFolderAndUnlockedTree) {
  TempDir dir;
  struct stat st;
  EXPECT_EQ(CreateFolderShell(dir.WFile("s/t/u")), 0);
  EXPECT_EQ(stat(dir.File("s/t/u").c_str(), &st), 0);
  // A folder that already exists is a success here too, so callers need not check first. A
  // relative path is refused.
  EXPECT_EQ(CreateFolderShell(dir.WFile("s/t/u")), 0);
  EXPECT_EQ(CreateFolderShell(L"relative/folder"), -1);

  EXPECT_EQ(CreateParentFolder(dir.WFile("p/q/photo.jpg")), 0);
  EXPECT_EQ(stat(dir.File("p/q").c_str(), &st), 0);
  // The last part of the path is taken as a file name and must not be created as a folder.
  EXPECT_NE(stat(dir.File("p/q/photo.jpg").c_str(), &st), 0);

  EXPECT_TRUE(CreateFolderTreeUnlocked(dir.WFile("m/n/o")));
  EXPECT_EQ(stat(dir.File("m/n/o").c_str(), &st), 0);
  EXPECT_FALSE(CreateFolderTreeUnlocked(L""));
}

TEST(FolderContents, EmptiesFoldersAndKeepsOrRemovesSubfolders) {
  for (bool removeSubfolders : {false, true}) {
    SCOPED_TRACE(removeSubfolders);
    TempDir dir, outside;
    outside.Write("keep", "precious");
    dir.Write("t/a.tmp", "x");
    dir.Write("t/sub/deep/b.txt", "x");
    ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("t/link").c_str()), 0);
    EXPECT_TRUE(DeleteFolderContents(dir.WFile("t"), removeSubfolders));
    EXPECT_FALSE(FileExists(dir.File("t/a.tmp")));
    // Files deep in the tree go in both rounds. The flag decides about the emptied sub-folders
    // alone, as the check on t/sub shows.
    EXPECT_FALSE(FileExists(dir.File("t/sub/deep/b.txt")));
    // A link to a folder is removed like a file even when sub-folders are kept, and its target
    // stays untouched.
    EXPECT_FALSE(FileExists(dir.File("t/link")));
    EXPECT_EQ(FileExists(dir.File("t/sub")), !removeSubfolders);
    EXPECT_EQ(ReadFileBytes(outside.File("keep")), "precious");
    EXPECT_TRUE(FileExists(dir.File("t")));
  }
}

TEST(FolderContents, PatternsOnlyWhereNoRealFolderHasThatName) {
  TempDir dir;
  dir.Write("t/a.tmp", "x");
  dir.Write("t/b.jpg", "x");
  dir.Write("t/c*.tmp", "x");  // a name with a star is still just a name
  EXPECT_TRUE(DeleteFolderContents(dir.WFile("t/*.tmp"), false));
  EXPECT_FALSE(FileExists(dir.File("t/a.tmp")));
  EXPECT_FALSE(FileExists(dir.File("t/c*.tmp")));
  EXPECT_TRUE(FileExists(dir.File("t/b.jpg")));

  // This folder has a star in its own name. Read as a pattern, the path would also match the
  // sibling file, so the sibling's survival shows that the real folder took precedence.
  dir.Write("photos*.x/inside", "x");
  dir.Write("photos-sibling.x", "x");
  EXPECT_TRUE(DeleteFolderContents(dir.WFile("photos*.x"), false));
  EXPECT_FALSE(FileExists(dir.File("photos*.x/inside")));
  EXPECT_TRUE(FileExists(dir.File("photos-sibling.x")));
  // Neither a folder nor a pattern: nothing to empty is reported as failure.
  EXPECT_FALSE(DeleteFolderContents(dir.WFile("nothing-here"), false));
}

TEST(FolderContents, AccountHomeIsRefusedWithoutHomeVariable) {
  const struct passwd* account = getpwuid(getuid());
  // The root folder is refused for its own sake, so an account whose home is "/" would prove
  // nothing about the home rule.
  if (!account || !account->pw_dir || std::string(account->pw_dir) == "/") GTEST_SKIP();
  const char* home = std::getenv("HOME");
  std::string saved = home ? home : "";
  unsetenv("HOME");
  // A pattern that matches nothing: even a broken refusal deletes nothing.
  bool deleted = DeleteFolderContents(Widen(account->pw_dir) + L"/qpx-matches-nothing-*", true);
  // HOME is put back before the check, so a failing expectation cannot leave the process without
  // it.
  if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
  EXPECT_FALSE(deleted);
}

TEST(FolderContents, RefusesRootHomeEmptyAndLinkedFolders) {
  FakeHome home;
  TempDir outside, dir;
  outside.Write("keep", "precious");
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("link").c_str()), 0);
  struct Case {
    std::wstring path;
  } cases[] = {{L""}, {L"/"}, {home.Dir().WPath()}, {home.Dir().WPath() + L"/"},
               {home.Dir().WPath() + L"/*"}, {L"/*"}, {dir.WFile("link")}, {dir.WFile("link/*")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_FALSE(DeleteFolderContents(c.path, true));
    EXPECT_FALSE(RemoveFolder(c.path, true));
  }
  EXPECT_TRUE(FileExists(home.Dir().File("canary")));
  EXPECT_EQ(ReadFileBytes(outside.File("keep")), "precious");

  dir.Write("gone/x/y", "z");
  EXPECT_TRUE(RemoveFolder(dir.WFile("gone"), true));
  EXPECT_FALSE(FileExists(dir.File("gone")));
  dir.Write("stays/x/y", "z");
  // Emptying leaves x in place when sub-folders are kept, so the folder is not empty and cannot be
  // removed.
  EXPECT_FALSE(RemoveFolder(dir.WFile("stays"), false));  // the emptied sub-folder stays
  EXPECT_TRUE(FileExists(dir.File("stays/x")));
}
