/*
 * Checks where output may be written, and which folders may be emptied or deleted. The folder
 * checks run against an in-memory system: a test describes folders by path, picks the answer to
 * the dialog, calls the check, then reads back the probes, the created and removed folders and the
 * dialogs. A folder that fails leads to a recommendation, and accepting it changes the caller's
 * folder or fills a redirect. The tests at the end use the real file system inside temporary
 * folders, apart from the refusals, which name real system paths.
 */
#include "shell/OutputFolderCheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using SOUI::SStringW;

// The defaults describe a folder that passes: present, writable, 1 TiB free. Tests fill it by
// position, so a new or moved field shifts the values in each braced row below.
struct FakeFolder {
  bool exists { true };
  bool creatable { true };
  bool writable { true };
  uint64_t freeBytes { 1ull << 40 };
  bool mount { false };
  bool readOnlyFs { false };
};

// Folders by path; what the check did to them is recorded.
class FakeSystem : public IFolderCheckSystem {
 public:
  // Makes one level and does not look at the parent. An existing folder gives false and is not
  // recorded, so created holds just the folders that were really made.
  bool CreateOneFolder(const SStringW& folder) override {
    // Looking up a path that no test described adds it with the defaults, so it exists and is
    // writable. A test has to describe the folders that should fail.
    FakeFolder& f = folders[folder.c_str()];
    if (f.exists || !f.creatable) return false;
    f.exists = true;
    created.push_back(folder.c_str());
    return true;
  }
  void RemoveEmptyFolder(const SStringW& folder) override {
    removed.push_back(folder.c_str());
    // Marking the folder as gone makes a later probe of it fail, as it would on a disk.
    folders[folder.c_str()].exists = false;
  }
  bool FolderExists(const SStringW& folder) override { return folders[folder.c_str()].exists; }
  bool ProbeWrite(const SStringW& folder) override {
    // The probe is recorded before its outcome is known, so failed probes count too. Free space
    // and readOnlyFs play no part in the result; a row for a full or read-only disk must also set
    // writable to false.
    probed.push_back(folder.c_str());
    const FakeFolder& f = folders[folder.c_str()];
    return f.exists && f.writable;
  }
  uint64_t FreeBytes(const SStringW& folder) override { return folders[folder.c_str()].freeBytes; }
  bool IsMountPoint(const SStringW& folder) override { return folders[folder.c_str()].mount; }
  bool ReadOnly(const SStringW& folder) override { return folders[folder.c_str()].readOnlyFs; }
  std::vector<SStringW> CandidateFolders() override { return candidates; }
  int Ask(const FolderCheckDialog& dialog) override {
    dialogs.push_back(dialog);
    return answer;
  }

  std::map<std::wstring, FakeFolder> folders;
  // The first candidate ends in a slash, while the map keys and the expected texts have none. The
  // check has to drop it, or the lookup would find a default folder instead of the one described.
  std::vector<SStringW> candidates { L"/home/u/Pictures/", L"/home/u" };
  // 1 accepts the recommendation. The tests also use 2 and 8, and both count as a refusal.
  int answer { 1 };
  std::vector<FolderCheckDialog> dialogs;
  // Each list keeps the order of the calls, which LeftNothing relies on: creating /a and then /a/b
  // must be followed by removing /a/b and then /a. Two empty lists pass as well.
  std::vector<std::wstring> created, removed, probed;
  // What the check made it took away again, deepest first.
  bool LeftNothing() const { return std::vector<std::wstring>(created.rbegin(), created.rend()) == removed; }
};

// An index past the end gives an empty text. That covers a dialog without lines too, where size()
// - 1 wraps to the largest size_t.
std::wstring Line(const FolderCheckDialog& d, size_t i) {
  return i < d.lines.size() ? std::wstring(d.lines[i].c_str()) : L"";
}

// One call of CheckOutputFolder. writable and freeBytes describe the folder that is really written
// to, which is the product subfolder when productSubfolder is set.
struct CheckCase {
  const char* name;
  const wchar_t* folder;
  bool productSubfolder;
  bool warnLowSpace;
  bool writable;
  uint64_t freeBytes;
  int answer;
  bool result;
  const wchar_t* dialogTitle;  // null: no dialog
  const wchar_t* lastLine;
  const wchar_t* folderAfter;
};

// The limit is inclusive: kMin passes and kMin - 1 does not.
constexpr uint64_t kMin = kOutputMinFreeBytes;

// In the row with the product subfolder, /data/out/ is probed as its product subfolder and the
// dialog shows the product subfolder of Pictures, but the folder handed back is plain
// /home/u/Pictures. Turning the low space warning off silences the dialog without letting the
// check pass, whereas an unwritable folder asks in either case. A free space of 0, the value for
// unknown, is treated as too little.
const CheckCase kChecks[] = {
    {"exactly 100 MiB passes", L"/data/out", false, true, true, kMin, 1, true, nullptr, nullptr, L"/data/out"},
    {"one byte less asks", L"/data/out", false, true, true, kMin - 1, 1, true, L"磁盘空间不足",
     L"，推荐导出至/home/u/Pictures", L"/home/u/Pictures"},
    {"low space declined", L"/data/out", false, true, true, kMin - 1, 2, false, L"磁盘空间不足",
     L"，推荐导出至/home/u/Pictures", L"/data/out"},
    {"closed dialog", L"/data/out", false, true, true, kMin - 1, 8, false, L"磁盘空间不足",
     L"，推荐导出至/home/u/Pictures", L"/data/out"},
    {"low space without warning refuses quietly", L"/data/out", false, false, true, kMin - 1, 1, false, nullptr,
     nullptr, L"/data/out"},
    {"unwritable asks even without warning", L"/data/out/", true, false, false, 1ull << 40, 1, true, L"提示",
     L"推荐本次导出至/home/u/Pictures/Qorvapix", L"/home/u/Pictures"},
    {"unwritable declined", L"/data/out", false, true, false, 1ull << 40, 2, false, L"提示",
     L"推荐本次导出至/home/u/Pictures", L"/data/out"},
    {"unknown free space counts as full", L"/data/out", false, true, true, 0, 1, true, L"磁盘空间不足",
     L"，推荐导出至/home/u/Pictures", L"/home/u/Pictures"},
};

TEST(CheckOutputFolderTest, ThresholdWritabilityAndTheDialog) {
  for (const CheckCase& c : kChecks) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.answer = c.answer;
    const std::wstring target = c.productSubfolder ? L"/data/out/Qorvapix" : L"/data/out";
    sys.folders[target] = {true, true, c.writable, c.freeBytes, false, false};
    // Pictures gets 64 GiB and its parent 32 GiB, so Pictures is the expected recommendation in
    // each row that asks.
    sys.folders[L"/home/u/Pictures"].freeBytes = 1ull << 36;
    sys.folders[L"/home/u"].freeBytes = 1ull << 35;
    SStringW folder = c.folder;
    EXPECT_EQ(CheckOutputFolder(folder, c.warnLowSpace, c.productSubfolder, sys), c.result);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(sys.probed.empty());
    // The target itself has to be probed before any candidate, with the product subfolder added
    // and the trailing slash gone.
    EXPECT_EQ(sys.probed.front(), target);
    // Every folder here exists from the start, so nothing can be created and this holds only if
    // nothing was removed.
    EXPECT_TRUE(sys.LeftNothing());
    ASSERT_EQ(sys.dialogs.size(), c.dialogTitle ? 1u : 0u);
    if (c.dialogTitle) {
      EXPECT_EQ(std::wstring(sys.dialogs[0].title.c_str()), c.dialogTitle);
      EXPECT_EQ(Line(sys.dialogs[0], sys.dialogs[0].lines.size() - 1), c.lastLine);
    }
    // The folder is passed in and out: it changes when the recommendation is accepted and stays as
    // given on a refusal or a pass.
    EXPECT_EQ(std::wstring(folder.c_str()), c.folderAfter);
  }
}

TEST(CheckOutputFolderTest, TheRecommendationIsAWritableFolderOnTheFullestFreeFileSystem) {
  struct Case {
    const char* name;
    uint64_t picturesFree, homeFree;
    bool picturesWritable, picturesMount, picturesExists;
    const wchar_t* recommended;  // null: no dialog, the check passes
  } cases[] = {
      {"more free space wins", 1ull << 30, 1ull << 34, true, false, true, L"/home/u"},
      {"equal free space keeps the order", 1ull << 34, 1ull << 34, true, false, true, L"/home/u/Pictures"},
      {"an unwritable candidate is not offered", 1ull << 36, 1ull << 30, false, false, true, L"/home/u"},
      {"a bare mount point is not offered", 1ull << 36, 1ull << 30, true, true, true, L"/home/u"},
      {"a missing candidate is tried and its folder removed", 1ull << 36, 1ull << 30, true, false, false,
       L"/home/u/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    // The target cannot be written, which forces a recommendation in every row.
    sys.folders[L"/data/out"] = {true, true, false, 1ull << 40, false, false};
    sys.folders[L"/home/u/Pictures"] = {c.picturesExists, true, c.picturesWritable, c.picturesFree, c.picturesMount,
                                        false};
    sys.folders[L"/home/u"].freeBytes = c.homeFree;
    SStringW folder = L"/data/out";
    EXPECT_TRUE(CheckOutputFolder(folder, true, false, sys));
    EXPECT_EQ(std::wstring(folder.c_str()), c.recommended);
    // Only a folder this check created goes again, and nothing else is ever removed.
    EXPECT_EQ(sys.removed, sys.created);
    // The missing candidate is made for the probe and removed again, yet it is still recommended.
    // The folder handed back therefore need not exist after the check.
    if (!c.picturesExists) EXPECT_EQ(sys.created, std::vector<std::wstring>{L"/home/u/Pictures"});
  }
}

// The target fails, Pictures is unwritable and the home folder is a mount point, so no candidate
// is left. The check then returns true with the folder unchanged, which means that true does not
// promise a writable folder.
TEST(CheckOutputFolderTest, NothingToRecommendLetsTheBatchRun) {
  FakeSystem sys;
  sys.folders[L"/data"] = {true, true, false, 0, false, false};
  sys.folders[L"/data/out"] = {false, false, false, 0, false, false};
  sys.folders[L"/home/u/Pictures"].writable = false;
  sys.folders[L"/home/u"].mount = true;
  SStringW folder = L"/data/out";
  EXPECT_TRUE(CheckOutputFolder(folder, true, false, sys));
  EXPECT_TRUE(sys.dialogs.empty());
  EXPECT_EQ(std::wstring(folder.c_str()), L"/data/out");

  // The recommendation leads to the failing folder itself: no dialog either.
  FakeSystem same;
  same.candidates = {L"/home/u"};
  // The only candidate, with the product subfolder added, is the same folder that is one byte
  // short. Offering it would send the user back to where the check failed.
  same.folders[L"/home/u/Qorvapix"] = {true, true, true, kMin - 1, false, false};
  SStringW home = L"/home/u/";
  EXPECT_TRUE(CheckOutputFolder(home, true, true, same));
  EXPECT_TRUE(same.dialogs.empty());
}

TEST(CheckSourceFoldersTest, OnlyTheFoldersThatCannotBeWrittenAreRedirectedAndNothingStaysBehind) {
  FakeSystem sys;
  sys.folders[L"/photos/a"] = {true, true, true, 1ull << 40, false, false};
  // Missing but creatable, so the check has to make it for the probe.
  sys.folders[L"/photos/a/Qorvapix"] = {false, true, true, 1ull << 40, false, false};
  sys.folders[L"/media/ro"] = {true, true, false, 1ull << 40, false, false};
  // Missing and not creatable, under a parent that cannot be written. The dialog gives read-only
  // as the reason rather than missing, so the state of the parent matters here.
  sys.folders[L"/media/ro/Qorvapix"] = {false, false, false, 1ull << 40, false, false};
  SourceRedirect redirect;
  // The first two sources are one folder apart from the slash. It must be handled once, as the
  // created list below holds a single entry.
  EXPECT_TRUE(CheckSourceFolders({L"/photos/a/", L"/photos/a", L"/media/ro"}, true, true, &redirect, sys));
  // Both the sources and the redirect folder are given without the product subfolder, although the
  // dialog shows it.
  EXPECT_EQ(redirect.sources, std::vector<SStringW>{L"/media/ro"});
  EXPECT_EQ(std::wstring(redirect.folder.c_str()), L"/home/u/Pictures");
  ASSERT_EQ(sys.dialogs.size(), 1u);
  EXPECT_EQ(sys.dialogs[0].lines, (std::vector<SStringW>{L"无法写入文件夹：/media/ro/Qorvapix",
                                                         L"原因：该文件夹是只读的，没有写入权限",
                                                         L"推荐本次导出至/home/u/Pictures/Qorvapix"}));
  // The product folder in the writable source was made for the probe only.
  EXPECT_EQ(sys.created, std::vector<std::wstring>{L"/photos/a/Qorvapix"});
  EXPECT_TRUE(sys.LeftNothing());

  FakeSystem declined;
  declined.answer = 2;
  declined.folders[L"/media/ro"].writable = false;
  EXPECT_FALSE(CheckSourceFolders({L"/media/ro"}, true, false, &redirect, declined));
  // The redirect still held /media/ro from the run above, so an empty list shows that the check
  // clears old content even when the user declines.
  EXPECT_TRUE(redirect.sources.empty());

  FakeSystem fine;
  EXPECT_TRUE(CheckSourceFolders({L"/photos/a", L"/photos/b"}, true, false, &redirect, fine));
  EXPECT_TRUE(fine.dialogs.empty());
  // True with no sources is the plain pass: nothing has to be redirected.
  EXPECT_TRUE(redirect.sources.empty());
}

TEST(CheckSourceFoldersTest, TheDialogNamesWhyAFolderCannotBeWritten) {
  struct Case {
    const char* name;
    FakeFolder parent, target;
    std::vector<SStringW> lines;
  } cases[] = {
      {"read-only folder", {true, true, false, 1ull << 40, false, false}, {true, true, false, 1ull << 40, false, false},
       {L"无法写入文件夹：/m/x", L"原因：该文件夹是只读的，没有写入权限", L"推荐本次导出至/home/u/Pictures"}},
      {"read-only file system", {true, true, false, 1ull << 40, false, true}, {true, true, false, 0, false, true},
       {L"无法写入文件夹：/m/x", L"原因：该文件夹是只读的，没有写入权限", L"推荐本次导出至/home/u/Pictures"}},
      {"missing and cannot be made", {true, true, true, 1ull << 40, false, false}, {false, false, false, 0, false, false},
       {L"无法写入文件夹：/m/x", L"原因：该文件夹不存在，且无法创建", L"推荐本次导出至/home/u/Pictures"}},
      {"full", {true, true, true, 0, false, false}, {true, true, false, 0, false, false},
       {L"无法写入文件夹：/m/x", L"原因：磁盘已满", L"推荐本次导出至/home/u/Pictures"}},
      {"short of space", {true, true, true, 1ull << 40, false, false}, {true, true, true, kMin - 1, false, false},
       {L"输出目录剩余空间不足，继续处理可能导致部分任务失败", L"输出目录：/m/x", L"，推荐导出至/home/u/Pictures"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.folders[L"/m"] = c.parent;
    sys.folders[L"/m/x"] = c.target;
    SourceRedirect redirect;
    EXPECT_TRUE(CheckSourceFolders({L"/m/x"}, true, false, &redirect, sys));
    ASSERT_EQ(sys.dialogs.size(), 1u);
    EXPECT_EQ(sys.dialogs[0].lines, c.lines);
    // Low space redirects the source just as a failed probe does.
    EXPECT_EQ(redirect.sources, std::vector<SStringW>{L"/m/x"});
  }
  // Several folders that cannot be written: one question naming the first and the count.
  FakeSystem sys;
  sys.folders[L"/m/x"].writable = false;
  sys.folders[L"/m/y"].writable = false;
  SourceRedirect redirect;
  EXPECT_TRUE(CheckSourceFolders({L"/m/x", L"/ok", L"/m/y"}, true, false, &redirect, sys));
  ASSERT_EQ(sys.dialogs.size(), 1u);
  // The count covers the folders that failed, 2, and not the 3 that were passed in.
  EXPECT_EQ(std::wstring(sys.dialogs[0].lines[0].c_str()), L"无法写入文件夹：/m/x 等2个文件夹");
  EXPECT_EQ(redirect.sources, (std::vector<SStringW>{L"/m/x", L"/m/y"}));
}

// The real system on real folders.
TEST(FolderCheckSystemTest, TheProbeTakesAFreeNameAndNeverStays) {
  qpxtest::TempDir dir;
  // A file named test is already there; the probe must neither overwrite nor delete it.
  dir.Write("test", "keep me");
  IFolderCheckSystem& sys = RealFolderCheckSystem();
  EXPECT_TRUE(sys.ProbeWrite(dir.WPath().c_str()));
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("test")), "keep me");
  // One entry means that the probe's own file is gone again.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
  EXPECT_GT(sys.FreeBytes(dir.WPath().c_str()), 0u);
  EXPECT_FALSE(sys.IsMountPoint(dir.WPath().c_str()));
  EXPECT_TRUE(sys.IsMountPoint(L"/"));

  // A folder the user cannot write (unless the tests run as root).
  if (::geteuid() != 0) {
    // Mode 0500 allows reading and searching but not writing. Root is not held back by these bits,
    // hence the condition.
    const std::string ro = dir.File("ro");
    ::mkdir(ro.c_str(), 0500);
    EXPECT_FALSE(sys.ProbeWrite(qpxtest::Widen(ro).c_str()));
    ::chmod(ro.c_str(), 0700);
  }
}

TEST(ClearFolderFilesTest, OnlyInsideTheProgramsOwnTemporaryFolder) {
  qpxtest::TempDir own, other;
  own.Write("a.tmp", "1");
  own.Write("sub/b.tmp", "2");
  other.Write("photo.jpg", "precious");
  ::symlink(other.File("photo.jpg").c_str(), own.File("link").c_str());
  // Clearing is allowed inside these roots only; other is a separate folder outside them.
  const std::vector<std::wstring> roots {own.WPath()};

  EXPECT_FALSE(ClearFolderFiles(other.WPath().c_str(), roots));
  EXPECT_TRUE(qpxtest::FileExists(other.File("photo.jpg")));
  // A way out of the own folder through ".." is no way in.
  EXPECT_FALSE(ClearFolderFiles(qpxtest::Widen(own.Path() + "/../" +
                                               std::filesystem::path(other.Path()).filename().string()).c_str(),
                                roots));
  // The path with ".." begins with the text of the own root, so a plain prefix comparison would
  // have accepted it. It has to be resolved before it is compared.
  EXPECT_TRUE(qpxtest::FileExists(other.File("photo.jpg")));

  // The root itself may be cleared, and a trailing slash makes no difference.
  EXPECT_TRUE(ClearFolderFiles((own.WPath() + L"/").c_str(), roots));
  EXPECT_FALSE(qpxtest::FileExists(own.File("a.tmp")));
  // is_symlink looks at the link and not at its target, so it is false only once the link itself
  // is gone.
  EXPECT_FALSE(std::filesystem::is_symlink(own.File("link")));
  // Files in subfolders stay, since clearing does not descend.
  EXPECT_TRUE(qpxtest::FileExists(own.File("sub/b.tmp")));
  EXPECT_EQ(qpxtest::ReadFileBytes(other.File("photo.jpg")), "precious");
}

// These calls name real folders of the machine, so the refusal has to come before anything is
// deleted.
TEST(DeleteFolderTreeTest, RefusesTheRootTheHomeFolderAndMountPoints) {
  EXPECT_FALSE(DeleteFolderTree(L""));
  EXPECT_FALSE(DeleteFolderTree(L"/"));
  EXPECT_FALSE(DeleteFolderTree(L"/proc"));
  if (const char* home = std::getenv("HOME")) {
    EXPECT_FALSE(DeleteFolderTree(qpxtest::Widen(home).c_str()));
    // The same home folder spelled differently: comparing the raw text with HOME would miss it.
    EXPECT_FALSE(DeleteFolderTree(qpxtest::Widen(std::string(home) + "/.").c_str()));
  }
  qpxtest::TempDir dir;
  // An ordinary nested tree does go completely, so the refusals above do not come from a function
  // that refuses everything.
  dir.Write("tree/a/b.txt", "x");
  EXPECT_TRUE(DeleteFolderTree(qpxtest::Widen(dir.File("tree")).c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.File("tree")));
}

}  // namespace
