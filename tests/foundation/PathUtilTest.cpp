/*
 * Checks path helpers that treat '/' as the separator and a backslash as an ordinary character in
 * a name. Text-only rules such as trailing slashes, equality and extensions run over tables of
 * inputs. Results that depend on the disk or on the current folder use a TempDir, and tests that
 * call chdir also hold a CwdGuard so that later tests start where they expect. Several output
 * strings are filled with a marker first, which shows whether a failing call clears, fills or
 * leaves them.
 */
#include "foundation/PathUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using qpxtest::Narrow;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

std::wstring Cwd() {
  // A failing getcwd gives "/" instead, so the result is an absolute path in both cases.
  char buf[PATH_MAX];
  return Widen(getcwd(buf, sizeof(buf)) ? buf : "/");
}

// The current folder belongs to the whole process, so a test that moves it must put it back. Doing
// this in a destructor also covers an early return from a failed ASSERT.
class CwdGuard {
 public:
  CwdGuard() : saved_(Narrow(Cwd())) {}
  ~CwdGuard() { (void)chdir(saved_.c_str()); }

 private:
  std::string saved_;
};

}  // namespace

TEST(PathSeparators, NativeFormStaysAsItIsAndBackslashIsAName) {
  // One function edits its argument and the other returns its result, so the two need separate
  // checks.
  for (const wchar_t* text : {L"/a/b\\c", L"//srv/share", L"C:\\a\\b", L""}) {
    std::wstring path = text;
    PathToBackslashes(path);
    EXPECT_EQ(path, text);
    EXPECT_EQ(PathToSlashes(text), text);
  }
}

TEST(PathSeparators, TrailingSlashRules) {
  struct Case {
    const wchar_t* in;
    const wchar_t* removed;
    const wchar_t* ensured;
  } cases[] = {
      {L"/a/", L"/a", L"/a/"},
      {L"/a", L"/a", L"/a/"},
      {L"/", L"/", L"/"},
      {L"", L"", L""},
      {L"/a//", L"/a/", L"/a//"},
      {L"a\\", L"a\\", L"a\\/"},
  };
  // Only one slash is taken off, so "/a//" becomes "/a/", while the root and the empty path stay
  // as they are. A final backslash is not a separator, so "a\" still gains a slash.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.in));
    std::wstring path = c.in;
    // The function edits its argument and also returns the result; both must agree. The path is
    // then reset, because the ensure step needs the original input.
    EXPECT_EQ(PathRemoveTrailingSlash(path), c.removed);
    EXPECT_EQ(path, c.removed);
    path = c.in;
    PathEnsureTrailingSlash(path);
    EXPECT_EQ(path, c.ensured);
  }
  // This one adds a slash without looking for an existing one, unlike PathEnsureTrailingSlash.
  EXPECT_EQ(PathAppendBackslash(SOUI::SStringW(L"/a/")), SOUI::SStringW(L"/a//"));
}

TEST(PathSeparators, EqualityIgnoresCaseAndOneTrailingSlash) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  } cases[] = {
      {L"/Data/", L"/data", true},
      {L"/Ärger/X", L"/ärger/x", true},
      {L"/", L"/", true},
      {L"", L"", false},
      {L"", L"/a", false},
      {L"/a", L"/b", false},
      {L"/a\\b", L"/a/b", false},
  };
  // Case folding must reach beyond ASCII, as the Ä row shows. Two empty paths compare as unequal,
  // so a caller cannot use this to test for "both unset".
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.a) + " vs " + Narrow(c.b));
    EXPECT_EQ(PathsEqual(c.a, c.b), c.equal);
  }
}

TEST(PathParts, FileExtensionRule) {
  struct Case {
    const wchar_t* path;
    const wchar_t* ext;
  } cases[] = {
      {L"/a.b/file", L""},       {L"/a/file.tar.gz", L"gz"}, {L"name.txt", L"txt"},
      {L"/a/file.", L""},        {L"/a/b\\c.heic", L"heic"}, {L"/a/noext", L""},
  };
  // Only a dot after the last slash counts: "/a.b/file" has no extension, although its folder has
  // a dot. The result comes without the dot, and a final dot gives empty text.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(GetFileExt(c.path), c.ext);
  }
}

TEST(PathParts, SplitDirAndNameAtTheLastSlash) {
  struct Case {
    const wchar_t* path;
    bool dirOk;
    const wchar_t* dir;
    bool nameOk;
    const wchar_t* name;
  } cases[] = {
      {L"/a/b/", true, L"/a/", true, L"b"},
      {L"/a/b\\c", true, L"/a/", true, L"b\\c"},
      {L"/a", true, L"/", true, L"a"},
      {L"/", false, L"<untouched>", false, L""},
      {L"ab", false, L"<untouched>", false, L""},
      {L"", false, L"<untouched>", false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    // The two functions fail differently: PathSplitDir leaves its output alone, while
    // PathSplitName empties it. One trailing slash is skipped before the split, so "/a/b/" gives
    // "/a/" and "b".
    std::wstring dir = L"<untouched>", name = L"stale";
    EXPECT_EQ(PathSplitDir(c.path, dir), c.dirOk);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(PathSplitName(c.path, name), c.nameOk);
    EXPECT_EQ(name, c.name);
  }
}

TEST(PathParts, SplitPathPartsGivesDriveFoldersNameAndExtension) {
  TempDir dir;
  // Only the folder is created. The photo itself does not exist, and its path must still split as
  // a file.
  mkdir(dir.File("sub").c_str(), 0755);
  std::wstring drive, part, name, ext, last, folder;
  ASSERT_TRUE(SplitPathParts(dir.WFile("sub/photo.v2.heic"), drive, part, name, ext, last, folder));
  EXPECT_EQ(folder, dir.WPath() + L"/sub/");
  // The drive ends in a slash and the part follows it directly, so joining the two gives the
  // folder with nothing added between them.
  EXPECT_EQ(drive + part, folder);
  EXPECT_EQ(name, L"photo.v2");
  EXPECT_EQ(ext, L".heic");
  EXPECT_EQ(last, L"sub");
  // The drive is the root of the file system that holds the path.
  ASSERT_EQ(drive.back(), L'/');
  struct stat st, parent;
  ASSERT_EQ(stat(Narrow(drive).c_str(), &st), 0);
  // A mount point and its ".." lie on different devices, which is how the test recognises the root
  // of a file system. "/" needs its own case because its parent is itself.
  EXPECT_TRUE(drive == L"/" || (stat(Narrow(drive + L"..").c_str(), &parent) == 0 && parent.st_dev != st.st_dev));
  struct stat tmp;
  ASSERT_EQ(stat(dir.Path().c_str(), &tmp), 0);
  // The device of the temporary folder must match too; otherwise any mount point would pass.
  EXPECT_EQ(tmp.st_dev, st.st_dev);

  // An existing folder splits as a folder.
  ASSERT_TRUE(SplitPathParts(dir.WFile("sub"), drive, part, name, ext, last, folder));
  EXPECT_EQ(folder, dir.WPath() + L"/sub/");
  EXPECT_EQ(name, L"");
  EXPECT_EQ(last, L"sub");

  // The leading double slash must survive and not be folded into one.
  ASSERT_TRUE(SplitPathParts(L"//srv/share/f.txt", drive, part, name, ext, last, folder));
  EXPECT_EQ(folder, L"//srv/share/");
  EXPECT_EQ(last, L"share");

  ASSERT_TRUE(SplitPathParts(L"/", drive, part, name, ext, last, folder));
  EXPECT_EQ(drive, L"/");
  EXPECT_EQ(part, L"");
  EXPECT_EQ(folder, L"/");

  // The outputs still hold values from the call before, so the empty folder shows that a failing
  // call clears it.
  EXPECT_FALSE(SplitPathParts(L"", drive, part, name, ext, last, folder));
  EXPECT_EQ(folder, L"");
}

TEST(PathParts, ChangeExtAndRelativePathsUseTheFullPath) {
  CwdGuard guard;
  TempDir dir;
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  // The folder is read back and not taken from the TempDir, because getcwd gives a path with
  // symbolic links resolved, which may differ from the text passed to chdir.
  std::wstring cwd = Cwd();
  EXPECT_EQ(PathChangeExt(L"/x/photo.heic", L".jpg"), L"/x/photo.jpg");
  // The second argument replaces the extension together with its dot, so it can also extend the
  // name: "photo" plus "_1.png".
  EXPECT_EQ(PathChangeExt(L"rel/photo.heic", L"_1.png"), cwd + L"/rel/photo_1.png");
  EXPECT_EQ(PathChangeExt(L"", L".jpg"), L"");
  std::wstring full;
  // The test creates no folder "a", so the ".." has to be resolved in the text and not on the
  // disk.
  EXPECT_TRUE(GetFullPath(L"a/../b", full));
  EXPECT_EQ(full, cwd + L"/b");
  EXPECT_FALSE(GetFullPath(nullptr, full));
  EXPECT_FALSE(GetFullPath(L"", full));
  EXPECT_TRUE(GetFullPathBackslashed(L"x\\y", full));
  EXPECT_EQ(full, cwd + L"/x\\y");
}

TEST(PathParts, FolderOfAPathAndParentFolder) {
  TempDir dir;
  struct Case {
    std::wstring path;
    std::wstring dir;
  } cases[] = {
      {dir.WPath(), dir.WPath()},            // an existing folder is its own folder
      {L"/", L"/"},
      {L"/a/b.txt", L"/a/"},
      {L"/a", L"/"},
      {L"file.txt", L""},                    // no parent
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(GetPathDir(c.path), c.dir);
  }
  EXPECT_EQ(PathParentDir(L"/a/b"), L"/a");
  EXPECT_EQ(PathParentDir(L"/a"), L"/");
  EXPECT_EQ(PathParentDir(L"/"), L"/");
  // The trailing slash stays part of the name here, whereas PathSplitName drops it.
  EXPECT_EQ(PathGetFileName(L"/a/b/"), L"b/");
  EXPECT_EQ(PathFindExt(L"/a/b.jpg"), L".jpg");
  EXPECT_EQ(PathFindExt(dir.WPath()), L"");
}

TEST(PathAppendName, RenamesAroundTheExtension) {
  CwdGuard guard;
  TempDir dir;
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  std::wstring cwd = Cwd();
  struct Case {
    std::wstring path;
    int op;
    std::wstring result;
  } cases[] = {
      {L"/a/photo.jpg", 1, L"/a/photo_x.jpg"},
      {L"/a/photo.jpg", 0, L"/a/_xphoto.jpg"},
      {L"/a/photo.jpg", 2, L"/a/_xphoto_x.jpg"},
      {L"/a/folder/", 1, L"/a/folder_x"},
      {L"/a/b\\c.tar.gz", 1, L"/a/b\\c.tar_x.gz"},
      {L"/a/相片.heic", 1, L"/a/相片_x.heic"},
      {L"rel/p.png", 1, cwd + L"/rel/p_x.png"},
  };
  // Operation 1 puts the text after the name, 0 before it and 2 on both sides. Only the last
  // extension is set apart, so "c.tar.gz" becomes "c.tar_x.gz", and a folder loses its trailing
  // slash.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    std::wstring result = L"stale";
    EXPECT_TRUE(PathAppendName(c.path, L"_x", c.op, result));
    EXPECT_EQ(result, c.result);
  }
  std::wstring result;
  // For an unknown operation the output carries the error message, so callers must check the
  // return value before using it as a path.
  EXPECT_FALSE(PathAppendName(L"/a/photo.jpg", L"_x", 3, result));
  EXPECT_EQ(result, L"PathAppendName->未知路径操作类型,3");
}

TEST(PathBuffers, CopyMaxPathIsBounded) {
  wchar_t target[MAX_PATH] = L"old";
  EXPECT_EQ(CopyMaxPath(target, L"/a/b"), 0);
  EXPECT_EQ(std::wstring(target), L"/a/b");
  // MAX_PATH characters leave no room for the terminator, which makes this the shortest text that
  // must be refused. The target is then emptied and not cut short.
  std::wstring tooLong(MAX_PATH, L'x');
  EXPECT_EQ(CopyMaxPath(target, tooLong.c_str()), ERANGE);
  EXPECT_EQ(target[0], L'\0');
  EXPECT_EQ(CopyMaxPath(target, nullptr), EINVAL);
}

TEST(ProgramFolders, ModulePathFolderAndCurrentFolder) {
  std::wstring path, dir;
  ASSERT_TRUE(GetModuleFilePath(path));
  ASSERT_TRUE(GetModuleDir(dir));
  EXPECT_EQ(dir.back(), L'/');
  // rfind with position 0 matches only at the start, so this is a prefix test. With no slash found
  // after that prefix, the folder is the direct parent of the program.
  EXPECT_EQ(path.rfind(dir, 0), 0u);
  EXPECT_EQ(path.find(L'/', dir.size()), std::wstring::npos);
  std::wstring cwd;
  ASSERT_TRUE(GetCurrentDir(cwd));
  // The root already ends in a slash and must not get a second one.
  EXPECT_EQ(cwd, Cwd() == L"/" ? L"/" : Cwd() + L"/");
  std::wstring system = L"stale";
  EXPECT_FALSE(GetSystemDir(system));
  EXPECT_EQ(system, L"");
}
