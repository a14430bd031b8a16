#include "support/TempDir.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qpxtest::FileExists;
using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

std::wstring FileName(const wchar_t* path) { return PathFindFileNameW(path); }

// PathRemoveFileSpecW shortens the text in place, so it gets a writable copy with its own
// terminator. The result is read up to the first zero, which is where the call cut the path.
std::wstring RemoveSpec(const std::wstring& path, BOOL* changed = nullptr) {
  std::vector<wchar_t> buf(path.begin(), path.end());
  buf.push_back(0);
  BOOL r = PathRemoveFileSpecW(buf.data());
  if (changed) *changed = r;
  return buf.data();
}

// A double-zero-terminated path list.
std::wstring List(const std::wstring& path) { return path + L'\0'; }

// Returns the call's own code, 0 for success. The list needs a named variable because op stores
// just a pointer, which must stay valid until SHFileOperationW returns.
int Delete(const std::wstring& path, FILEOP_FLAGS flags = FOF_NO_UI) {
  std::wstring from = List(path);
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

// Serves copy, move and rename, which differ just in func. Source and target are both passed as
// lists and must outlive the call.
int Transfer(UINT func, const std::wstring& from, const std::wstring& to, FILEOP_FLAGS flags) {
  std::wstring f = List(from), t = List(to);
  SHFILEOPSTRUCTW op{};
  op.wFunc = func;
  op.pFrom = f.c_str();
  op.pTo = t.c_str();
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

// Puts fake desktop tools first on $PATH for one test; each writes its arguments to a file.
class FakeDesktop {
 public:
  explicit FakeDesktop(int dbusExit, int openExit = 0) {
    saved_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    Tool("xdg-open", "printf '%s\\n' \"$@\" > " + dir_.File("xdg-open.log") + "\nexit " +
                         std::to_string(openExit) + "\n");
    Tool("dbus-send", "printf '%s\\n' \"$@\" > " + dir_.File("dbus.log") + "\nexit " +
                          std::to_string(dbusExit) + "\n");
    setenv("PATH", (dir_.Path() + ":" + saved_).c_str(), 1);
  }
  ~FakeDesktop() { setenv("PATH", saved_.c_str(), 1); }
  std::string Log(const char* tool) const { return ReadFileBytes(dir_.File(std::string(tool) + ".log")); }

 private:
  // The interpreter line and the execute bits are both needed for the script to be started by name
  // through PATH.
  void Tool(const std::string& name, const std::string& body) {
    std::string path = dir_.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }
  TempDir dir_;
  std::string saved_;
};

// ShellExecuteExW and a wait for whatever it started.
bool Execute(const wchar_t* verb, const std::wstring& file, const wchar_t* params, INT_PTR* result) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // Asks for the process handle to be left open. Without it there would be nothing to wait for,
  // and a test could read a log before the script had written it.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = params;
  info.nShow = SW_SHOWNORMAL;
  // hInstApp carries a status number instead of a real handle: values above 32 mean success,
  // smaller ones are SE_ERR codes.
  BOOL ok = ShellExecuteExW(&info);
  *result = reinterpret_cast<INT_PTR>(info.hInstApp);
  // The handle may be null, for instance when the call failed, and then there is nothing to wait
  // for or close. The ten-second limit keeps a stuck child from hanging the run.
  if (info.hProcess) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(info.hProcess);
  }
  return ok != FALSE;
}

}  // namespace

// Edge cases: for "/a/b/" the name is "b/" and removal gives "/a/b", while "/" has nothing to
// remove and returns FALSE. A dot in a folder name is no extension, so "/a.b/file" yields an empty
// one. A backslash is an ordinary character here.
TEST(ShellPath, FileNameExtensionAndRemoveSpecFollowTheShellRules) {
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* ext;
    const wchar_t* parent;
    BOOL removed;
  } cases[] = {
      {L"/a/b/photo.heic", L"photo.heic", L".heic", L"/a/b", TRUE},
      {L"/a/b/", L"b/", L"", L"/a/b", TRUE},
      {L"/a", L"a", L"", L"/", TRUE},
      {L"/", L"/", L"", L"/", FALSE},
      {L"name.tar.gz", L"name.tar.gz", L".gz", L"", TRUE},
      {L"/a.b/file", L"file", L"", L"/a.b", TRUE},
      {L"/a/back\\slash.x", L"back\\slash.x", L".x", L"/a", TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.path));
    EXPECT_EQ(FileName(c.path), c.name);
    EXPECT_EQ(std::wstring(PathFindExtensionW(c.path)), c.ext);
    BOOL removed = FALSE;
    EXPECT_EQ(RemoveSpec(c.path, &removed), c.parent);
    EXPECT_EQ(removed, c.removed);
  }
  // The array is writable because PathStripPathW moves the name to the front of the same buffer.
  wchar_t strip[] = L"/x/y/z.txt";
  PathStripPathW(strip);
  EXPECT_EQ(std::wstring(strip), L"z.txt");
}

TEST(ShellPath, ExistenceAndDirectoryTests) {
  TempDir dir;
  dir.Write("f", "x");
  EXPECT_TRUE(PathFileExistsW(dir.WFile("f").c_str()));
  EXPECT_TRUE(PathFileExistsW(dir.WPath().c_str()));
  EXPECT_FALSE(PathFileExistsW(dir.WFile("none").c_str()));
  EXPECT_FALSE(PathFileExistsW(L""));
  // Success is reported as the attribute bit, not as 1, so the comparison uses that value.
  EXPECT_EQ(PathIsDirectoryW(dir.WPath().c_str()), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(PathIsDirectoryW(dir.WFile("f").c_str()));
}

// The two truncation rows hit different limits. "/tmp/" takes 5 characters, and with 254 more plus
// the terminator that makes 260, which is MAX_PATH. The Chinese character takes 3 bytes in UTF-8,
// so 85 of them fill exactly 255 bytes and an 86th would not fit.
TEST(ShellPath, CleanupSpecMakesValidLinuxNames) {
  struct Case {
    const wchar_t* dir;
    std::wstring spec;
    std::wstring cleaned;
    int flags;
  } cases[] = {
      {L"/tmp", L"photo:1*.jpg", L"photo:1*.jpg", 0},  // valid on Linux as they stand
      {L"/tmp", L"a/b.jpg", L"a-b.jpg", PCS_REPLACEDCHAR},
      {L"/tmp", L"  name ", L"name", PCS_REMOVEDCHAR},
      {nullptr, L"..", L"..", PCS_FATAL},
      {L"/tmp", std::wstring(300, L'x'), std::wstring(254, L'x'), PCS_TRUNCATED},  // MAX_PATH with "/tmp/"
      {L"/tmp", std::wstring(100, L'汉'), std::wstring(85, L'汉'), PCS_TRUNCATED},  // 255 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.spec));
    std::vector<wchar_t> buf(c.spec.begin(), c.spec.end());
    // The added elements are zeros, so they terminate the name and leave spare room behind it for
    // the in-place edit.
    buf.resize(MAX_PATH + c.spec.size());
    EXPECT_EQ(PathCleanupSpec(c.dir, buf.data()), c.flags);
    EXPECT_EQ(std::wstring(buf.data()), c.cleaned);
  }
  // With its slash this folder has 261 characters, so not even a one-letter name fits under the
  // limit.
  std::wstring longDir = L"/" + std::wstring(MAX_PATH, L'd');
  wchar_t name[] = L"x";
  EXPECT_EQ(PathCleanupSpec(longDir.c_str(), name), PCS_PATHTOOLONG | PCS_FATAL);
}

TEST(CreateDirectoryTree, CreatesEveryLevelAndReportsWhatWasThere) {
  TempDir dir;
  dir.Write("file", "x");
  // Three missing levels are made by one call, and the trailing slash must not count as a further,
  // empty level.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, dir.WFile("a/b/c/").c_str(), nullptr), ERROR_SUCCESS);
  struct stat st;
  EXPECT_EQ(stat(dir.File("a/b/c").c_str(), &st), 0);
  // An existing folder and an existing file give different codes. A file in the middle of the
  // path, as in "file/sub", reports the same code as a file at its end. Relative and empty paths
  // are refused instead of being resolved against the current folder.
  struct Case {
    std::wstring path;
    int result;
  } cases[] = {
      {dir.WFile("a/b"), ERROR_ALREADY_EXISTS},
      {dir.WFile("file"), ERROR_FILE_EXISTS},
      {dir.WFile("file/sub"), ERROR_FILE_EXISTS},
      {L"relative/path", ERROR_BAD_PATHNAME},
      {L"", ERROR_BAD_PATHNAME},
      {L"/" + std::wstring(MAX_PATH, L'x'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.path));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, c.path.c_str(), nullptr), c.result);
  }
}

// The links point to a separate temporary folder, so a deletion that followed one would destroy
// "precious" and be noticed.
TEST(FileOperation, DeleteRemovesTreesWithoutFollowingLinks) {
  TempDir dir, outside;
  outside.Write("precious", "keep");
  dir.Write("tree/a/b/file", "x");
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("tree/a/link").c_str()), 0);
  EXPECT_EQ(Delete(dir.WFile("tree")), 0);
  EXPECT_FALSE(FileExists(dir.File("tree")));
  EXPECT_EQ(ReadFileBytes(outside.File("precious")), "keep");

  // A link given as the item is removed as a link.
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("toplink").c_str()), 0);
  EXPECT_EQ(Delete(dir.WFile("toplink")), 0);
  EXPECT_EQ(ReadFileBytes(outside.File("precious")), "keep");
  // The check asks for failure without fixing the code.
  EXPECT_NE(Delete(dir.WFile("gone")), 0);
}

// "/tmp/.." names the root without looking like it, and the home path is tried with and without a
// final slash, so refusal has to work on the resolved folder and not on the text given.
TEST(FileOperation, DeleteRefusesRootHomeEmptyAndUndo) {
  TempDir dir;
  dir.Write("f", "x");
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  EXPECT_EQ(Delete(L"/"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Delete(L"/tmp/.."), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Delete(Widen(home)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Delete(Widen(home) + L"/"), ERROR_ACCESS_DENIED);
  // Two zeros form a list with no entries. The record is filled by hand so that fFlags stays 0.
  std::wstring empty(2, L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = empty.c_str();
  EXPECT_NE(SHFileOperationW(&op), 0);
  // Undo would need a recycle bin. The request is turned down and the file kept, instead of being
  // deleted for good.
  EXPECT_EQ(Delete(dir.WFile("f"), FOF_NO_UI | FOF_ALLOWUNDO), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(FileExists(dir.File("f")));
}

// HOME points to a throwaway folder, so a failed refusal would cost no more than the canary.
TEST(FileOperation, DeleteRefusesPatternsThatWouldEmptyTheRootOrHome) {
  TempDir home;
  home.Write("canary", "alive");
  const char* saved = std::getenv("HOME");
  std::string savedHome = saved ? saved : "";
  setenv("HOME", home.Path().c_str(), 1);
  // The results are kept in variables and checked after HOME is back, so the checks run in the
  // normal environment.
  int homeResult = Delete(home.WFile("*"));
  // Matches nothing in "/": even a broken refusal deletes nothing.
  int rootResult = Delete(L"/qpx-matches-nothing-*");
  if (savedHome.empty()) unsetenv("HOME"); else setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(homeResult, ERROR_ACCESS_DENIED);
  EXPECT_EQ(rootResult, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FileExists(home.File("canary")));
}

// "magick-*" must match both numbered files and leave keep.txt, which shares the folder but not
// the prefix.
TEST(FileOperation, DeleteExpandsWildcardsInTheLastComponent) {
  TempDir dir;
  for (const char* n : {"magick-1", "magick-2", "keep.txt"}) dir.Write(n, "x");
  EXPECT_EQ(Delete(dir.WFile("magick-*")), 0);
  EXPECT_FALSE(FileExists(dir.File("magick-1")));
  EXPECT_FALSE(FileExists(dir.File("magick-2")));
  EXPECT_TRUE(FileExists(dir.File("keep.txt")));
}

// The steps build on each other, so their order matters: "copy" is made from src, moved to
// dst/copy, and then renamed to "renamed".
TEST(FileOperation, CopyAndMoveIntoFoldersOrOntoNamesWithCollisionRules) {
  TempDir dir;
  dir.Write("src/a.txt", "new");
  dir.Write("src/sub/b.txt", "b");
  dir.Write("dst/a.txt", "old");
  // The target is an existing folder, so the file goes inside it. The name is taken, and with the
  // rename flag the old file stays and the new one becomes "a (2).txt".
  EXPECT_EQ(Transfer(FO_COPY, dir.WFile("src/a.txt"), dir.WFile("dst"), FOF_NO_UI | FOF_RENAMEONCOLLISION), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("dst/a.txt")), "old");
  EXPECT_EQ(ReadFileBytes(dir.File("dst/a (2).txt")), "new");
  // Without the rename flag the same copy replaces the old content.
  EXPECT_EQ(Transfer(FO_COPY, dir.WFile("src/a.txt"), dir.WFile("dst"), FOF_NO_UI), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("dst/a.txt")), "new");

  // "copy" does not exist yet, so it becomes the new name of the tree instead of a parent for src.
  EXPECT_EQ(Transfer(FO_COPY, dir.WFile("src"), dir.WFile("copy"), FOF_NO_UI), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("copy/sub/b.txt")), "b");
  // Copying a folder into its own subfolder has to be refused, as the copy would keep finding its
  // own output.
  EXPECT_NE(Transfer(FO_COPY, dir.WFile("src"), dir.WFile("src/sub"), FOF_NO_UI), 0);

  // dst exists this time, so the folder lands beneath it as dst/copy.
  EXPECT_EQ(Transfer(FO_MOVE, dir.WFile("copy"), dir.WFile("dst"), FOF_NO_UI), 0);
  EXPECT_FALSE(FileExists(dir.File("copy")));
  EXPECT_EQ(ReadFileBytes(dir.File("dst/copy/a.txt")), "new");

  EXPECT_EQ(Transfer(FO_RENAME, dir.WFile("dst/copy"), dir.WFile("renamed"), FOF_NO_UI), 0);
  EXPECT_TRUE(FileExists(dir.File("renamed/sub/b.txt")));
  // Rename treats the target as the exact new name: an existing folder is a conflict, not a place
  // to move into.
  EXPECT_EQ(Transfer(FO_RENAME, dir.WFile("renamed"), dir.WFile("src"), FOF_NO_UI), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Transfer(FO_MOVE, dir.WFile("missing"), dir.WFile("dst"), FOF_NO_UI), ERROR_FILE_NOT_FOUND);
}

TEST(ShellExecute, OpensAddressesFoldersAndDocumentsThroughTheDesktop) {
  FakeDesktop desktop(1);
  TempDir dir;
  dir.Write("doc.txt", "x");
  // Pictures on FAT or NTFS media carry execute bits; they are still documents.
  std::string marked = dir.Write("photo.jpg", "\xFF\xD8\xFF\xE0");
  chmod(marked.c_str(), 0755);
  // A null opened means that the path itself is expected in the log. The web address contains "&"
  // and "$(id)", which must arrive unchanged; a shell in between would split or expand them.
  struct Case {
    std::wstring file;
    const char* opened;
  } cases[] = {
      {L"https://example.com/help.html?a=1&b=$(id)", "https://example.com/help.html?a=1&b=$(id)\n"},
      {dir.WPath(), nullptr},
      {dir.WFile("doc.txt"), nullptr},
      {dir.WFile("photo.jpg"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.file));
    INT_PTR result = 0;
    EXPECT_TRUE(Execute(L"open", c.file, nullptr, &result));
    EXPECT_GT(result, 32);
    EXPECT_EQ(desktop.Log("xdg-open"), c.opened ? c.opened : qpxtest::Narrow(c.file) + "\n");
  }
  // The null verb stands for the default action. A missing file is reported through the returned
  // number, which is below 33.
  HINSTANCE r = ShellExecuteW(nullptr, nullptr, dir.WFile("missing.txt").c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(r), SE_ERR_FNF);
}

// An opener that finds no application for the address fails at once: the caller is told,
// through both calls, instead of a success nobody sees.
TEST(ShellExecute, AnOpenerWithoutApplicationIsAFailure) {
  FakeDesktop desktop(1, 3);
  INT_PTR result = 0;
  EXPECT_FALSE(Execute(L"open", L"https://example.com/help.html", nullptr, &result));
  EXPECT_EQ(result, SE_ERR_NOASSOC);
  EXPECT_EQ(desktop.Log("xdg-open"), "https://example.com/help.html\n");
  HINSTANCE r = ShellExecuteW(nullptr, L"open", L"https://example.com/", nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(r), SE_ERR_NOASSOC);
}

// The request names TkUp.exe but the disk has TkUp, so the suffix must be dropped to find the
// program. The script brackets each argument it gets: /a="x y" arrives as one argument with its
// blank kept and its quotes removed, giving "[/a=x y][/b=2]". It finds its output folder through
// its own path.
TEST(ShellExecute, StartsProgramsWithSplitParameters) {
  TempDir dir;
  std::string tool = dir.Write("TkUp", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  chmod(tool.c_str(), 0755);
  INT_PTR result = 0;
  EXPECT_TRUE(Execute(L"open", dir.WFile("TkUp.exe"), L"/a=\"x y\" /b=\"2\"", &result));
  EXPECT_GT(result, 32);
  EXPECT_EQ(ReadFileBytes(dir.File("args")), "[/a=x y][/b=2]");
}

// Requests for explorer.exe are translated to desktop calls. With /select the file manager is
// asked over D-Bus first, and xdg-open on the parent folder is the fallback.
TEST(ShellExecute, ExplorerOpensFoldersAndSelectsFiles) {
  TempDir dir;
  dir.Write("pic one.jpg", "x");
  INT_PTR result = 0;
  {
    FakeDesktop desktop(0);  // a file manager answers the D-Bus call
    EXPECT_TRUE(Execute(L"open", L"explorer.exe", (L"/select,\"" + dir.WFile("pic one.jpg") + L"\"").c_str(), &result));
    // The path travels as a file URI, so the blank in "pic one.jpg" becomes %20.
    EXPECT_NE(desktop.Log("dbus").find("array:string:file://" + dir.Path() + "/pic%20one.jpg"), std::string::npos);
    // An empty log shows that the fallback did not run after D-Bus succeeded.
    EXPECT_EQ(desktop.Log("xdg-open"), "");
  }
  {
    FakeDesktop desktop(1);  // none does: the folder opens instead
    EXPECT_TRUE(Execute(L"open", L"explorer.exe", (L"/select,\"" + dir.WFile("pic one.jpg") + L"\"").c_str(), &result));
    EXPECT_EQ(desktop.Log("xdg-open"), dir.Path() + "\n");
    // The capital letter checks that the program name is matched without regard to case; a plain
    // path opens that folder.
    EXPECT_TRUE(Execute(L"open", L"Explorer.exe", dir.WPath().c_str(), &result));
    EXPECT_EQ(desktop.Log("xdg-open"), dir.Path() + "\n");
  }
  EXPECT_FALSE(Execute(L"open", L"explorer.exe", dir.WFile("missing").c_str(), &result));
  EXPECT_EQ(result, SE_ERR_FNF);
}

// "runas" is refused although /bin/true exists, so the verb decides. An unsupported verb sets both
// the status in the record and the thread's last error.
TEST(ShellExecute, ElevationAndUnknownVerbsFail) {
  TempDir dir;
  INT_PTR result = 0;
  EXPECT_FALSE(Execute(L"runas", L"/bin/true", nullptr, &result));
  EXPECT_EQ(result, SE_ERR_ACCESSDENIED);
  EXPECT_FALSE(Execute(L"print", dir.WPath(), nullptr, &result));
  EXPECT_EQ(result, SE_ERR_NOASSOC);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
}
